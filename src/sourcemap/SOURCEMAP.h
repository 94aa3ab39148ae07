// The source map: what the tools built on the compiler need to connect the
// code to the source -- the routines with their code ranges, the start of
// every statement, the declared names with their types, and every use of a
// name that a search resolved. It is collected during the one pass through
// a handful of hooks; while no map is collected (CURRENTMAP is nil) every hook
// is one test of a pointer, and nothing the compiler writes depends on it.
//
// The map keeps its own copies of everything it is told, since the compiler
// reuses the storage of a finished block.
//
// Positions: LINE is the line in the source file, 1-based (a line longer
// than the 120 characters the compiler reads at once still counts as one);
// COL is the 1-based column of the first character of the symbol. A
// position of 0:0 means there is none (the standard names).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/CORE.h"

namespace KESTRIN {

// The form of a type as the map describes it.
enum class MAPFORM : uint8_t {
  INTEGER, CHAR, BOOLEAN, ENUMERATION, SUBRANGE, POINTER, SET, ARRAY, RECORD, STRING
};

struct MAPFIELD {
  std::string NAME;
  int OFFSET = 0;   // bytes from the record's start
  int TYPE = -1;    // index into TYPES, -1 when unknown (after an error)
  int VARIANT = 0;  // 0: the fixed part or the tag; 1, 2, ...: the variant
};

// One type. A nil type (after an error) is not described: its users hold -1.
//
//   FORM         MIN..MAX          BASE                 other
//   INTEGER      -32768..32767     -1
//   CHAR         0..127            -1
//   BOOLEAN      0..1              -1                   CONSTANTS FALSE, TRUE
//   ENUMERATION  0..count-1        -1                   CONSTANTS in order
//   SUBRANGE     its bounds        its host type
//   POINTER      -                 its target (-1 NIL)
//   SET          -                 its element type
//   ARRAY        the index bounds  its element type     INDEX: the index type
//   RECORD       -                 -1                   FIELDS
//   STRING       1..length         -1                   (a string constant)
struct MAPTYPE {
  MAPFORM FORM = MAPFORM::INTEGER;
  int SIZE = 0;
  int32_t MIN = 0, MAX = 0;
  int BASE = -1;
  int INDEX = -1;
  std::string NAME;                    // the first type name declared for it, if any
  std::vector<std::string> CONSTANTS;  // ENUMERATION, BOOLEAN
  std::vector<MAPFIELD> FIELDS;        // RECORD, in the order written
};

enum class MAPCLASS : uint8_t { TYPE, CONSTANT, VARIABLE, FIELD, PROCEDURE, FUNCTION };

// One declared name.
struct MAPDECL {
  std::string NAME;       // as the compiler keeps it: at most 8 characters
  MAPCLASS KLASS = MAPCLASS::VARIABLE;
  int LINE = 0, COL = 0;  // where it is declared
  int LEVEL = 0;          // static level of the scope it is declared in (0: standard)
  int ADDRESS = 0;        // VARIABLE: frame offset of its end, as the compiler
                          // assigns it; FIELD: offset in the record;
                          // PROCEDURE, FUNCTION: the routine number
  int SIZE = 0;           // bytes of storage; 2 for a VAR parameter (an address)
  int TYPE = -1;          // index into TYPES (a function: its result)
  int32_t VALUE = 0;      // CONSTANT: the ordinal value
  std::string TEXT;       // CONSTANT: the characters of a string constant
  bool PARAMETER = false; // VARIABLE: a parameter of its routine
  bool VARPARAM = false;  // VARIABLE: passed by address (VAR)
  bool FORWARD = false;   // PROCEDURE, FUNCTION: declared FORWARD
  bool EXTERN = false;    // PROCEDURE, FUNCTION: declared EXTERN
  int ROUTINE = -1;       // index into ROUTINES of the routine whose block
                          // declares it; -1 for the standard names
  int BODY = -1;          // PROCEDURE, FUNCTION: index into ROUTINES of its body
  int ENDLINE = 0, ENDCOL = 0;  // the end of its scope: the END of that block
                                // (0:0, and ROUTINE -1, when the source ended inside it)
};

enum class MAPROUTINEKIND : uint8_t { PROGRAM, PROCEDURE, FUNCTION };

// One compiled routine body (a body compiled twice after an error is
// listed twice).
struct MAPROUTINE {
  std::string NAME;       // the program's name for the main program
  MAPROUTINEKIND KIND = MAPROUTINEKIND::PROGRAM;
  int NUMBER = 0;         // routine number, as in the object file's header
  int LEVEL = 1;          // static level of its parameters and locals
  int LINE = 0, COL = 0;  // the heading: the routine's name, or the word PROGRAM
  int ENDLINE = 0, ENDCOL = 0;  // the END of its statement part
  int START = 0, END = 0; // code addresses: its ENT, and just behind its RET
                          // (END = START for a body the source ends in)
  int FRAMESIZE = 0;      // bytes below the mark, as its ENT reserves them
  int PARENT = -1;        // the enclosing routine, -1 for the main program
  int DECL = -1;          // index into DECLS of its name, -1 for the main program
};

// The start of a statement, or the final RET of a body (RETURN). Listed in
// the order compiled, so by address within each routine.
struct MAPSTATEMENT {
  int LINE = 0, COL = 0;
  int ADDRESS = 0;
  int ROUTINE = 0;        // index into ROUTINES
  bool RETURN = false;
};

// A use of a name that a search resolved.
struct MAPUSE {
  int LINE = 0, COL = 0;
  int DECL = 0;           // index into DECLS
};

struct SOURCEMAP {
  std::vector<MAPROUTINE> ROUTINES;
  std::vector<MAPSTATEMENT> STATEMENTS;
  std::vector<MAPDECL> DECLS;
  std::vector<MAPTYPE> TYPES;
  std::vector<MAPUSE> USES;
};

// Names of the enumerations, as the JSON form and the tools spell them.
const char* MAPFORMNAME(MAPFORM F);
const char* MAPCLASSNAME(MAPCLASS K);
const char* MAPROUTINEKINDNAME(MAPROUTINEKIND K);

// ------------------------------------------------------------ collecting
// The map being collected by the run in progress; nil when nobody listens.
inline SOURCEMAP* CURRENTMAP = nullptr;

// Starts collecting into MAP for the next compilation, emptied first, or
// with nil stops collecting. Called before and after a compilation.
void COLLECTMAP(SOURCEMAP* MAP);

// The hooks. Each is called from the one place that knows what it reports.
void MAPNAMEMADE(CTP FCP);       // a name's record was made for the symbol just read
void MAPNAMEENTERED(CTP FCP);    // it was entered into the scope at DISPLAY[TOP]
void MAPNAMEFOUND(CTP FCP);      // a search for the symbol just read found it
void MAPBODYSTART(CTP FPROCP);   // a statement part starts: its header is written next
void MAPBODYEND(CTP FPROCP);     // it ends: the current symbol is its END, the
                                 // next byte emitted its RET
void MAPSTATEMENTSTART();        // a statement starts with the current symbol
void MAPSOURCEENDED();           // the source ended before the program's final period

inline void NAMEMADE(CTP FCP) {
  if (CURRENTMAP) [[unlikely]] MAPNAMEMADE(FCP);
}
inline void NAMEENTERED(CTP FCP) {
  if (CURRENTMAP) [[unlikely]] MAPNAMEENTERED(FCP);
}
inline void NAMEFOUND(CTP FCP) {
  if (CURRENTMAP) [[unlikely]] MAPNAMEFOUND(FCP);
}
inline void BODYSTART(CTP FPROCP) {
  if (CURRENTMAP) [[unlikely]] MAPBODYSTART(FPROCP);
}
inline void BODYEND(CTP FPROCP) {
  if (CURRENTMAP) [[unlikely]] MAPBODYEND(FPROCP);
}
inline void STATEMENTSTART() {
  if (CURRENTMAP) [[unlikely]] MAPSTATEMENTSTART();
}
inline void SOURCEENDED() {
  if (CURRENTMAP) [[unlikely]] MAPSOURCEENDED();
}

}  // namespace KESTRIN
