#include "declarations/DECLARATIONS.h"
#include "lexer/LEXER.h"
#include "source/SOURCE.h"

namespace KESTRIN {

void SKIP(SETOFSYS FSYS) {
  while (!IN(SY, FSYS)) INSYMBOL();
}

// the symbol is missing: report it and skip to one of FSYS or S2
void TESTFAILED(SETOFSYS FSYS, int N, SETOFSYS S2) {
  ERROR(N);
  SKIP(FSYS + S2);
}

void INTEST(SYMBOLN SYM, int N) {
  if (SY == SYM)
    INSYMBOL();
  else
    ERROR(N);
}

}  // namespace KESTRIN
