/*
 * Turns a source map into a JSON tree: each of its record vectors goes through ARRAY, which
 * applies a small converter to one record at a time. Elements keep their vector's order, so the
 * indexes that records hold into other arrays stay valid without translation. SOURCEMAPTOJSON
 * builds the tree and SOURCEMAPJSON serialises that same tree.
 */
#include "sourcemap/MAPJSON.h"

namespace KESTRIN {

namespace {
using JSON = nlohmann::json;

JSON ROUTINE(const MAPROUTINE& R) {
  return {{"name", R.NAME},          {"kind", MAPROUTINEKINDNAME(R.KIND)},
          {"number", R.NUMBER},      {"level", R.LEVEL},
          {"line", R.LINE},          {"col", R.COL},
          {"endLine", R.ENDLINE},    {"endCol", R.ENDCOL},
          {"start", R.START},        {"end", R.END},
          {"frameSize", R.FRAMESIZE}, {"parent", R.PARENT},
          {"decl", R.DECL}};
}

JSON STATEMENT(const MAPSTATEMENT& S) {
  return {{"line", S.LINE}, {"col", S.COL}, {"address", S.ADDRESS},
          {"routine", S.ROUTINE}, {"return", S.RETURN}};
}

JSON DECL(const MAPDECL& D) {
  JSON J = {{"name", D.NAME},       {"class", MAPCLASSNAME(D.KLASS)},
            {"line", D.LINE},       {"col", D.COL},
            {"level", D.LEVEL},     {"address", D.ADDRESS},
            {"size", D.SIZE},       {"type", D.TYPE},
            {"routine", D.ROUTINE}, {"endLine", D.ENDLINE},
            {"endCol", D.ENDCOL}};
  switch (D.KLASS) {
    case MAPCLASS::CONSTANT:
      // A constant gets exactly one of the two keys, text when TEXT is not empty and value
      // otherwise, so a reader tells them apart by which key is present.
      if (D.TEXT.empty())
        J["value"] = D.VALUE;
      else
        J["text"] = D.TEXT;
      break;
    case MAPCLASS::VARIABLE:
      J["parameter"] = D.PARAMETER;
      J["varParameter"] = D.VARPARAM;
      break;
    case MAPCLASS::PROCEDURE:
    case MAPCLASS::FUNCTION:
      J["forward"] = D.FORWARD;
      J["extern"] = D.EXTERN;
      J["body"] = D.BODY;
      break;
    default: break;
  }
  return J;
}

JSON TYPE(const MAPTYPE& T) {
  JSON J = {{"form", MAPFORMNAME(T.FORM)}, {"size", T.SIZE}};
  if (!T.NAME.empty()) J["name"] = T.NAME;
  switch (T.FORM) {
    case MAPFORM::POINTER:
    case MAPFORM::SET: J["base"] = T.BASE; break;
    // The braces give F its own scope; without them the jump to default would cross its
    // initialisation, which C++ rejects.
    case MAPFORM::RECORD: {
      JSON F = JSON::array();
      for (const MAPFIELD& X : T.FIELDS)
        F.push_back({{"name", X.NAME}, {"offset", X.OFFSET}, {"type", X.TYPE}, {"variant", X.VARIANT}});
      J["fields"] = F;
      break;
    }
    default:
      J["min"] = T.MIN;
      J["max"] = T.MAX;
      // Here a negative BASE leaves the key out, while pointers and sets above write base even
      // when it is -1.
      if (T.BASE >= 0) J["base"] = T.BASE;
      if (T.FORM == MAPFORM::ARRAY) J["index"] = T.INDEX;
      if (!T.CONSTANTS.empty()) J["constants"] = T.CONSTANTS;
      break;
  }
  return J;
}

template <class T, class F>
JSON ARRAY(const std::vector<T>& V, F EACH) {
  // Starting from an explicit array makes an empty vector come out as [] and not as null.
  JSON A = JSON::array();
  for (const T& X : V) A.push_back(EACH(X));
  return A;
}
}  // namespace

JSON SOURCEMAPTOJSON(const SOURCEMAP& MAP) {
  return {{"routines", ARRAY(MAP.ROUTINES, ROUTINE)},
          {"statements", ARRAY(MAP.STATEMENTS, STATEMENT)},
          {"decls", ARRAY(MAP.DECLS, DECL)},
          {"types", ARRAY(MAP.TYPES, TYPE)},
          {"uses", ARRAY(MAP.USES, [](const MAPUSE& U) {
             return JSON{{"line", U.LINE}, {"col", U.COL}, {"decl", U.DECL}};
           })}};
}

std::string SOURCEMAPJSON(const SOURCEMAP& MAP, int INDENT) {
  // The false keeps non-ASCII characters as they are instead of escaping them; the replace handler
  // puts U+FFFD for invalid UTF-8, where the default handler would throw.
  return SOURCEMAPTOJSON(MAP).dump(INDENT, ' ', false, JSON::error_handler_t::replace);
}

}  // namespace KESTRIN
