// Compiling a document in memory and reading back what the compiler found.
#include "ANALYSIS.h"

#include "LISTING.h"
#include "MEANINGS.h"
#include "driver/DRIVER.h"

namespace KESTRIN::LSP {

ANALYSIS ANALYSE(const std::string& NAME, std::string_view TEXT) {
  COMPILEOUTPUT OUT = COMPILETEXT(NAME, TEXT);
  ANALYSIS A;
  std::string SOURCE(TEXT);
  bool STALE = false;
  for (const ERRORS::PLACE& P : ERRORS::LOCATE(ERRORS::READLISTING(OUT.LISTING), ERRORS::PIECES(SOURCE), STALE)) {
    const char* M = ERRORS::MEANING(P.NMR);
    A.PROBLEMS.push_back({P.LINE, P.COLUMN, P.COLUMN + 1, P.NMR, M ? M : "error"});
  }
  return A;
}

}  // namespace KESTRIN::LSP
