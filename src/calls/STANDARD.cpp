/*
 * Generates code for the standard procedures and functions, for the most part by loading operands
 * and then emitting a CSP. The procedures parse their arguments themselves from SY on, though NEWP
 * and RELEASEP leave the parentheses to their caller. The functions parse nothing and leave their
 * result's type in GATTR.
 */
#include "calls/CALLS.h"
#include "codegen/CODEGEN.h"
#include "declarations/DECLARATIONS.h"
#include "expressions/EXPRESSIONS.h"
#include "lexer/LEXER.h"
#include "source/SOURCE.h"

namespace KESTRIN {

// READ [ "(" variable { "," variable } ")" ]: one CSP per variable,
// READLN ends with CSP 4
void READP(SETOFSYS FSYS, int LKEY) {
  if (SY == LPARENT) {
    INSYMBOL();
    // Without an identifier the loop is skipped, and INTEST meets the symbol where it expects the
    // ")".
    if (SY == IDENT) {
      for (;;) {
        VARIABLE(FSYS + SETOFSYS{RPARENT, COMMA});
        LOADADDRESS();
        STP LSP = GATTR.TYPTR;
        if (LSP) {
          if (ORDINAL(LSP)) {
            if (COMPTYPES(INTPTR, LSP))
              CSPGEN(SPREADINT);
            else if (COMPTYPES(CHARPTR, LSP))
              CSPGEN(SPREADCHAR);
            else
              ERROR(399);
          } else {
            ERROR(116);
          }
        }
        if (SY != COMMA) break;
        INSYMBOL();
      }
    }
    INTEST(RPARENT, 4);
  }
  if (LKEY == READLNKEY) CSPGEN(SPREADLN);
}

namespace {
// one WRITE argument: value [ ":" width ]
void WRITEARGUMENT(SETOFSYS FSYS) {
  EXPRESSION(FSYS + SETOFSYS{RPARENT, COMMA, COLON});
  // Kept aside because parsing a width overwrites GATTR.
  STP LSP = GATTR.TYPTR;
  if (LSP) {
    if (ORDINAL(LSP))
      LOAD();
    else
      LOADADDRESS();
  }
  bool DEFAULT = true;
  if (SY == COLON) {
    INSYMBOL();
    EXPRESSION(FSYS + SETOFSYS{RPARENT, COMMA});
    if (GATTR.TYPTR && GATTR.TYPTR != INTPTR) ERROR(116);
    LOAD();
    DEFAULT = false;
  }
  // Returning only after the width is parsed means its symbols have been consumed.
  if (LSP == nullptr) return;  // a value without type is not written
  if (LSP == INTPTR) {
    if (DEFAULT) LDCIGEN(6);
    CSPGEN(SPWRITEINT);
  } else if (LSP == CHARPTR) {
    if (DEFAULT) LDCIGEN(1);
    CSPGEN(SPWRITECHAR);
  } else if (LSP->FORM == SCALAR) {
    ERROR(399);
  } else if (ISSTRING(LSP)) {
    int LEN = LSP->SIZE;
    // The width goes before the length: 'HELLO' alone loads 5 and 5, 'HELLO':8 loads 8 and 5.
    if (DEFAULT) LDCIGEN(LEN);
    LDCIGEN(LEN);
    CSPGEN(SPWRITESTR);
  } else {
    ERROR(116);
  }
}
}  // namespace

// WRITE [ "(" argument { "," argument } ")" ], WRITELN ends with CSP 6
void WRITEP(SETOFSYS FSYS, int LKEY) {
  int LLKEY = LKEY;
  if (SY == LPARENT) {
    INSYMBOL();
    if (IN(SY, FACBEGSYS)) {
      for (;;) {
        WRITEARGUMENT(FSYS);
        if (SY != COMMA) break;
        INSYMBOL();
      }
    }
    INTEST(RPARENT, 4);
  }
  if (LLKEY == WRITELNKEY) CSPGEN(SPWRITELN);
}

// NEW(p): the pointer's address and the size of its target
void NEWP(SETOFSYS FSYS) {
  VARIABLE(FSYS + SETOFSYS{RPARENT});
  LOADADDRESS();
  // Stays 0 when the variable has no type, is no pointer, or points to an unknown type; the CSP is
  // generated all the same.
  int LSIZE = 0;
  STP LSP = GATTR.TYPTR;
  if (LSP) {
    if (LSP->FORM == POINTER) {
      if (LSP->STYPE) LSIZE = LSP->STYPE->SIZE;
    } else {
      ERROR(116);
    }
  }
  LDCIGEN(LSIZE);
  CSPGEN(SPNEW);
}

// RELEASE(p): the pointer's value
void RELEASEP(SETOFSYS FSYS) {
  VARIABLE(FSYS + SETOFSYS{RPARENT});
  STP LSP = GATTR.TYPTR;
  if (LSP == nullptr) return;
  if (LSP->FORM == POINTER) {
    LOAD();
    CSPGEN(SPRELEASE);
  } else {
    ERROR(125);
  }
}

// ORD and CHR only change the operand's type
void ORDFUNC() {
  // Relies on the order of the FORM values: POWER and those after it are refused.
  if (GATTR.TYPTR && GATTR.TYPTR->FORM >= POWER) ERROR(125);
  GATTR.TYPTR = INTPTR;
}

void CHRFUNC() {
  if (GATTR.TYPTR && GATTR.TYPTR != INTPTR) ERROR(125);
  GATTR.TYPTR = CHARPTR;
}

void ODDFUNC() {
  if (GATTR.TYPTR && GATTR.TYPTR != INTPTR) ERROR(125);
  // Unlike ORD and CHR this needs code at run time, so the operand must have been loaded before
  // the call, as FUNCTIONARGUMENT does.
  CSPGEN(SPODD);
  GATTR.TYPTR = BOOLPTR;
}

void EOFFUNC() {
  CSPGEN(SPEOF);
  GATTR.TYPTR = BOOLPTR;
}

void EOLNFUNC() {
  CSPGEN(SPEOLN);
  GATTR.TYPTR = BOOLPTR;
}

}  // namespace KESTRIN
