#include "codegen/CODEGEN.h"
#include "declarations/DECLARATIONS.h"
#include "expressions/EXPRESSIONS.h"
#include "lexer/LEXER.h"
#include "objectcode/OBJECTCODE.h"
#include "source/SOURCE.h"
#include "symbols/SYMBOLS.h"

namespace KESTRIN {

namespace {
// A variable that is accessed through its address: a VAR parameter's
// address is loaded from the frame, any other one is computed.
void INDIRECTDESIGNATOR(CTP FCP) {
  GATTR.ACCESS = INDRCT;
  GATTR.DPLMT = 0;
  if (FCP->VKIND == FORMAL) {
    BYTEGEN2(OPC::LOD2 + (LEVEL - FCP->VLEV), FCP->VADDR);
  } else {
    LDAGEN(LEVEL - FCP->VLEV, FCP->VADDR);
  }
}

// A function identifier as a designator: the function's result.
void RESULTDESIGNATOR(CTP FCP) {
  if (FCP->PFDECKIND == STANDARD) {
    ERROR(150);
  } else if (!FCP->INBLOCK) {
    // a function's result exists only inside the function's block
    ERROR(103);
    GATTR.TYPTR = nullptr;
  } else {
    GATTR.ACCESS = DRCT;
    GATTR.LEVEL = uint8_t(FCP->PFLEV + 1);
    GATTR.DPLMT = 0;
  }
}

// "[" expression { "," expression } "]": each index selects from the
// element the previous one selected
void INDEXSELECTOR(SETOFSYS FSYS) {
  do {
    STP LSP = GATTR.TYPTR;
    if (LSP && LSP->FORM != ARRAYS) {
      ERROR(138);
      LSP = nullptr;
    }
    LOADADDRESS();
    INSYMBOL();
    EXPRESSION(FSYS + SETOFSYS{COMMA, RBRACK});
    if (GATTR.KIND != CST) LOAD();
    if (GATTR.TYPTR && !ORDINAL(GATTR.TYPTR))
      ERROR(113);
    if (LSP == nullptr) continue;
    STP INX = LSP->INXTYPE;
    if (COMPTYPES(INX, GATTR.TYPTR) && INX != nullptr) {
      long LMIN, LMAX;
      GETBOUNDS(INX, LMIN, LMAX);
      if (GATTR.KIND == CST) {
        if (GATTR.CVAL.IVAL < LMIN || GATTR.CVAL.IVAL > LMAX) ERROR(302);
        GATTR.CVAL.IVAL = int32_t(GATTR.CVAL.IVAL - LMIN);
      } else {
        GENINC(-int64_t(LMIN));
      }
    } else if (!COMPTYPES(INX, GATTR.TYPTR)) {
      ERROR(139);
    }
    STP ELEMENT = LSP->STYPE;
    GATTR.TYPTR = ELEMENT;
    if (ELEMENT) {
      if (GATTR.KIND == CST) {
        GATTR.CVAL.IVAL = int32_t(int64_t(GATTR.CVAL.IVAL) * ELEMENT->SIZE);
        LDCIGEN(GATTR.CVAL.IVAL);
      } else if (ELEMENT->SIZE != 1) {
        LDCIGEN(ELEMENT->SIZE);
        BYTEGEN(OPC::MPI);
      }
    }
    BYTEGEN(OPC::ADI);
    GATTR.KIND = VARBL;
    GATTR.ACCESS = INDRCT;
    GATTR.DPLMT = 0;
  } while (SY == COMMA);
  INTEST(RBRACK, 12);
}

// "." field identifier: only the displacement changes
void FIELDSELECTOR() {
  if (GATTR.TYPTR && GATTR.TYPTR->FORM != RECORDS) {
    ERROR(140);
    GATTR.TYPTR = nullptr;
  }
  INSYMBOL();
  if (SY != IDENT) {
    ERROR(2);
    return;
  }
  if (GATTR.TYPTR) {
    CTP LCP;
    SEARCHSECTION(GATTR.TYPTR->FSTFLD, LCP);
    if (LCP == nullptr) {
      ERROR(152);
      GATTR.TYPTR = nullptr;
    } else {
      GATTR.TYPTR = LCP->IDTYPE;
      if (GATTR.ACCESS == INDRCT)
        GATTR.DPLMT = ADDRRANGE(GATTR.DPLMT + LCP->VADDR);
      else
        GATTR.DPLMT = ADDRRANGE(GATTR.DPLMT - LCP->VADDR);
    }
  }
  INSYMBOL();
}

// "^": the pointer's value is the address of its target
void POINTERSELECTOR() {
  if (GATTR.TYPTR) {
    if (GATTR.TYPTR->FORM == POINTER) {
      LOAD();
      GATTR.TYPTR = GATTR.TYPTR->STYPE;
      GATTR.KIND = VARBL;
      GATTR.ACCESS = INDRCT;
      GATTR.DPLMT = 0;
    } else {
      ERROR(141);
    }
  }
  INSYMBOL();
}
}  // namespace

// The start of a designator: a variable of at most 2 bytes below offset
// 256 that is no VAR parameter stays direct; every other one is made
// indirect at once by pushing its address.
void DESIGNATORSTART(CTP FCP) {
  STP LSP = FCP->IDTYPE;
  GATTR.TYPTR = LSP;
  GATTR.KIND = VARBL;
  if (FCP->KLASS != VARS) {
    RESULTDESIGNATOR(FCP);
    return;
  }
  if (LSP == nullptr) return;  // a variable without type gets no code
  if (FCP->VKIND == ACTUAL && FCP->VADDR < 256 && LSP->SIZE <= 2) {
    GATTR.ACCESS = DRCT;
    GATTR.LEVEL = FCP->VLEV;
    GATTR.DPLMT = FCP->VADDR;
  } else {
    INDIRECTDESIGNATOR(FCP);
  }
}

// the selectors of a designator, and the test of the symbol behind them
void SELECTORS(SETOFSYS FSYS) {
  TEST1(SELECTSYS + FSYS, 59);
  while (IN(SY, SELECTSYS)) {
    if (SY == LBRACK)
      INDEXSELECTOR(FSYS);
    else if (SY == PERIOD)
      FIELDSELECTOR();
    else
      POINTERSELECTOR();
    TEST1(FSYS + SELECTSYS, 6);
  }
}

void VARIABLE(SETOFSYS FSYS) {
  CTP LCP = UVARPTR;
  if (SY == IDENT) {
    SEARCHID({VARS}, LCP);
    INSYMBOL();
  } else {
    ERROR(2);
  }
  SELECTOR(FSYS, LCP);
}

}  // namespace KESTRIN
