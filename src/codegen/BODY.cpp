#include "codegen/CODEGEN.h"
#include "declarations/DECLARATIONS.h"
#include "lexer/LEXER.h"
#include "objectcode/OBJECTCODE.h"
#include "source/SOURCE.h"
#include "sourcemap/SOURCEMAP.h"
#include "statements/STATEMENTS.h"

namespace KESTRIN {

namespace {
// Each structured value parameter is copied on entry from the variable the
// caller passed by address into its copy area. LLC1 walks the parameter
// slots: 2 bytes for addresses and 1-byte values, the size for the others.
void COPYPARAMETERS(CTP FPROCP) {
  int LLC1 = LCAFTERMARKSTACK;
  for (CTP LCP = FPROCP->NEXT; LCP != nullptr; LCP = LCP->NEXT) {
    STP LSP = LCP->IDTYPE;
    if (LCP->KLASS != VARS || LSP == nullptr) continue;
    if (LCP->VKIND == FORMAL) {
      LLC1 += 2;
    } else if (STRUCTURED(LSP)) {
      LLC1 += 2;
      LDAGEN(0, LCP->VADDR);
      BYTEGEN(OPC::LOD2);
      BYTEGEN(LLC1);
      BYTEGEN(OPC::MOV);
      ADDRGEN(LSP->SIZE);
    } else {
      LLC1 += LSP->SIZE == 1 ? 2 : LSP->SIZE;
    }
  }
}
}  // namespace

// header "P4", ENT with the frame size planted at the end, parameter
// copies, statement { ";" statement } END, RET
void BODY(SETOFSYS FSYS, CTP FPROCP) {
  int ENTNAME = FPROCP->PFNAME;
  // The header's number field and the call instructions hold one byte.
  if (ENTNAME > 255 && !ROUTINELIMITREPORTED) {
    ROUTINELIMITREPORTED = true;
    ERROR(252);
  }
  WRITEHEADER(ENTNAME, FPROCP->NAME);
  BODYSTART(FPROCP);
  int FRAMESIZE = GENUJPENT(OPC::ENT, 0);
  COPYPARAMETERS(FPROCP);
  LCMAX = LC;
  STATEMENTSEQUENCE(FSYS + SETOFSYS{ENDSY});
  BODYEND(FPROCP);
  INTEST(ENDSY, 13);
  BYTEGEN(OPC::RET);
  if (FRAMELIMIT == PASTLIMIT) {
    FRAMELIMIT = LIMITREPORTED;
    ERROR(254);
  }
  PLANTADDR(FRAMESIZE, LCMAX - LCAFTERMARKSTACK);
}

}  // namespace KESTRIN
