// One compilation of a fuzzer's source, checked against what every run of
// the compiler must leave behind. Any broken promise aborts, so that the
// fuzzer keeps the input.
#pragma once

#include <cstddef>
#include <string>

namespace KFUZZ {

struct OUTCOME {
  int STATUS = -1;
  std::string CONSOLE, ERRTEXT, OBJECT, LISTING;
};

// Compiles SOURCE in memory as the file T.PAS (the same texts as the
// compiler writes for such a file) and checks the outcome:
// - the status is 0, or 2 for a source nested beyond the limit;
// - after status 0 the object file is well formed and ends in "P9", the
//   listing ends in a summary, the console shows the same summary, and
//   standard error is empty;
// - after status 2 standard error says why and no success is claimed.
OUTCOME COMPILEANDCHECK(const std::string& SOURCE);

// Aborts with MESSAGE and the start of SOURCE on standard error.
[[noreturn]] void FAIL(const std::string& MESSAGE, const std::string& SOURCE);

}  // namespace KFUZZ
