// The source map in JSON, for the language server, the playground and
// anyone else who reads it from outside the compiler. One object:
//
//   { "routines":   [ {name, kind, number, level, line, col, endLine, endCol,
//                      start, end, frameSize, parent, decl} ],
//     "statements": [ {line, col, address, routine, return} ],
//     "decls":      [ {name, class, line, col, level, address, size, type,
//                      routine, endLine, endCol, and as they apply: value,
//                      text, parameter, varParameter, forward, extern, body} ],
//     "types":      [ {form, size, and as they apply: min, max, base, index,
//                      name, constants, fields: [ {name, offset, type, variant} ]} ],
//     "uses":       [ {line, col, decl} ] }
//
// Indexes refer to the arrays of the same object; -1 is none. The fields
// mean what they mean in src/sourcemap/SOURCEMAP.h.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "sourcemap/SOURCEMAP.h"

namespace KESTRIN {

nlohmann::json SOURCEMAPTOJSON(const SOURCEMAP& MAP);
// The same as text; INDENT < 0 gives one line.
std::string SOURCEMAPJSON(const SOURCEMAP& MAP, int INDENT = -1);

}  // namespace KESTRIN
