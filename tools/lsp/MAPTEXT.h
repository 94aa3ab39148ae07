// Declarations and types of the source map written in Pascal notation, as
// hover, completion and the outline show them.
#pragma once

#include <string>

#include "sourcemap/SOURCEMAP.h"

namespace KESTRIN::LSP {

// The type T: its name where it has one, else its structure (a record's
// fields with their types named). -1, a type lost to an error, is "?".
std::string TYPETEXT(const SOURCEMAP& M, int T);

// The structure of T even when it has a name, one level deep.
std::string STRUCTURETEXT(const SOURCEMAP& M, int T);

// The declaration D as a line of Pascal, its name spelt NAME:
//   VAR X: R   CONST C = 10   TYPE R = RECORD ... END
//   PROCEDURE P(N: INTEGER; VAR Q: CHAR)   FUNCTION F: BOOLEAN
std::string DECLTEXT(const SOURCEMAP& M, int D, const std::string& NAME);

// What D is, in words: "variable", "VAR parameter", "enumeration constant",
// "standard procedure", ...
std::string CLASSTEXT(const SOURCEMAP& M, int D);

}  // namespace KESTRIN::LSP
