// The loader and the interpreter on raw bytes as an object file: whatever
// loads runs for a bounded number of steps, with a fixed input and its
// output thrown away. Every access outside the machine's memory is a
// sanitizer report.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "run/MACHINE.h"

namespace {

// Counts what is written and keeps none of it.
struct DISCARD : std::streambuf {
  int overflow(int C) override { return C; }
  std::streamsize xsputn(const char*, std::streamsize N) override { return N; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* DATA, size_t SIZE) {
  namespace K = KESTRIN::RUN;
  const std::string TEXT(reinterpret_cast<const char*>(DATA), SIZE);
  K::PROGRAM PROG;
  std::vector<std::string> PROBLEMS;
  if (!K::LOAD(TEXT, PROG, PROBLEMS)) {
    if (PROBLEMS.empty()) __builtin_trap();
    return 0;
  }
  std::istringstream IN("3 1 2 -4\nsome text 17\n\n9");
  DISCARD SINK;
  std::ostream OUT(&SINK);
  K::OPTIONS OPT;
  OPT.MAXSTEPS = 20000;
  K::RESULT R = K::EXECUTE(PROG, IN, OUT, OPT);
  if (R.STEPS > OPT.MAXSTEPS) __builtin_trap();
  if (R.END == K::OUTCOME::RUNTIMEERROR && R.MESSAGE.empty()) __builtin_trap();
  return 0;
}
