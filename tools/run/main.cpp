// kestrin-run: loads a Kestrin object file and runs it on the host.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "run/MACHINE.h"

namespace {

const char* USAGE =
    "Usage: kestrin-run [--max-steps N] [--trace] FILE.obp\n"
    "       kestrin-run --help\n"
    "\n"
    "Loads the object file FILE.obp and runs its main program on a model of\n"
    "the target machine, with standard input and output as the program's\n"
    "console.\n"
    "\n"
    "  --max-steps N  stop after N instructions (exit status 3)\n"
    "  --trace        print every instruction on standard error before it\n"
    "                 runs, laid out as kestrin-dump shows it\n"
    "  --help         show this text\n"
    "\n"
    "Exit status: 0 when the program ends normally; 1 when the file cannot be\n"
    "read or loaded (or for wrong arguments); 2 for a runtime error, reported\n"
    "on standard error with its code address and routine; 3 when the step\n"
    "limit is reached.\n";

constexpr int EXITLOAD = 1, EXITRUNTIME = 2, EXITSTEPS = 3;

int USAGEERROR(const std::string& TEXT) {
  std::cerr << "kestrin-run: " << TEXT << "\n" << USAGE;
  return EXITLOAD;
}

bool STEPCOUNT(const std::string& TEXT, long long& N) {
  if (TEXT.empty() || TEXT.size() > 18) return false;
  N = 0;
  for (char C : TEXT) {
    if (C < '0' || C > '9') return false;
    N = N * 10 + (C - '0');
  }
  return true;
}

}  // namespace

int main(int ARGC, char** ARGV) {
  namespace R = KESTRIN::RUN;
  R::OPTIONS OPT;
  std::vector<std::string> FILES;
  for (int I = 1; I < ARGC; I++) {
    std::string A = ARGV[I];
    if (A == "--help" || A == "-h") {
      std::cout << USAGE;
      return 0;
    } else if (A == "--trace") {
      OPT.TRACE = &std::cerr;
    } else if (A == "--max-steps" || A.starts_with("--max-steps=")) {
      std::string N = A.size() > 11 ? A.substr(12) : (I + 1 < ARGC ? ARGV[++I] : "");
      if (!STEPCOUNT(N, OPT.MAXSTEPS)) return USAGEERROR("--max-steps needs a number of steps");
    } else if (A.size() > 1 && A[0] == '-') {
      return USAGEERROR("unknown option " + A);
    } else {
      FILES.push_back(A);
    }
  }
  if (FILES.size() != 1)
    return USAGEERROR(FILES.empty() ? "no object file given" : "one object file only");

  const std::string& NAME = FILES[0];
  std::ifstream IN(NAME, std::ios::binary);
  std::ostringstream TEXT;
  if (!IN || (IN.peek() != std::char_traits<char>::eof() && !(TEXT << IN.rdbuf()))) {
    std::cerr << "kestrin-run: cannot read " << NAME << "\n";
    return EXITLOAD;
  }
  R::PROGRAM PROG;
  std::vector<std::string> PROBLEMS;
  if (!R::LOAD(TEXT.str(), PROG, PROBLEMS)) {
    for (const std::string& P : PROBLEMS) std::cerr << NAME << ": " << P << "\n";
    std::cerr << "kestrin-run: " << NAME << " cannot be loaded\n";
    return EXITLOAD;
  }

  std::ios::sync_with_stdio(false);
  // With a trace, the program's output stays in step with the trace lines.
  if (OPT.TRACE) std::cout << std::unitbuf;
  R::RESULT RES = R::EXECUTE(PROG, std::cin, std::cout, OPT);
  std::cout.flush();
  std::string WHERE = " at " + std::to_string(RES.ADDRESS) + " in " +
                      (RES.ROUTINE.empty() ? std::string("(no name)") : RES.ROUTINE);
  switch (RES.END) {
    case R::OUTCOME::FINISHED: return 0;
    case R::OUTCOME::RUNTIMEERROR:
      std::cerr << "kestrin-run: runtime error" << WHERE << ": " << RES.MESSAGE << "\n";
      return EXITRUNTIME;
    case R::OUTCOME::STEPLIMIT:
      std::cerr << "kestrin-run: " << RES.MESSAGE << WHERE << " (--max-steps)\n";
      return EXITSTEPS;
    case R::OUTCOME::STOPPED: break;  // not asked for here
  }
  return EXITRUNTIME;
}
