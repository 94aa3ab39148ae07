// The loader and the interpreter on raw bytes as an object file: whatever
// loads runs for a bounded number of steps, with a fixed input, once in the
// fast loop and once in the reference loop, which must agree. Every access
// outside the machine's memory is a sanitizer report.
#include <algorithm>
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

// Keeps the first 64 KiB written and throws the rest away, so that a
// program writing without end costs no memory.
struct KEEP : std::streambuf {
  std::string TEXT;
  void ADD(const char* S, std::streamsize N) {
    if (TEXT.size() < 65536) TEXT.append(S, size_t(std::min<std::streamsize>(N, 65536)));
  }
  int overflow(int C) override {
    char B = char(C);
    ADD(&B, 1);
    return C;
  }
  std::streamsize xsputn(const char* S, std::streamsize N) override {
    ADD(S, N);
    return N;
  }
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
  // The fast loop and the reference loop must agree in everything.
  K::RESULT R[2];
  std::string OUTS[2];
  const K::LOOP USES[2] = {K::LOOP::FAST, K::LOOP::REFERENCE};
  for (int J = 0; J < 2; J++) {
    std::istringstream IN("3 1 2 -4\nsome text 17\n\n9");
    KEEP SINK;
    std::ostream OUT(&SINK);
    K::OPTIONS OPT;
    OPT.MAXSTEPS = 20000;
    OPT.USE = USES[J];
    R[J] = K::EXECUTE(PROG, IN, OUT, OPT);
    OUTS[J] = SINK.TEXT;
    if (R[J].STEPS > OPT.MAXSTEPS) __builtin_trap();
    if (R[J].END == K::OUTCOME::RUNTIMEERROR && R[J].MESSAGE.empty()) __builtin_trap();
  }
  if (R[0].END != R[1].END || R[0].MESSAGE != R[1].MESSAGE || R[0].ADDRESS != R[1].ADDRESS ||
      R[0].ROUTINE != R[1].ROUTINE || R[0].STEPS != R[1].STEPS || OUTS[0] != OUTS[1])
    __builtin_trap();
  return 0;
}
