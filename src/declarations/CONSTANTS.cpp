#include "declarations/DECLARATIONS.h"
#include "lexer/LEXER.h"
#include "source/SOURCE.h"
#include "symbols/SYMBOLS.h"

namespace KESTRIN {

// A string constant of any length other than 1 gets a type of its own: an
// array of CHAR without index type. The empty string's type has size 0.
STP STRINGTYPE(int32_t LENGTH) {
  STP LSP = NEWSTRUCTURE(ARRAYS, LENGTH);
  LSP->STYPE = CHARPTR;
  LSP->INXTYPE = nullptr;
  return LSP;
}

// constant = [ "+" | "-" ] ( unsigned integer | constant identifier ) | string
void CONSTANT(SETOFSYS FSYS, STP& FSP, VALU& FVALU) {
  STP LSP = nullptr;
  FVALU.IVAL = 0;
  TEST2(CONSTBEGSYS, 50, FSYS);
  if (IN(SY, CONSTBEGSYS)) {
    if (SY == STRINGCONST) {
      LSP = LGTH == 1 ? CHARPTR : STRINGTYPE(LGTH);
      FVALU = VAL;
      if (LGTH == 0) FVALU.VALP = nullptr;  // the empty string has no chunks
      INSYMBOL();
    } else {
      int SIGN = 0;
      if (SY == ADDOP && (OP == PLUS || OP == MINUS)) {
        SIGN = OP == PLUS ? 1 : -1;
        INSYMBOL();
      }
      if (SY == IDENT) {
        CTP LCP;
        SEARCHID({KONST}, LCP);
        LSP = LCP->IDTYPE;
        FVALU = LCP->VALUES;
        if (SIGN != 0) {
          if (LSP == INTPTR) {
            if (SIGN < 0) FVALU.IVAL = NEG32(FVALU.IVAL);
          } else {
            ERROR(105);
          }
        }
        INSYMBOL();
      } else if (SY == INTCONST) {
        LSP = INTPTR;
        FVALU.IVAL = SIGN < 0 ? NEG32(VAL.IVAL) : VAL.IVAL;
        INSYMBOL();
      } else {
        ERROR(106);
        SKIP(FSYS);
      }
    }
    TEST1(FSYS, 6);
  }
  FSP = LSP;
}

// Compatibility is structural through subranges, pointers, sets and arrays
// and by identity otherwise. The walk is a chain of pairs, each determined
// by the one before; a chain that comes back to a pair it has met (pointer
// types that lead back to themselves) counts as compatible. Such a return
// is noticed by comparing each pair with one remembered at every power of
// two steps, which needs no storage.
bool COMPTYPESWALK(STP FSP1, STP FSP2) {
  STP MARK1 = nullptr, MARK2 = nullptr;
  unsigned long STEPS = 0, NEXTMARK = 1;
  for (;;) {
    if (FSP1 == FSP2 || FSP1 == nullptr || FSP2 == nullptr) return true;
    if (FSP1 == MARK1 && FSP2 == MARK2) return true;
    if (++STEPS == NEXTMARK) {
      MARK1 = FSP1;
      MARK2 = FSP2;
      NEXTMARK *= 2;
    }
    if (FSP1->FORM == FSP2->FORM) {
      switch (FSP1->FORM) {
        case SCALAR:
        case RECORDS:
          return false;
        case ARRAYS:
          if (FSP1->SIZE != FSP2->SIZE) return false;
          [[fallthrough]];
        case SUBRANGE:
        case POINTER:
        case POWER:
          FSP1 = FSP1->STYPE;
          FSP2 = FSP2->STYPE;
      }
    } else if (FSP1->FORM == SUBRANGE) {
      FSP1 = FSP1->STYPE;
    } else if (FSP2->FORM == SUBRANGE) {
      FSP2 = FSP2->STYPE;
    } else {
      return false;
    }
  }
}

bool ISSTRING(STP FSP) {
  return FSP != nullptr && FSP->FORM == ARRAYS && COMPTYPES(FSP->STYPE, CHARPTR);
}

}  // namespace KESTRIN
