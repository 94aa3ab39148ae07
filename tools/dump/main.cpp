// kestrin-dump: shows what is in a Kestrin object file, beside its source
// when it is given.
#include <iostream>
#include <string>

#include "cli/COMMANDLINE.h"
#include "dump/SOURCEDUMP.h"
#include "objfile/OBJFILE.h"

namespace {

namespace CLI = KESTRIN::CLI;

const CLI::TOOL TOOL = {
    "kestrin-dump",
    "Usage: kestrin-dump [--records] [--summary] [--source PROG.PAS] FILE.obp\n"
    "       kestrin-dump [--records] [--summary] PROG.PAS\n"
    "\n"
    "Checks the object file FILE.obp record by record and prints its program:\n"
    "every routine with its number, name and start address, then one line per\n"
    "instruction with its address, bytes, mnemonic and operands.\n"
    "Given a source (any name not ending in .obp), compiles it in memory,\n"
    "writing no file, and dumps its program with each source line, as\n"
    "PROG.PAS:LINE: text, in front of the instructions compiled from it; a\n"
    "source with errors is not dumped, its errors are shown.\n"
    "\n"
    "  --records   list the records with their decoded fields and checksums\n"
    "  --summary   one line per routine (number, name, start, code bytes, frame\n"
    "              size) and the total\n"
    "  --source PROG.PAS  the source FILE.obp was compiled from: its lines go\n"
    "              between the instructions as for a source\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n"
    "\n"
    "With --records and --summary both views are printed, records first.\n"
    "A file that breaks the record format is not dumped: every violation is\n"
    "reported on standard error as FILE:LINE: text, and the exit status is 1\n"
    "(--records still lists the records, with the violations marked \"!\").\n"
    "Exit status 1 also for a file that cannot be read; 2 for a wrong command\n"
    "line.\n"};

bool ISOBJECTFILE(const std::string& NAME) {
  if (NAME.size() < 4) return false;
  std::string END = NAME.substr(NAME.size() - 4);
  for (char& C : END) C = char(C >= 'A' && C <= 'Z' ? C - 'A' + 'a' : C);
  return END == ".obp";
}

// The source NAME compiled in memory into P; false, with the errors shown,
// when it cannot be.
bool COMPILESOURCE(const std::string& NAME, KESTRIN::SOURCELEVEL::SOURCEPROGRAM& P) {
  namespace SL = KESTRIN::SOURCELEVEL;
  std::string TEXT, REASON;
  if (!CLI::READFILE(NAME, TEXT, REASON)) {
    CLI::REPORT(TOOL, NAME, REASON);
    return false;
  }
  std::vector<std::string> PROBLEMS;  // a program the loader refuses is still dumped
  if (SL::BUILD(NAME, TEXT, P, PROBLEMS) == SL::BUILT::ERRORS) {
    SL::PRINTDIAGNOSTICS(P, std::cerr);
    return false;
  }
  return true;
}

// Output that could not be written is a failure, not a dump.
int OUTPUTFAILED() {
  std::cerr << TOOL.NAME << ": standard output cannot be written\n";
  return CLI::EXITFAILED;
}

// The code of two objects is the same: one image, one routine table.
bool SAMECODE(const KESTRIN::OBJFILE::OBJECT& A, const KESTRIN::OBJFILE::OBJECT& B) {
  // Unequal table sizes return here, so K stays in range for both tables in the loop.
  if (A.IMAGE != B.IMAGE || A.ROUTINES.size() != B.ROUTINES.size()) return false;
  for (size_t K = 0; K < A.ROUTINES.size(); K++)
    if (A.ROUTINES[K].NUMBER != B.ROUTINES[K].NUMBER || A.ROUTINES[K].NAME != B.ROUTINES[K].NAME ||
        A.ROUTINES[K].START != B.ROUTINES[K].START)
      return false;
  return true;
}

}  // namespace

int main(int ARGC, char** ARGV) {
  CLI::COMMAND CMD = CLI::PARSE(TOOL, ARGC, ARGV,
                                {{"records", 0, false}, {"summary", 0, false}, {"source", 0, true}}, 1, 1);
  // PARSE has settled the run itself when EXIT is not negative, as with 0 for --help and 2 for a
  // wrong option. Past this point OPERANDS[0] can be relied on, since one operand is required.
  if (CMD.EXIT >= 0) return CMD.EXIT;
  const bool RECORDS = CMD.HAS("records"), SUMMARY = CMD.HAS("summary");
  const std::string& NAME = CMD.OPERANDS[0];
  KESTRIN::SOURCELEVEL::SOURCEPROGRAM SRC;
  bool WITHSOURCE = !ISOBJECTFILE(NAME) || CMD.HAS("source");
  // Refused before anything is compiled; otherwise the operand would be taken as the source and
  // the value of --source dropped without a word.
  if (!ISOBJECTFILE(NAME) && CMD.HAS("source"))
    return CLI::USAGEERROR(TOOL, "--source goes with an object file, not with the source " + NAME);
  if (WITHSOURCE && !COMPILESOURCE(ISOBJECTFILE(NAME) ? CMD.VALUE("source") : NAME, SRC))
    return CLI::EXITFAILED;
  namespace K = KESTRIN::OBJFILE;
  // The records are printed as they are read; the other views need the
  // whole image, which the reader keeps (it is at most 64 KiB).
  bool SEEN = false;
  // Gets the records in both branches below. SEEN is set with or without --records; the result
  // turns false once writing a record to standard output has failed.
  K::RECORDSINK EACH = [&](const K::RECORD& R) {
    SEEN = true;
    return !RECORDS || bool(std::cout << K::RECORDLINES(R));
  };
  K::OBJECT OBJ;
  if (!ISOBJECTFILE(NAME)) {
    // A compiled object goes through a reader too, so the checks below serve both cases. This call
    // takes no sink, so the records are handed to EACH here; its result can be dropped because the
    // stream keeps its failed state for the test below.
    OBJ = K::READOBJECT(SRC.OUT.OBJECT);
    for (const K::RECORD& R : OBJ.RECORDS) EACH(R);
  } else {
    std::string REASON;
    OBJ = K::READOBJECTFILE(NAME, REASON, EACH);
    // REASON is for a file that cannot be read; a broken record format shows in OBJ.OK() instead.
    if (!REASON.empty()) {
      CLI::REPORT(TOOL, NAME, REASON);
      return CLI::EXITFAILED;
    }
    // The line map belongs to the code just compiled, so with other code it would put source lines
    // before the wrong instructions. A mismatch only drops the source: the plain dump follows and
    // the exit status can still be 0.
    if (WITHSOURCE && !SAMECODE(OBJ, K::READOBJECT(SRC.OUT.OBJECT))) {
      CLI::REPORT(TOOL, NAME, "not compiled from " + SRC.NAME + " as it is now; dumped without it");
      WITHSOURCE = false;
    }
  }
  if (RECORDS && !SEEN) std::cout << K::NOLINES(OBJ);
  if (!std::cout) return OUTPUTFAILED();
  if (!OBJ.OK()) {
    // Records already printed leave the buffer before the problems go to standard error, which
    // keeps the order when both reach one terminal.
    std::cout.flush();
    std::cerr << K::DUMPPROBLEMS(OBJ, NAME);
    CLI::REPORT(TOOL, NAME, "not a valid object file (" + std::to_string(OBJ.PROBLEMS.size()) +
                                (OBJ.PROBLEMS.size() == 1 ? " problem)" : " problems)"));
    return CLI::EXITFAILED;
  }
  if (SUMMARY) std::cout << (RECORDS ? "\n" : "") << K::DUMPSUMMARY(OBJ);
  if (!RECORDS && !SUMMARY && !WITHSOURCE) K::DUMPPROGRAM(OBJ, NAME, std::cout);
  if (!RECORDS && !SUMMARY && WITHSOURCE) {
    // INTERLEAVE reads the dump as text, so it is built as a string here instead of being
    // streamed.
    std::string DUMP = K::DUMPPROGRAM(OBJ, ISOBJECTFILE(NAME) ? NAME : NAME + " (compiled in memory)");
    std::cout << KESTRIN::DUMP::INTERLEAVE(DUMP, SRC);
  }
  // Buffered text may fail only now, on a full disk for example, so the flush comes before success
  // is returned.
  if (!std::cout.flush()) return OUTPUTFAILED();
  return CLI::EXITOK;
}
