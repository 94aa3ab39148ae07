// kestrin-run: runs a Kestrin program on the host, from its source
// (compiled in memory) or from its object file.
#include <iostream>
#include <string>
#include <vector>

#include "LISTING.h"
#include "cli/COMMANDLINE.h"
#include "run/MACHINE.h"
#include "run/SOURCERUN.h"

namespace {

namespace CLI = KESTRIN::CLI;

// PARSE gets its option list separately in main, so a new option needs an entry there as well as
// its text here.
const CLI::TOOL TOOL = {
    "kestrin-run",
    "Usage: kestrin-run [--max-steps N] [--trace] [--trace-lines] [--count-lines] PROG.PAS\n"
    "       kestrin-run [--max-steps N] [--trace] [--force] FILE.obp\n"
    "\n"
    "Runs a program's main program on a model of the target machine, with\n"
    "standard input and output as the program's console. A source (any name\n"
    "not ending in .obp) is compiled in memory first, writing no file; its\n"
    "errors are shown as kestrin-errors shows them, and a runtime error is\n"
    "reported at its line with a traceback. An object file FILE.obp is loaded\n"
    "as it is; one whose listing beside it (FILE.err) reports errors is not run.\n"
    "\n"
    "  --max-steps N  stop after N instructions (exit status 3)\n"
    "  --trace        print every instruction on standard error before it\n"
    "                 runs, laid out as kestrin-dump shows it\n"
    "  --trace-lines  print every source line on standard error as execution\n"
    "                 reaches it (a source only)\n"
    "  --count-lines  write PROG.PAS.gcov: the source with how often each\n"
    "                 line's statements ran (a source only)\n"
    "  --force        run even when the listing reports errors\n"
    "  -h, --help     show this text\n"
    "  --version      show the version\n"
    "\n"
    "Exit status: 0 when the program ends normally; 1 when the source has\n"
    "errors, the file cannot be read or loaded, is refused, or the program\n"
    "stops with a runtime error (reported on standard error with its place\n"
    "and the frames of the calls that led there); 2 for a wrong command line;\n"
    "3 when the step limit is reached.\n"};

// Has to equal EXITSTEPS in SOURCERUN.cpp and the status in the help text, so that sources and
// object files report the step limit alike.
constexpr int EXITSTEPS = 3;

// Accepts decimal digits only, so a sign or a blank is refused and a negative value, which would
// mean no limit, cannot be typed. Eighteen digits stay below 10^18, which fits a long long, so the
// sum cannot overflow. On false N may hold a partial value: "12x" leaves 12.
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
  // Set before anything can fail, as the caller names the listing in its message.
  LISTING = KESTRIN::ERRORS::BASENAME(NAME) + ".err";
  std::string TEXT, REASON;
  // A listing that cannot be read counts as no errors, so an object file without one still runs.
  if (!CLI::READFILE(LISTING, TEXT, REASON)) return false;
  KESTRIN::ERRORS::LISTING L = KESTRIN::ERRORS::READLISTING(TEXT);
  return L.PROBLEM.empty() && L.ERRORS;
}

// An object file is named so; every other name is a source.
bool ISOBJECTFILE(const std::string& NAME) {
  // Compares the last four characters without regard to case: "A.OBP" is an object file, while a
  // name shorter than the suffix is a source.
  if (NAME.size() < 4) return false;
  std::string END = NAME.substr(NAME.size() - 4);
  for (char& C : END) C = char(C >= 'A' && C <= 'Z' ? C - 'A' + 'a' : C);
  return END == ".obp";
}

}  // namespace

int main(int ARGC, char** ARGV) {
  namespace R = KESTRIN::RUN;
  R::OPTIONS OPT;
  CLI::COMMAND CMD = CLI::PARSE(TOOL, ARGC, ARGV,
                                {{"max-steps", 0, true},
                                 {"trace", 0, false},
                                 {"trace-lines", 0, false},
                                 {"count-lines", 0, false},
                                 {"force", 0, false}},
                                1, 1);
  // PARSE has settled the exit status itself when EXIT is not negative; otherwise the run goes on,
  // and OPERANDS[0] below relies on the one operand PARSE was told to require.
  if (CMD.EXIT >= 0) return CMD.EXIT;
  if (CMD.HAS("trace")) OPT.TRACE = &std::cerr;
  // Without the option MAXSTEPS keeps its -1, no limit. The text is checked before any file is
  // opened.
  if (CMD.HAS("max-steps") && !STEPCOUNT(CMD.VALUE("max-steps"), OPT.MAXSTEPS))
    return CLI::USAGEERROR(TOOL, "--max-steps needs a number of steps");

  const std::string& NAME = CMD.OPERANDS[0];
  std::string TEXT, REASON, LISTING;
  // Sources leave through this branch, so everything below deals with object files only. --force
  // is not passed on, since a source has no listing to overrule.
  if (!ISOBJECTFILE(NAME)) {
    if (!CLI::READFILE(NAME, TEXT, REASON)) {
      CLI::REPORT(TOOL, NAME, REASON);
      return CLI::EXITFAILED;
    }
    R::SOURCEOPTIONS SO;
    SO.MAXSTEPS = OPT.MAXSTEPS;
    SO.TRACE = CMD.HAS("trace");
    SO.TRACELINES = CMD.HAS("trace-lines");
    SO.COUNTLINES = CMD.HAS("count-lines");
    return R::RUNSOURCE(NAME, TEXT, SO);
  }
  // Counting and tracing lines need the statement map that only a compiled source has. When both
  // options are given, the message names --trace-lines.
  if (CMD.HAS("trace-lines") || CMD.HAS("count-lines"))
    return CLI::USAGEERROR(TOOL, std::string("--") + (CMD.HAS("trace-lines") ? "trace-lines" : "count-lines") +
                                     " needs the program's source, not its object file");
  // The object file is read a piece at a time, keeping only its image.
  KESTRIN::OBJFILE::OBJECT OBJ = KESTRIN::OBJFILE::READOBJECTFILE(NAME, REASON);
  // REASON covers a file that could not be read. Bad records inside a readable file are kept in
  // OBJ and reported further down.
  if (!REASON.empty()) {
    CLI::REPORT(TOOL, NAME, REASON);
    return CLI::EXITFAILED;
  }
  // --force is tested first, so with it the listing is not even read.
  if (!CMD.HAS("force") && COMPILEDWITHERRORS(NAME, LISTING)) {
    CLI::REPORT(TOOL, NAME, "not run: " + LISTING + " reports errors in the compilation"
                            " (kestrin-errors " + LISTING + " shows them; --force runs it anyway)");
    return CLI::EXITFAILED;
  }
  R::PROGRAM PROG;
  std::vector<std::string> PROBLEMS;
  // Has to be asked before LOAD, whose PROBLEMS holds only the loader's own findings; the record
  // problems would otherwise go unreported.
  if (!OBJ.OK()) {
    std::cerr << KESTRIN::OBJFILE::DUMPPROBLEMS(OBJ, NAME);
    CLI::REPORT(TOOL, NAME, "cannot be loaded");
    return CLI::EXITFAILED;
  }
  // The object is moved into PROG, so OBJ must not be used after this call.
  if (!R::LOAD(std::move(OBJ), PROG, PROBLEMS)) {
    for (const std::string& P : PROBLEMS) std::cerr << NAME << ": " << P << "\n";
    CLI::REPORT(TOOL, NAME, "cannot be loaded");
    return CLI::EXITFAILED;
  }

  // Has to come before the program's first input or output, because the effect of a later call is
  // implementation-defined.
  std::ios::sync_with_stdio(false);
  // With a trace, the program's output stays in step with the trace lines.
  if (OPT.TRACE) std::cout << std::unitbuf;
  R::RESULT RES = R::EXECUTE(PROG, std::cin, std::cout, OPT);
  // Brings out the program's remaining output before the closing message on standard error.
  std::cout.flush();
  std::string WHERE = " at " + std::to_string(RES.ADDRESS) + " in " +
                      (RES.ROUTINE.empty() ? std::string("(no name)") : RES.ROUTINE);
  // Failure is the default; only a normal end and the step limit replace it.
  int STATUS = CLI::EXITFAILED;
  switch (RES.END) {
    case R::OUTCOME::FINISHED: STATUS = CLI::EXITOK; break;
    case R::OUTCOME::RUNTIMEERROR:
      std::cerr << "kestrin-run: runtime error" << WHERE << ": " << RES.MESSAGE << "\n";
      break;
    case R::OUTCOME::STEPLIMIT:
      std::cerr << "kestrin-run: " << RES.MESSAGE << WHERE << " (--max-steps)\n";
      STATUS = EXITSTEPS;
      break;
    case R::OUTCOME::OUTPUTFAILED: std::cerr << "kestrin-run: " << RES.MESSAGE << "\n"; break;
    case R::OUTCOME::STOPPED: break;  // not asked for here
  }
  // A message that could not be written is a failure of its own.
  if (!std::cerr.flush()) return CLI::EXITFAILED;
  return STATUS;
}
