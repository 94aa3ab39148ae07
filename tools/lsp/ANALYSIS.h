// What the server knows about one version of a document: the compiler's
// errors placed in the source, and the source map of the same compile.
// Lines count from 1, columns in bytes from 1, as the compiler counts them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "DIAGNOSTICS.h"
#include "sourcemap/SOURCEMAP.h"

namespace KESTRIN::LSP {

struct ANALYSIS {
  std::vector<ERRORS::DIAGNOSTIC> PROBLEMS;
  long LOWERCASE = -1;  // index in PROBLEMS of the first 399 at a lower-case letter
  SOURCEMAP MAP;
};

// Compiles TEXT in memory as the source NAME; writes no file.
ANALYSIS ANALYSE(const std::string& NAME, std::string_view TEXT);

}  // namespace KESTRIN::LSP
