// kestrin-dump: shows what is in a Kestrin object file.
#include <iostream>
#include <string>

#include "cli/COMMANDLINE.h"
#include "objfile/OBJFILE.h"

namespace {

namespace CLI = KESTRIN::CLI;

const CLI::TOOL TOOL = {
    "kestrin-dump",
    "Usage: kestrin-dump [--records] [--summary] FILE.obp\n"
    "\n"
    "Checks the object file FILE.obp record by record and prints its program:\n"
    "every routine with its number, name and start address, then one line per\n"
    "instruction with its address, bytes, mnemonic and operands.\n"
    "\n"
    "  --records   list the records with their decoded fields and checksums\n"
    "  --summary   one line per routine (number, name, start, code bytes, frame\n"
    "              size) and the total\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n"
    "\n"
    "With --records and --summary both views are printed, records first.\n"
    "A file that breaks the record format is not dumped: every violation is\n"
    "reported on standard error as FILE:LINE: text, and the exit status is 1\n"
    "(--records still lists the records, with the violations marked \"!\").\n"
    "Exit status 1 also for a file that cannot be read; 2 for a wrong command\n"
    "line.\n"};

}  // namespace

int main(int ARGC, char** ARGV) {
  CLI::COMMAND CMD = CLI::PARSE(TOOL, ARGC, ARGV, {{"records", 0, false}, {"summary", 0, false}}, 1, 1);
  if (CMD.EXIT >= 0) return CMD.EXIT;
  const bool RECORDS = CMD.HAS("records"), SUMMARY = CMD.HAS("summary");
  const std::string& NAME = CMD.OPERANDS[0];
  std::string TEXT, REASON;
  if (!CLI::READFILE(NAME, TEXT, REASON)) {
    CLI::REPORT(TOOL, NAME, REASON);
    return CLI::EXITFAILED;
  }
  namespace K = KESTRIN::OBJFILE;
  K::OBJECT OBJ = K::READOBJECT(TEXT);
  if (RECORDS) std::cout << K::DUMPRECORDS(OBJ);
  if (!OBJ.OK()) {
    std::cout.flush();
    std::cerr << K::DUMPPROBLEMS(OBJ, NAME);
    CLI::REPORT(TOOL, NAME, "not a valid object file (" + std::to_string(OBJ.PROBLEMS.size()) +
                                (OBJ.PROBLEMS.size() == 1 ? " problem)" : " problems)"));
    return CLI::EXITFAILED;
  }
  if (SUMMARY) std::cout << (RECORDS ? "\n" : "") << K::DUMPSUMMARY(OBJ);
  if (!RECORDS && !SUMMARY) std::cout << K::DUMPPROGRAM(OBJ, NAME);
  return CLI::EXITOK;
}
