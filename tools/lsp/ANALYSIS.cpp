// Compiling a document in memory and reading back what the compiler found.
#include "ANALYSIS.h"

#include <cstdlib>

#include "LISTING.h"
#include "driver/DRIVER.h"

namespace KESTRIN::LSP {

namespace {

// The nesting guard stops the run before any listing is made; there is only
// its report "kestrin: NAME: line N: the program is nested more than M
// levels deep; ...", N counted in the compiler's lines (a long line is
// several), which is placed back in the source.
ERRORS::DIAGNOSTIC TOODEEPPROBLEM(const std::string& REPORT, const std::string& SOURCE) {
  ERRORS::DIAGNOSTIC D;
  D.LINE = D.COL = D.ENDCOL = 1;
  D.TEXT = "the program is nested too deeply";
  std::size_t AT = REPORT.rfind(": line ");
  if (AT == std::string::npos) return D;
  long N = std::atol(REPORT.c_str() + AT + 7);
  std::vector<ERRORS::PIECE> P = ERRORS::PIECES(SOURCE);
  if (N >= 1 && N <= (long)P.size()) {
    D.LINE = P[N - 1].FILELINE;
    D.COL = D.ENDCOL = P[N - 1].STARTCOL;
  }
  std::size_t WORDS = REPORT.find(": ", AT + 7);
  if (WORDS != std::string::npos) D.TEXT = REPORT.substr(WORDS + 2, REPORT.find_first_of(";\n", WORDS + 2) - WORDS - 2);
  return D;
}

}  // namespace

ANALYSIS ANALYSE(const std::string& NAME, std::string_view TEXT) {
  ANALYSIS A;
  COMPILEOUTPUT OUT = COMPILETEXT(NAME, TEXT, &A.MAP);
  const std::string SOURCE(TEXT);
  ERRORS::DIAGNOSTICS DS = ERRORS::DIAGNOSE(OUT.LISTING, SOURCE);
  A.PROBLEMS = std::move(DS.LIST);
  A.LOWERCASE = DS.LOWERCASE;
  if (OUT.STATUS == EXITTOODEEP) A.PROBLEMS.push_back(TOODEEPPROBLEM(OUT.ERRTEXT, SOURCE));
  return A;
}

}  // namespace KESTRIN::LSP
