// What the server knows about one version of a document: the compiler's
// errors, placed in the source. Lines count from 1, columns in bytes from
// 1, as the compiler counts them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace KESTRIN::LSP {

struct PROBLEM {
  long LINE = 0;
  long COL = 0;     // first column of the symbol the error follows
  long ENDCOL = 0;  // column behind it
  int NUMBER = 0;
  std::string TEXT;
};

struct ANALYSIS {
  std::vector<PROBLEM> PROBLEMS;
};

// Compiles TEXT in memory as the source NAME; writes no file.
ANALYSIS ANALYSE(const std::string& NAME, std::string_view TEXT);

}  // namespace KESTRIN::LSP
