// Error numbers and their meanings, as docs/errors.md gives them.
#pragma once

#include <vector>

namespace KESTRIN::ERRORS {

struct MEANINGROW {
  int NMR;
  const char* TEXT;
};

// Every number the compiler reports, ascending.
const std::vector<MEANINGROW>& MEANINGS();

// The meaning of NMR, or nullptr for a number the compiler never reports.
const char* MEANING(int NMR);

}  // namespace KESTRIN::ERRORS
