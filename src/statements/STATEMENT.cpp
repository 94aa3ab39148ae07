#include "calls/CALLS.h"
#include "codegen/CODEGEN.h"
#include "declarations/DECLARATIONS.h"
#include "expressions/EXPRESSIONS.h"
#include "lexer/LEXER.h"
#include "objectcode/OBJECTCODE.h"
#include "source/SOURCE.h"
#include "sourcemap/SOURCEMAP.h"
#include "statements/STATEMENTS.h"
#include "symbols/SYMBOLS.h"

namespace KESTRIN {

void STATEMENTRUN(SETOFSYS FSYS) {
  do STATEMENT(FSYS);
  while (IN(SY, STATBEGSYS));
}

// statement = [ assignment | call | compound | IF | CASE | WHILE | REPEAT | FOR ]
void STATEMENT(SETOFSYS FSYS) {
  NESTING GUARD;
  if (!IN(SY, FSYS) && SY != IDENT) {
    ERROR(6);
    SKIP(FSYS);
  }
  if (SY != IDENT && !IN(SY, STATBEGSYS)) return;
  STATEMENTSTART();
  PFCTTEST = false;
  SYMBOLN LSY = SY;
  if (LSY == IDENT) {
    CTP LCP;
    SEARCHID({VARS, PROC, FUNC}, LCP);
    INSYMBOL();
    if (LCP->KLASS == PROC)
      CALL(FSYS, LCP);
    else
      ASSIGNMENT(LCP, FSYS);
  } else {
    INSYMBOL();
    switch (LSY) {
      case BEGINSY: COMPOUNDSTATEMENT(FSYS); break;
      case IFSY: IFSTATEMENT(FSYS); break;
      case CASESY: CASESTATEMENT(FSYS); break;
      case WHILESY: WHILESTATEMENT(FSYS); break;
      case REPEATSY: REPEATSTATEMENT(FSYS); break;
      default: FORSTATEMENT(FSYS); break;
    }
  }
  if (SY != SEMICOLON && SY != ENDSY && SY != ELSESY && SY != UNTILSY) {
    ERROR(6);
    SKIP(FSYS);
  }
}

// variable ":=" expression: the target's address, if it needs one, is
// pushed before the value
void ASSIGNMENT(CTP FCP, SETOFSYS FSYS) {
  SELECTOR(FSYS + SETOFSYS{BECOMES}, FCP);
  if (SY != BECOMES) {
    ERROR(51);
    return;
  }
  if (GATTR.TYPTR && (GATTR.ACCESS != DRCT || GATTR.TYPTR->FORM >= ARRAYS)) LOADADDRESS();
  ATTR LATTR = GATTR;
  INSYMBOL();
  EXPRESSION(FSYS);
  LOADOPERAND();
  if (LATTR.TYPTR == nullptr || GATTR.TYPTR == nullptr) return;
  if (!COMPTYPES(LATTR.TYPTR, GATTR.TYPTR)) {
    ERROR(129);
  } else if (LATTR.TYPTR->FORM >= ARRAYS) {
    BYTEGEN(OPC::MOV);
    ADDRGEN(LATTR.TYPTR->SIZE);
  } else {
    STORE(LATTR);
  }
}

// statement { ";" statement }, up to the symbol after the last one
void STATEMENTSEQUENCE(SETOFSYS FSYS) {
  for (;;) {
    STATEMENTRUN(FSYS + SETOFSYS{SEMICOLON});
    if (SY != SEMICOLON) break;
    INSYMBOL();
  }
}

// BEGIN statement { ";" statement } END
void COMPOUNDSTATEMENT(SETOFSYS FSYS) {
  STATEMENTSEQUENCE(FSYS + SETOFSYS{ENDSY});
  INTEST(ENDSY, 13);
}

// IF c THEN s1 [ ELSE s2 ]: c, FJP L1, s1, [ UJP L2, ] L1: [ s2, L2: ]
void IFSTATEMENT(SETOFSYS FSYS) {
  EXPRESSION(FSYS + SETOFSYS{THENSY});
  int ICIX1 = GENFJP(0);
  INTEST(THENSY, 52);
  STATEMENT(FSYS + SETOFSYS{ELSESY});
  if (SY == ELSESY) {
    int ICIX2 = GENUJPENT(OPC::UJP, 0);
    PLANTADDR(ICIX1, NEXTADDR());
    INSYMBOL();
    STATEMENT(FSYS);
    PLANTADDR(ICIX2, NEXTADDR());
  } else {
    PLANTADDR(ICIX1, NEXTADDR());
  }
}

// WHILE c DO s: L1: c, FJP L2, s, UJP L1, L2:
void WHILESTATEMENT(SETOFSYS FSYS) {
  int LADDR = NEXTADDR();
  EXPRESSION(FSYS + SETOFSYS{DOSY});
  int LCIX = GENFJP(0);
  INTEST(DOSY, 54);
  STATEMENT(FSYS);
  GENUJPENT(OPC::UJP, LADDR);
  PLANTADDR(LCIX, NEXTADDR());
}

// REPEAT s { ";" s } UNTIL c: L: s ..., c, FJP L
void REPEATSTATEMENT(SETOFSYS FSYS) {
  int LADDR = NEXTADDR();
  STATEMENTSEQUENCE(FSYS + SETOFSYS{UNTILSY});
  if (SY == UNTILSY) {
    INSYMBOL();
    EXPRESSION(FSYS);
    GENFJP(LADDR);
  } else {
    ERROR(53);
  }
}

namespace {
// A bound of a FOR loop; true when it was accepted and loaded.
bool FORBOUND(const ATTR& LATTR) {
  if (GATTR.TYPTR == nullptr) return false;
  if (!ORDINAL(GATTR.TYPTR)) {
    ERROR(144);
    return false;
  }
  if (!COMPTYPES(LATTR.TYPTR, GATTR.TYPTR)) {
    ERROR(145);
    return false;
  }
  LOAD();
  return true;
}
}  // namespace

// FOR v := e1 (TO | DOWNTO) e2 DO s: LDA v, e1, e2, flag, L0: UJP L2,
// L1: s, L2: FOR L1. The loop's control data stays on the stack. Without
// an accepted limit neither the UJP nor the FOR is emitted.
void FORSTATEMENT(SETOFSYS FSYS) {
  ATTR LATTR{};
  LATTR.TYPTR = nullptr;
  if (SY == IDENT) {
    CTP LCP;
    SEARCHID({VARS}, LCP);
    LATTR.TYPTR = LCP->IDTYPE;
    LATTR.KIND = VARBL;
    if (LCP->VKIND == ACTUAL) {
      LDAGEN(LEVEL - LCP->VLEV, LCP->VADDR);
    } else {
      ERROR(155);
      LATTR.TYPTR = nullptr;
    }
    if (LATTR.TYPTR && !ORDINAL(LATTR.TYPTR)) {
      ERROR(143);
      LATTR.TYPTR = nullptr;
    }
    INSYMBOL();
  } else {
    ERROR(2);
    SKIP(FSYS + SETOFSYS{BECOMES, DOSY, TOSY, DOWNTOSY});
  }
  if (SY == BECOMES) {
    INSYMBOL();
    EXPRESSION(FSYS + SETOFSYS{DOSY, TOSY, DOWNTOSY});
    FORBOUND(LATTR);
  } else {
    ERROR(51);
    SKIP(FSYS + SETOFSYS{DOSY, TOSY, DOWNTOSY});
  }
  int LOOPJUMP = -1, BODYADDR = 0;
  if (SY == TOSY || SY == DOWNTOSY) {
    SYMBOLN LSY = SY;
    INSYMBOL();
    EXPRESSION(FSYS + SETOFSYS{DOSY});
    if (FORBOUND(LATTR)) {
      int SIZE = LATTR.TYPTR ? LATTR.TYPTR->SIZE : INTSIZE;
      BYTEGEN(OPC::LDCI0 + FORFLAG(SIZE, LSY == DOWNTOSY));
      LOOPJUMP = GENUJPENT(OPC::UJP, 0);
      BODYADDR = NEXTADDR();
    }
  } else {
    ERROR(55);
    SKIP(FSYS + SETOFSYS{DOSY});
  }
  INTEST(DOSY, 54);
  STATEMENT(FSYS);
  if (LOOPJUMP >= 0) {
    PLANTADDR(LOOPJUMP, NEXTADDR());
    GENUJPENT(OPC::FOR, BODYADDR);
  }
}

}  // namespace KESTRIN
