// kestrin-dump: shows what is in a Kestrin object file.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "objfile/OBJFILE.h"

namespace {

const char* USAGE =
    "Usage: kestrin-dump [--records] [--summary] FILE.obp\n"
    "       kestrin-dump --help\n"
    "\n"
    "Checks the object file FILE.obp record by record and prints its program:\n"
    "every routine with its number, name and start address, then one line per\n"
    "instruction with its address, bytes, mnemonic and operands.\n"
    "\n"
    "  --records  list the records with their decoded fields and checksums\n"
    "  --summary  one line per routine (number, name, start, code bytes, frame\n"
    "             size) and the total\n"
    "  --help     show this text\n"
    "\n"
    "With --records and --summary both views are printed, records first.\n"
    "A file that breaks the record format is not dumped: every violation is\n"
    "reported on standard error as FILE:LINE: text, and the exit status is 1\n"
    "(--records still lists the records, with the violations marked \"!\").\n"
    "Exit status 2: wrong arguments or an unreadable file.\n";

}  // namespace

int main(int ARGC, char** ARGV) {
  bool RECORDS = false, SUMMARY = false;
  std::vector<std::string> FILES;
  for (int I = 1; I < ARGC; I++) {
    std::string A = ARGV[I];
    if (A == "--help" || A == "-h") {
      std::cout << USAGE;
      return 0;
    } else if (A == "--records") {
      RECORDS = true;
    } else if (A == "--summary") {
      SUMMARY = true;
    } else if (A.size() > 1 && A[0] == '-') {
      std::cerr << "kestrin-dump: unknown option " << A << "\n" << USAGE;
      return 2;
    } else {
      FILES.push_back(A);
    }
  }
  if (FILES.size() != 1) {
    std::cerr << "kestrin-dump: " << (FILES.empty() ? "no object file given" : "one object file only")
              << "\n" << USAGE;
    return 2;
  }
  const std::string& NAME = FILES[0];
  std::ifstream IN(NAME, std::ios::binary);
  std::ostringstream TEXT;
  if (!IN || !(TEXT << IN.rdbuf()) || IN.bad()) {
    // an empty file reads nothing but is still a file to check
    std::ifstream PROBE(NAME, std::ios::binary);
    if (!PROBE || PROBE.peek() != std::char_traits<char>::eof()) {
      std::cerr << "kestrin-dump: cannot read " << NAME << "\n";
      return 2;
    }
    TEXT.str("");
  }
  namespace K = KESTRIN::OBJFILE;
  K::OBJECT OBJ = K::READOBJECT(TEXT.str());
  if (RECORDS) std::cout << K::DUMPRECORDS(OBJ);
  if (!OBJ.OK()) {
    std::cout.flush();
    std::cerr << K::DUMPPROBLEMS(OBJ, NAME);
    std::cerr << "kestrin-dump: " << NAME << " is not a valid object file ("
              << OBJ.PROBLEMS.size() << (OBJ.PROBLEMS.size() == 1 ? " problem" : " problems")
              << ")\n";
    return 1;
  }
  if (SUMMARY) std::cout << (RECORDS ? "\n" : "") << K::DUMPSUMMARY(OBJ);
  if (!RECORDS && !SUMMARY) std::cout << K::DUMPPROGRAM(OBJ, NAME);
  return 0;
}
