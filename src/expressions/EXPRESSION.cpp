#include "calls/CALLS.h"
#include "codegen/CODEGEN.h"
#include "declarations/DECLARATIONS.h"
#include "expressions/EXPRESSIONS.h"
#include "lexer/LEXER.h"
#include "objectcode/OBJECTCODE.h"
#include "source/SOURCE.h"
#include "symbols/SYMBOLS.h"

namespace KESTRIN {

void LOADOPERAND() {
  if (GATTR.TYPTR == nullptr) return;
  if (GATTR.TYPTR->FORM <= POWER)
    LOAD();
  else
    LOADADDRESS();
}

namespace {
bool ORDERING(OPERATORN LOP) { return LOP == LTOP || LOP == LEOP || LOP == GEOP || LOP == GTOP; }

// The checks of a relation on the left operand's type report only; the
// comparison is emitted all the same.
void RELATIONCHECKS(OPERATORN LOP, STP LSP) {
  switch (LSP->FORM) {
    case POINTER:
    case RECORDS:
      if (ORDERING(LOP)) ERROR(131);
      break;
    case POWER:
      if (LOP == LTOP || LOP == GTOP) ERROR(132);
      break;
    case ARRAYS:
      if (!ISSTRING(LSP) && ORDERING(LOP)) ERROR(131);
      break;
    default:
      break;
  }
}

void RELATION(OPERATORN LOP, ATTR& LATTR) {
  if (LOP == INOP) {
    if (GATTR.TYPTR->FORM == POWER) {
      if (COMPTYPES(LATTR.TYPTR, GATTR.TYPTR->STYPE))
        BYTEGEN(OPC::INN);
      else
        ERROR(129);
    } else {
      ERROR(130);
    }
    return;
  }
  if (!COMPTYPES(LATTR.TYPTR, GATTR.TYPTR)) {
    ERROR(129);
    return;
  }
  RELATIONCHECKS(LOP, LATTR.TYPTR);
  switch (LOP) {
    case LTOP: CONDGEN(OPC::LES, LATTR); break;
    case LEOP: CONDGEN(OPC::LEQ, LATTR); break;
    case EQOP: CONDGEN(OPC::EQU, LATTR); break;
    case GTOP: CONDGEN(OPC::LEQ, LATTR); BYTEGEN(OPC::NOT); break;
    case GEOP: CONDGEN(OPC::LES, LATTR); BYTEGEN(OPC::NOT); break;
    case NEOP: CONDGEN(OPC::EQU, LATTR); BYTEGEN(OPC::NOT); break;
    default: break;
  }
}

// relation simple expression, the left operand compiled: the comparison
// of the two gives a BOOLEAN value
[[gnu::noinline]] void RELATIONOPERAND(SETOFSYS FSYS) {
  LOADOPERAND();
  ATTR LATTR = GATTR;
  OPERATORN LOP = OP;
  INSYMBOL();
  SIMPLEEXPRESSION(FSYS);
  LOADOPERAND();
  if (LATTR.TYPTR && GATTR.TYPTR) RELATION(LOP, LATTR);
  GATTR.TYPTR = BOOLPTR;
  GATTR.KIND = EXPR;
}

// ( "+" | "-" ) term: a minus negates the term, which must be an integer
[[gnu::noinline]] void SIGNEDTERM(SETOFSYS FSYS) {
  bool NEGATED = OP == MINUS;
  INSYMBOL();
  TERM(FSYS + SETOFSYS{ADDOP});
  if (NEGATED) {
    LOAD();
    if (COMPTYPES(GATTR.TYPTR, INTPTR)) {
      BYTEGEN(OPC::NGI);
    } else {
      ERROR(134);
      GATTR.TYPTR = nullptr;
    }
  }
}

// The instructions of an adding or multiplying operator for INTEGER,
// BOOLEAN and set operands; 0 where the operator takes no such operands.
struct OPERATORCODES {
  int OPI, OPB, OPS;
};
OPERATORCODES CODESOF(OPERATORN LOP) {
  switch (LOP) {
    case PLUS: return {OPC::ADI, 0, OPC::UNI};
    case MINUS: return {OPC::SBI, 0, OPC::DIF};
    case OROP: return {0, OPC::IOR, 0};
    case MUL: return {OPC::MPI, 0, OPC::INT};
    case IDIV: return {OPC::DVI, 0, 0};
    case IMOD: return {OPC::MOD, 0, 0};
    case ANDOP: return {0, OPC::AND, 0};
    default: return {0, 0, 0};
  }
}

// { operator operand } for the operators of the symbol OPSY (adding
// operators and terms, or multiplying operators and factors), the first
// operand compiled. An operand without type leaves a result without type.
template <void (*OPERAND)(SETOFSYS)>
[[gnu::noinline]] void OPERATORS(SETOFSYS FSYS, SYMBOLN OPSY) {
  while (SY == OPSY) {
    LOAD();
    STP LSP = GATTR.TYPTR;
    OPERATORN LOP = OP;
    INSYMBOL();
    OPERAND(FSYS + SETOFSYS{OPSY});
    LOAD();
    if (LSP && GATTR.TYPTR) {
      OPERATORCODES CODES = CODESOF(LOP);
      OPCOMP(LSP, CODES.OPI, CODES.OPB, CODES.OPS);
    } else {
      GATTR.TYPTR = nullptr;
    }
    GATTR.KIND = EXPR;
  }
}
}  // namespace

// Most expressions, simple expressions and terms consist of a single
// operand; what follows one is compiled out of line.

// expression = simple expression [ relation simple expression ]
void EXPRESSION(SETOFSYS FSYS) {
  NESTING GUARD;
  SIMPLEEXPRESSION(FSYS + SETOFSYS{RELOP});
  if (SY == RELOP) RELATIONOPERAND(FSYS);
}

// simple expression = [ "+" | "-" ] term { adding operator term }
void SIMPLEEXPRESSION(SETOFSYS FSYS) {
  if (SY == ADDOP && (OP == PLUS || OP == MINUS))
    SIGNEDTERM(FSYS);
  else
    TERM(FSYS + SETOFSYS{ADDOP});
  if (SY == ADDOP) OPERATORS<TERM>(FSYS, ADDOP);
}

// term = factor { multiplying operator factor }
void TERM(SETOFSYS FSYS) {
  FACTOR(FSYS + SETOFSYS{MULOP});
  if (SY == MULOP) OPERATORS<FACTOR>(FSYS, MULOP);
}

// The instruction of an operator, chosen by the class of its operands
// (LSP is the type of the left one); the result keeps the type of the
// right operand.
void OPCOMP(STP LSP, int OPI, int OPB, int OPS) {
  int OPCODE = 0;
  if (COMPTYPES(LSP, INTPTR) && COMPTYPES(GATTR.TYPTR, INTPTR))
    OPCODE = OPI;
  else if (COMPTYPES(LSP, BOOLPTR) && COMPTYPES(GATTR.TYPTR, BOOLPTR))
    OPCODE = OPB;
  else if (LSP->FORM == POWER && COMPTYPES(LSP, GATTR.TYPTR))
    OPCODE = OPS;
  if (OPCODE != 0) {
    BYTEGEN(OPCODE);
  } else {
    ERROR(134);
    GATTR.TYPTR = nullptr;
  }
}

namespace {
// NOT factor
[[gnu::noinline]] void NOTFACTOR(SETOFSYS FSYS) {
  INSYMBOL();
  FACTOR(FSYS);
  LOAD();
  BYTEGEN(OPC::NOT);
  if (GATTR.TYPTR && !COMPTYPES(GATTR.TYPTR, BOOLPTR)) {
    ERROR(135);
    GATTR.TYPTR = nullptr;
  }
}

// no factor starts here: skip to one that does or to a follower
[[gnu::noinline]] void MISSINGFACTOR(SETOFSYS FSYS) {
  ERROR(58);
  SKIP(FSYS + FACBEGSYS);
  GATTR.TYPTR = nullptr;
}

// A factor that starts with an identifier: a variable, a constant or a
// function call.
void IDENTFACTOR(SETOFSYS FSYS) {
  CTP LCP;
  SEARCHID({KONST, VARS, FUNC}, LCP);
  INSYMBOL();
  if (LCP->KLASS == FUNC) {
    CALL(FSYS, LCP);
    GATTR.KIND = EXPR;
  } else if (LCP->KLASS == KONST) {
    GATTR.TYPTR = LCP->IDTYPE;
    GATTR.KIND = CST;
    GATTR.CVAL = LCP->VALUES;
  } else {
    SELECTOR(FSYS, LCP);
  }
}

// One factor, chosen by its first symbol; most start with an identifier.
void FACTORITEM(SETOFSYS FSYS) {
  if (SY == IDENT) {
    IDENTFACTOR(FSYS);
    return;
  }
  switch (SY) {
    case INTCONST:
      GATTR.TYPTR = INTPTR;
      GATTR.KIND = CST;
      GATTR.CVAL = VAL;
      INSYMBOL();
      break;
    case STRINGCONST:
      GATTR.TYPTR = LGTH == 1 ? CHARPTR : STRINGTYPE(LGTH);
      GATTR.KIND = CST;
      GATTR.CVAL = VAL;
      if (LGTH == 0) GATTR.CVAL.VALP = nullptr;
      INSYMBOL();
      break;
    case NOTSY:
      NOTFACTOR(FSYS);
      break;
    case LPARENT:
      INSYMBOL();
      EXPRESSION(FSYS + SETOFSYS{RPARENT});
      INTEST(RPARENT, 4);
      break;
    case LBRACK:
      SETEXPRESSION(FSYS);
      break;
    default:
      break;
  }
}
}  // namespace

// factor = constant | variable | function call | "(" expression ")"
//        | NOT factor | set constructor
void FACTOR(SETOFSYS FSYS) {
  NESTING GUARD;
  if (!IN(SY, FACBEGSYS)) MISSINGFACTOR(FSYS);
  while (IN(SY, FACBEGSYS)) {
    FACTORITEM(FSYS);
    TEST2(FSYS, 6, FACBEGSYS);
  }
}

// "[" [ member { "," member } ] "]": constant members are gathered into
// one image, computed ones pushed as singleton sets and joined
[[gnu::noinline]] void SETEXPRESSION(SETOFSYS FSYS) {
  INSYMBOL();
  INTSET CSTPART = 0;
  bool VARPART = false;
  STP LSP = NEWSTRUCTURE(POWER, SETSIZE);
  LSP->STYPE = nullptr;
  if (SY == RBRACK) {
    GATTR.TYPTR = LSP;
    GATTR.KIND = CST;
    INSYMBOL();
  } else {
    for (;;) {
      EXPRESSION(FSYS + SETOFSYS{RBRACK, COMMA});
      if (GATTR.TYPTR) {
        if (!ORDINAL(GATTR.TYPTR)) {
          ERROR(136);
          GATTR.TYPTR = nullptr;
        } else if (COMPTYPES(LSP->STYPE, GATTR.TYPTR)) {
          if (GATTR.KIND == CST) {
            int32_t M = GATTR.CVAL.IVAL;
            if (M < 0 || M > SETMAX)
              ERROR(302);
            else
              CSTPART |= INTSET{1} << M;
          } else {
            LOAD();
            BYTEGEN(OPC::SGS);
            if (VARPART)
              BYTEGEN(OPC::UNI);
            else
              VARPART = true;
          }
          LSP->STYPE = GATTR.TYPTR;
          GATTR.TYPTR = LSP;
        } else {
          ERROR(137);
        }
      }
      if (SY != COMMA) break;
      INSYMBOL();
    }
    INTEST(RBRACK, 12);
  }
  if (VARPART) {
    if (CSTPART != 0) {
      LDCS(CSTPART);
      BYTEGEN(OPC::UNI);
    }
    GATTR.KIND = EXPR;
  } else {
    CSP LVP = NEWCONSTANT();
    LVP->PVAL = CSTPART;
    GATTR.CVAL.VALP = LVP;
  }
}

}  // namespace KESTRIN
