#include "calls/CALLS.h"
#include "codegen/CODEGEN.h"
#include "declarations/DECLARATIONS.h"
#include "expressions/EXPRESSIONS.h"
#include "lexer/LEXER.h"
#include "objectcode/OBJECTCODE.h"
#include "source/SOURCE.h"

namespace KESTRIN {

namespace {
// "(" expression ")" around ORD, CHR and ODD
void FUNCTIONARGUMENT(SETOFSYS FSYS, void (*ROUTINE)()) {
  INTEST(LPARENT, 9);
  EXPRESSION(FSYS + SETOFSYS{RPARENT});
  LOAD();
  ROUTINE();
  INTEST(RPARENT, 4);
}

// "(" variable ")" around NEW and RELEASE
void PROCEDUREARGUMENT(SETOFSYS FSYS, void (*ROUTINE)(SETOFSYS)) {
  INTEST(LPARENT, 9);
  ROUTINE(FSYS);
  INTEST(RPARENT, 4);
}
}  // namespace

void CALL(SETOFSYS FSYS, CTP FCP) {
  if (FCP->PFDECKIND == DECLARED) {
    CALLNONSTANDARD(FSYS, FCP);
    return;
  }
  int LKEY = FCP->KEY;
  if (FCP->KLASS == PROC) {
    switch (LKEY) {
      case READKEY: case READLNKEY: READP(FSYS, LKEY); break;
      case WRITEKEY: case WRITELNKEY: WRITEP(FSYS, LKEY); break;
      case NEWKEY: PROCEDUREARGUMENT(FSYS, NEWP); break;
      case RELEASEKEY: PROCEDUREARGUMENT(FSYS, RELEASEP); break;
    }
  } else {
    switch (LKEY) {
      case ORDKEY: FUNCTIONARGUMENT(FSYS, ORDFUNC); break;
      case CHRKEY: FUNCTIONARGUMENT(FSYS, CHRFUNC); break;
      case ODDKEY: FUNCTIONARGUMENT(FSYS, ODDFUNC); break;
      case EOLNKEY: EOLNFUNC(); break;
      case EOFKEY: EOFFUNC(); break;
    }
  }
}

namespace {
// A structured value parameter whose actual is no variable is passed as a
// temporary of the calling frame; a string constant is copied into it.
void TEMPORARYACTUAL() {
  int SIZE = GATTR.TYPTR->SIZE;
  ADDTOLC(SIZE);
  if (LC > LCMAX) LCMAX = LC;
  if (GATTR.KIND == CST && ISSTRING(GATTR.TYPTR)) {
    LDAGEN(0, LC);
    LOADADDRESS();
    BYTEGEN(OPC::MOV);
    ADDRGEN(SIZE);
  }
  LDAGEN(0, LC);
}

// One actual parameter matched against the formal NXT; returns the bytes
// it adds to the call's parameter size.
int ACTUALPARAMETER(CTP NXT) {
  STP LSP = NXT->IDTYPE;
  int COUNTED = 0;
  if (NXT->VKIND == ACTUAL) {
    if (!STRUCTURED(LSP)) {
      LOAD();
      COUNTED = LSP->SIZE;
    } else {
      if (GATTR.KIND == VARBL)
        LOADADDRESS();
      else
        TEMPORARYACTUAL();
      COUNTED = 2;
    }
  } else if (GATTR.KIND == VARBL) {
    LOADADDRESS();
    COUNTED = 2;
  } else {
    ERROR(154);
  }
  if (!COMPTYPES(LSP, GATTR.TYPTR)) ERROR(142);
  return COUNTED;
}
}  // namespace

// MST or MSTF, the actual parameters, then CUP, CUPS or CXP
void CALLNONSTANDARD(SETOFSYS FSYS, CTP FCP) {
  ADDRRANGE LOCPAR = 0;
  CTP NXT = FCP->NEXT;
  PFCTTEST = false;
  if (!FCP->EXTERNL) {
    if (FCP->KLASS == PROC) {
      BYTEGEN(OPC::MST + (LEVEL - FCP->PFLEV));
    } else {
      BYTEGEN(OPC::MSTF + (LEVEL - FCP->PFLEV));
      BYTEGEN(FCP->IDTYPE ? FCP->IDTYPE->SIZE : 2);
    }
  }
  if (SY == LPARENT) {
    ADDRRANGE LLC = LC;
    do {
      INSYMBOL();
      EXPRESSION(FSYS + SETOFSYS{RPARENT, COMMA});
      if (GATTR.TYPTR && NXT && NXT->IDTYPE) LOCPAR = ADDRRANGE(LOCPAR + ACTUALPARAMETER(NXT));
      if (NXT) NXT = NXT->NEXT;
    } while (SY == COMMA);
    LC = LLC;
    INTEST(RPARENT, 4);
  }
  if (NXT) ERROR(126);
  if (FCP->EXTERNL) {
    BYTEGEN(LOCPAR);
    BYTEGEN(OPC::CXP);
    ADDRGEN(FCP->PFNAME);
  } else {
    GENCUP(LOCPAR, FCP->PFNAME);
  }
  if (FCP->IDTYPE && FCP->IDTYPE->SIZE == 1) BYTEGEN(OPC::FRB);
  PFCTTEST = true;
  GATTR.TYPTR = FCP->IDTYPE;
}

}  // namespace KESTRIN
