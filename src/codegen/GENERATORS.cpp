#include "codegen/CODEGEN.h"

#include <bit>

#include "declarations/DECLARATIONS.h"
#include "lexer/LEXER.h"
#include "objectcode/OBJECTCODE.h"
#include "source/SOURCE.h"

namespace KESTRIN {

ADDRRANGE LCMAX;

// integer constant: LDCI 0..15, LDCN magnitude, or LDCI with 2 bytes
void LDCIGEN(int32_t VALUE) {
  if (VALUE >= 0 && VALUE <= 15) {
    BYTEGEN(OPC::LDCI0 + VALUE);
  } else if (VALUE < 0) {
    OPADDRGEN(OPC::LDCN, -int64_t(VALUE));
  } else {
    OPADDRGEN(OPC::LDCIW, VALUE);
  }
}

// address of a frame location: LDA 16+d offset, or 32+d and 2 bytes
void LDAGEN(int LEVELDIFF, int DPLMT) {
  if (DPLMT < 256) {
    BYTEGEN2(OPC::LDA1 + LEVELDIFF, DPLMT);
  } else {
    OPADDRGEN(OPC::LDA2 + LEVELDIFF, DPLMT);
  }
}

namespace {
void INDIRECTLOAD(int SIZE) {
  if (SIZE == 1) BYTEGEN(OPC::LDI1);
  else if (SIZE == 2) BYTEGEN(OPC::LDI2);
  else if (SIZE == 8) BYTEGEN(OPC::LDI8);
}
}  // namespace

// value of a direct variable: LOD 80+d or 96+d and its offset, or its
// address and an indirect load
void LODGEN(int LEVELDIFF, const ATTR& FATTR) {
  int SIZE = FATTR.TYPTR->SIZE;
  if (SIZE <= 2 && FATTR.DPLMT < 256) {
    BYTEGEN2(OPC::LODOF(SIZE) + LEVELDIFF, FATTR.DPLMT);
  } else {
    LDAGEN(LEVELDIFF, FATTR.DPLMT);
    INDIRECTLOAD(SIZE);
  }
}

// comparison fitted to the left operand: base, base+3 for sets, base+2
// and the size for arrays and records
void CONDGEN(int FOP, const ATTR& FATTR) {
  STP LSP = FATTR.TYPTR;
  if (STRUCTURED(LSP)) {
    OPADDRGEN(FOP + 2, LSP->SIZE);
  } else if (LSP->SIZE == 1 || LSP->SIZE == 2) {
    BYTEGEN(FOP);
  } else if (LSP->SIZE == 8) {
    BYTEGEN(FOP + 3);
  } else {
    ERROR(401);
  }
}

// set constant: LDCE, up to three singleton sets joined, or the image.
// Only the members 0..SETMAX count; the singletons come in ascending
// order, the lowest remaining member cleared after each.
void LDCS(INTSET S) {
  S &= (INTSET(1) << (SETMAX + 1)) - 1;
  int COUNT = std::popcount(S);
  if (COUNT == 0) {
    BYTEGEN(OPC::LDCE);
  } else if (COUNT <= 3) {
    for (INTSET REST = S; REST != 0; REST &= REST - 1) {
      LDCIGEN(std::countr_zero(REST));
      BYTEGEN(OPC::SGS);
      if (REST != S) BYTEGEN(OPC::UNI);
    }
  } else {
    BYTEGEN(OPC::LDCS);
    int BYTE = 0, WEIGHT = 128;
    for (int M = 0; M <= SETMAX; M++) {
      if ((S >> M) & 1) BYTE += WEIGHT;
      WEIGHT /= 2;
      if (WEIGHT < 1) {
        BYTEGEN(BYTE);
        BYTE = 0;
        WEIGHT = 128;
      }
    }
    BYTEGEN(BYTE);
  }
}

// addition of a constant: nothing, INC1, DEC1, INC or DEC with 2 bytes
void GENINC(int64_t INCR) {
  if (INCR == 0) return;
  if (INCR == 1) {
    BYTEGEN(OPC::INC1);
  } else if (INCR == -1) {
    BYTEGEN(OPC::DEC1);
  } else if (INCR > 1) {
    OPADDRGEN(OPC::INC, INCR);
  } else {
    OPADDRGEN(OPC::DEC, -INCR);
  }
}

// the value of a constant or a variable onto the stack. The operand is
// marked EXPR first: its code reads only the type, level and offset, and
// each case can then end in its emitter.
void LOADVALUE() {
  STP LSP = GATTR.TYPTR;
  if (LSP == nullptr) return;
  ATTRKIND KIND = GATTR.KIND;
  GATTR.KIND = EXPR;
  switch (KIND) {
    case CST:
      if (LSP->FORM == SCALAR)
        LDCIGEN(GATTR.CVAL.IVAL);
      else if (LSP == NILPTR)
        BYTEGEN(OPC::LDCI0);
      else if (LSP->FORM == POWER)
        LDCS(GATTR.CVAL.VALP ? GATTR.CVAL.VALP->PVAL : 0);
      break;
    case VARBL:
      if (GATTR.ACCESS == DRCT) {
        LODGEN(LEVEL - GATTR.LEVEL, GATTR);
      } else {
        GENINC(GATTR.DPLMT);
        INDIRECTLOAD(LSP->SIZE);
      }
      break;
    case EXPR:
      break;
  }
}

// the value on top of the stack into the variable FATTR
void STORE(const ATTR& FATTR) {
  if (FATTR.TYPTR == nullptr) return;
  int SIZE = FATTR.TYPTR->SIZE;
  if (FATTR.ACCESS == DRCT) {
    BYTEGEN2(OPC::STROF(SIZE) + (LEVEL - FATTR.LEVEL), FATTR.DPLMT);
  } else if (FATTR.DPLMT != 0) {
    ERROR(400);
  } else if (SIZE == 1) {
    BYTEGEN(OPC::STI1);
  } else if (SIZE == 2) {
    BYTEGEN(OPC::STI2);
  } else if (SIZE == 8) {
    BYTEGEN(OPC::STI8);
  }
}

namespace {
// a string constant: LCA, its length and its characters chunk by chunk
void LCAGEN(CSP STRING) {
  BYTEGEN2(OPC::LCA, STRINGSIZE(STRING));
  for (CSP C = STRING; C != nullptr; C = C->SPTR)
    for (int I = 0; I < C->SLGTH; I++) BYTEGEN(uint8_t(C->SVAL[I]));
}
}  // namespace

// the operand's address onto the stack; afterwards it is indirect
void LOADADDRESS() {
  STP LSP = GATTR.TYPTR;
  if (LSP == nullptr) return;
  switch (GATTR.KIND) {
    case CST:
      if (ISSTRING(LSP))
        LCAGEN(GATTR.CVAL.VALP);
      else
        ERROR(400);
      break;
    case VARBL:
      if (GATTR.ACCESS == DRCT)
        LDAGEN(LEVEL - GATTR.LEVEL, GATTR.DPLMT);
      else
        GENINC(GATTR.DPLMT);
      break;
    case EXPR:
      ERROR(400);
      break;
  }
  GATTR.KIND = VARBL;
  GATTR.ACCESS = INDRCT;
  GATTR.DPLMT = 0;
}

int GENFJP(int FADDR) {
  LOAD();
  if (GATTR.TYPTR != nullptr && GATTR.TYPTR != BOOLPTR) ERROR(144);
  OPADDRGEN(OPC::FJP, FADDR);
  return NEXTADDR() - 2;
}

// CUP routine, or the size byte, CUPS and routine when PFCTTEST is set
void GENCUP(int FP1, int FP2) {
  if (PFCTTEST) {
    BYTEGEN3(FP1, OPC::CUPS, FP2);
  } else {
    BYTEGEN2(OPC::CUP, FP2);
  }
}

}  // namespace KESTRIN
