// kestrin-run: loads a Kestrin object file and runs it on the host.
#include <iostream>
#include <string>
#include <vector>

#include "LISTING.h"
#include "cli/COMMANDLINE.h"
#include "run/MACHINE.h"

namespace {

namespace CLI = KESTRIN::CLI;

const CLI::TOOL TOOL = {
    "kestrin-run",
    "Usage: kestrin-run [--max-steps N] [--trace] [--force] FILE.obp\n"
    "\n"
    "Loads the object file FILE.obp and runs its main program on a model of\n"
    "the target machine, with standard input and output as the program's\n"
    "console. An object file whose listing beside it (FILE.err) reports\n"
    "errors is not run.\n"
    "\n"
    "  --max-steps N  stop after N instructions (exit status 3)\n"
    "  --trace        print every instruction on standard error before it\n"
    "                 runs, laid out as kestrin-dump shows it\n"
    "  --force        run even when the listing reports errors\n"
    "  -h, --help     show this text\n"
    "  --version      show the version\n"
    "\n"
    "Exit status: 0 when the program ends normally; 1 when the file cannot be\n"
    "read or loaded, is refused, or the program stops with a runtime error\n"
    "(reported on standard error with its code address and routine); 2 for a\n"
    "wrong command line; 3 when the step limit is reached.\n"};

constexpr int EXITSTEPS = 3;

bool STEPCOUNT(const std::string& TEXT, long long& N) {
  if (TEXT.empty() || TEXT.size() > 18) return false;
  N = 0;
  for (char C : TEXT) {
    if (C < '0' || C > '9') return false;
    N = N * 10 + (C - '0');
  }
  return true;
}

// The listing the compiler wrote beside the object file NAME, when there
// is one and it says the program was compiled with errors.
bool COMPILEDWITHERRORS(const std::string& NAME, std::string& LISTING) {
  LISTING = KESTRIN::ERRORS::BASENAME(NAME) + ".err";
  std::string TEXT, REASON;
  if (!CLI::READFILE(LISTING, TEXT, REASON)) return false;
  KESTRIN::ERRORS::LISTING L = KESTRIN::ERRORS::READLISTING(TEXT);
  return L.PROBLEM.empty() && L.ERRORS;
}

}  // namespace

int main(int ARGC, char** ARGV) {
  namespace R = KESTRIN::RUN;
  R::OPTIONS OPT;
  CLI::COMMAND CMD = CLI::PARSE(TOOL, ARGC, ARGV,
                                {{"max-steps", 0, true}, {"trace", 0, false}, {"force", 0, false}}, 1, 1);
  if (CMD.EXIT >= 0) return CMD.EXIT;
  if (CMD.HAS("trace")) OPT.TRACE = &std::cerr;
  if (CMD.HAS("max-steps") && !STEPCOUNT(CMD.VALUE("max-steps"), OPT.MAXSTEPS))
    return CLI::USAGEERROR(TOOL, "--max-steps needs a number of steps");

  const std::string& NAME = CMD.OPERANDS[0];
  std::string TEXT, REASON, LISTING;
  if (!CLI::READFILE(NAME, TEXT, REASON)) {
    CLI::REPORT(TOOL, NAME, REASON);
    return CLI::EXITFAILED;
  }
  if (!CMD.HAS("force") && COMPILEDWITHERRORS(NAME, LISTING)) {
    CLI::REPORT(TOOL, NAME, "not run: " + LISTING + " reports errors in the compilation"
                            " (kestrin-errors " + LISTING + " shows them; --force runs it anyway)");
    return CLI::EXITFAILED;
  }
  R::PROGRAM PROG;
  std::vector<std::string> PROBLEMS;
  if (!R::LOAD(TEXT, PROG, PROBLEMS)) {
    for (const std::string& P : PROBLEMS) std::cerr << NAME << ": " << P << "\n";
    CLI::REPORT(TOOL, NAME, "cannot be loaded");
    return CLI::EXITFAILED;
  }

  std::ios::sync_with_stdio(false);
  // With a trace, the program's output stays in step with the trace lines.
  if (OPT.TRACE) std::cout << std::unitbuf;
  R::RESULT RES = R::EXECUTE(PROG, std::cin, std::cout, OPT);
  std::cout.flush();
  std::string WHERE = " at " + std::to_string(RES.ADDRESS) + " in " +
                      (RES.ROUTINE.empty() ? std::string("(no name)") : RES.ROUTINE);
  switch (RES.END) {
    case R::OUTCOME::FINISHED: return CLI::EXITOK;
    case R::OUTCOME::RUNTIMEERROR:
      std::cerr << "kestrin-run: runtime error" << WHERE << ": " << RES.MESSAGE << "\n";
      return CLI::EXITFAILED;
    case R::OUTCOME::STEPLIMIT:
      std::cerr << "kestrin-run: " << RES.MESSAGE << WHERE << " (--max-steps)\n";
      return EXITSTEPS;
    case R::OUTCOME::STOPPED: break;  // not asked for here
  }
  return CLI::EXITFAILED;
}
