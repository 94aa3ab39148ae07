#include "declarations/DECLARATIONS.h"
#include "lexer/LEXER.h"
#include "source/SOURCE.h"

namespace KESTRIN {

void SKIP(SETOFSYS FSYS) {
  while (!IN(SY, FSYS)) INSYMBOL();
}

void TEST1(SETOFSYS FSYS, int N) {
  if (!IN(SY, FSYS)) {
    ERROR(N);
    SKIP(FSYS);
  }
}

void TEST2(SETOFSYS FSYS, int N, SETOFSYS S2) {
  if (!IN(SY, FSYS)) {
    ERROR(N);
    SKIP(FSYS + S2);
  }
}

void INTEST(SYMBOLN SYM, int N) {
  if (SY == SYM)
    INSYMBOL();
  else
    ERROR(N);
}

}  // namespace KESTRIN
