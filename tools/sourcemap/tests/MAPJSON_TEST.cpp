// The JSON form of the source map: every record with the names the
// language server and the playground read.
#include <gtest/gtest.h>

#include "sourcemap/MAPJSON.h"

using namespace KESTRIN;

namespace {

TEST(MapJson, EveryRecordWithItsFields) {
  SOURCEMAP M;
  M.ROUTINES.push_back({"Q", MAPROUTINEKIND::FUNCTION, 1, 2, 3, 10, 6, 1, 0, 20, 4, 1, 4});
  M.STATEMENTS.push_back({4, 3, 3, 0, false});
  M.STATEMENTS.push_back({6, 1, 19, 0, true});
  MAPDECL V;
  V.NAME = "N";
  V.KLASS = MAPCLASS::VARIABLE;
  V.LINE = 3;
  V.COL = 12;
  V.LEVEL = 2;
  V.ADDRESS = 8;
  V.SIZE = 2;
  V.TYPE = 0;
  V.PARAMETER = true;
  V.ROUTINE = 0;
  V.ENDLINE = 6;
  V.ENDCOL = 1;
  M.DECLS.push_back(V);
  MAPDECL K;
  K.NAME = "HI";
  K.KLASS = MAPCLASS::CONSTANT;
  K.TEXT = "HELLO";
  K.TYPE = 2;
  M.DECLS.push_back(K);
  MAPTYPE I;
  I.FORM = MAPFORM::INTEGER;
  I.SIZE = 2;
  I.MIN = -32768;
  I.MAX = 32767;
  M.TYPES.push_back(I);
  MAPTYPE R;
  R.FORM = MAPFORM::RECORD;
  R.SIZE = 2;
  R.NAME = "CELL";
  R.FIELDS.push_back({"V", 0, 0, 0});
  M.TYPES.push_back(R);
  M.USES.push_back({4, 8, 0});
  // The comparison is byte for byte. Keys stand in alphabetical order because nlohmann's default
  // object is a sorted map, so their order in the converters does not matter; an indent of 1 gives
  // one space per level.
  EXPECT_EQ(SOURCEMAPJSON(M, 1),
            R"({
 "decls": [
  {
   "address": 8,
   "class": "variable",
   "col": 12,
   "endCol": 1,
   "endLine": 6,
   "level": 2,
   "line": 3,
   "name": "N",
   "parameter": true,
   "routine": 0,
   "size": 2,
   "type": 0,
   "varParameter": false
  },
  {
   "address": 0,
   "class": "constant",
   "col": 0,
   "endCol": 0,
   "endLine": 0,
   "level": 0,
   "line": 0,
   "name": "HI",
   "routine": -1,
   "size": 0,
   "text": "HELLO",
   "type": 2
  }
 ],
 "routines": [
  {
   "col": 10,
   "decl": 4,
   "end": 20,
   "endCol": 1,
   "endLine": 6,
   "frameSize": 4,
   "kind": "function",
   "level": 2,
   "line": 3,
   "name": "Q",
   "number": 1,
   "parent": 1,
   "start": 0
  }
 ],
 "statements": [
  {
   "address": 3,
   "col": 3,
   "line": 4,
   "return": false,
   "routine": 0
  },
  {
   "address": 19,
   "col": 1,
   "line": 6,
   "return": true,
   "routine": 0
  }
 ],
 "types": [
  {
   "form": "integer",
   "max": 32767,
   "min": -32768,
   "size": 2
  },
  {
   "fields": [
    {
     "name": "V",
     "offset": 0,
     "type": 0,
     "variant": 0
    }
   ],
   "form": "record",
   "name": "CELL",
   "size": 2
  }
 ],
 "uses": [
  {
   "col": 8,
   "decl": 0,
   "line": 4
  }
 ]
})");
}

// Names are copied from the source's bytes, which need not be UTF-8.
TEST(MapJson, BytesThatAreNoUtf8DoNotStopTheWriter) {
  SOURCEMAP M;
  MAPDECL K;
  K.NAME = "S";
  K.KLASS = MAPCLASS::CONSTANT;
  // Neither byte can occur anywhere in valid UTF-8.
  K.TEXT = "\xff\xfe";
  M.DECLS.push_back(K);
  std::string J = SOURCEMAPJSON(M);
  // The sought text ends in the three bytes of U+FFFD and has no closing quote, so whatever
  // follows the first replacement is left open. It relies on the one-line form, which puts no
  // space after the colon.
  EXPECT_NE(J.find("\"text\":\"\xef\xbf\xbd"), std::string::npos) << J;
}

}  // namespace
