// Compiling a document in memory and reading back what the compiler found.
#include "ANALYSIS.h"

#include <algorithm>
#include <cstdlib>

#include "driver/DRIVER.h"

namespace KESTRIN::LSP {

ANALYSIS ANALYSE(const std::string& NAME, std::string_view TEXT) {
  ANALYSIS A;
  COMPILEOUTPUT OUT = COMPILETEXT(NAME, TEXT, &A.MAP);
  A.PROBLEMS = ERRORS::DIAGNOSE(OUT.LISTING, std::string(TEXT)).LIST;
  if (OUT.STATUS == EXITTOODEEP) {
    // The nesting guard stopped the run: there is no listing, only the
    // report "kestrin: NAME: line N: the program is nested ...".
    ERRORS::DIAGNOSTIC D;
    std::size_t AT = OUT.ERRTEXT.rfind(": line ");
    D.LINE = AT == std::string::npos ? 1 : std::max(1l, std::atol(OUT.ERRTEXT.c_str() + AT + 7));
    D.COL = D.ENDCOL = 1;
    std::size_t WORDS = OUT.ERRTEXT.find(": ", AT == std::string::npos ? 0 : AT + 7);
    D.TEXT = WORDS == std::string::npos ? "the program is nested too deeply" : OUT.ERRTEXT.substr(WORDS + 2);
    while (!D.TEXT.empty() && D.TEXT.back() == '\n') D.TEXT.pop_back();
    A.PROBLEMS.push_back(D);
  }
  return A;
}

}  // namespace KESTRIN::LSP
