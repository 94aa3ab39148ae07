// kestrin-errors: the errors of a compilation, one line each, in the form
// editors and build tools read: FILE:LINE:COLUMN: error N: meaning.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "LISTING.h"

namespace {

const char* USAGE =
    "Usage: kestrin-errors FILE\n"
    "       kestrin-errors --help\n"
    "\n"
    "Reads the listing BASE.err that the compiler wrote for the source FILE\n"
    "and prints each error as FILE:LINE:COLUMN: error N: meaning, with line\n"
    "and column counted in FILE itself. BASE is FILE up to the first \".\" of\n"
    "its last path component.\n"
    "\n"
    "Exit status: 0 when the listing reports no errors, 1 when it does,\n"
    "2 for wrong arguments or a listing that cannot be read.\n";

bool READFILE(const std::string& NAME, std::string& TEXT) {
  std::ifstream IN(NAME, std::ios::binary);
  if (!IN) return false;
  std::ostringstream S;
  S << IN.rdbuf();
  TEXT = S.str();
  return !IN.bad();
}

}  // namespace

int main(int ARGC, char** ARGV) {
  namespace K = KESTRIN::ERRORS;
  if (ARGC == 2 && (std::string(ARGV[1]) == "--help" || std::string(ARGV[1]) == "-h")) {
    std::cout << USAGE;
    return 0;
  }
  if (ARGC != 2) {
    std::cerr << "kestrin-errors: one source file expected\n" << USAGE;
    return 2;
  }
  const std::string FILE = ARGV[1];
  const std::string ERRNAME = K::BASENAME(FILE) + ".err";
  std::string LISTTEXT, SOURCE;
  if (!READFILE(ERRNAME, LISTTEXT)) {
    std::cerr << "kestrin-errors: cannot read " << ERRNAME << "\n";
    return 2;
  }
  K::LISTING L = K::READLISTING(LISTTEXT);
  if (!L.PROBLEM.empty()) {
    std::cerr << "kestrin-errors: " << ERRNAME << " is not a listing: " << L.PROBLEM << "\n";
    return 2;
  }
  bool HAVESOURCE = READFILE(FILE, SOURCE);
  if (!HAVESOURCE)
    std::cerr << "kestrin-errors: cannot read " << FILE << "; lines and columns as listed\n";
  bool STALE = false;
  for (const K::PLACE& P : K::LOCATE(L, K::PIECES(HAVESOURCE ? SOURCE : ""), STALE))
    std::cout << K::FORMAT(FILE, P) << "\n";
  if (STALE && HAVESOURCE)
    std::cerr << "kestrin-errors: " << FILE << " differs from the lines in " << ERRNAME
              << "; compile it again for exact positions\n";
  if (L.ERRORS && L.REPORTS.empty())
    std::cout << FILE << ": error: the compilation did not complete: the source ended"
              << " before the program's final \".\"\n";
  return L.ERRORS ? 1 : 0;
}
