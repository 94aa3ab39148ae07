#include "declarations/DECLARATIONS.h"

#include <algorithm>

#include "lexer/LEXER.h"
#include "source/SOURCE.h"
#include "symbols/SYMBOLS.h"

namespace KESTRIN {

namespace {
// A type's size taken whole passes what the target can address: error 254,
// once for the type denoter. The stored size keeps its low 16 bits.
void TESTDATALIMIT(int64_t WHOLE) {
  if (WHOLE > MAXADDR) ERROR(254);
}

// WHOLE times COUNT, held within +-2^40 so that no product of bounds of
// 32 bits overflows; any value that large is past every limit.
int64_t TIMESCOUNT(int64_t WHOLE, int64_t COUNT) {
  constexpr __int128 BOUND = __int128(1) << 40;
  return int64_t(std::clamp(__int128(WHOLE) * COUNT, -BOUND, BOUND));
}

// D moves on by SIZE bytes, stored and whole.
void ADVANCE(FIELDEND& D, int64_t SIZE) {
  D.DISPL = ADDRRANGE(D.DISPL + SIZE);
  D.WHOLE += SIZE;
}

// ( C1, C2, ..., Cn ): the constants go into the scope of the block being
// declared, even inside a record's field list.
STP ENUMERATION(SETOFSYS FSYS) {
  int OLDTOP = TOP;
  TOP = SAVETOP;
  STP LSP = NEWSTRUCTURE(SCALAR, 1);
  int32_t COUNT = 0;
  CTP PREVIOUS = nullptr;
  do {
    INSYMBOL();
    if (SY == IDENT) {
      CTP LCP = NEWIDENTIFIER(ID, KONST, LSP);
      LCP->VALUES.IVAL = COUNT++;
      LCP->NEXT = PREVIOUS;
      ENTERID(LCP);
      PREVIOUS = LCP;
      INSYMBOL();
    } else {
      ERROR(2);
    }
    TEST1(FSYS + SETOFSYS{COMMA, RPARENT}, 6);
  } while (SY == COMMA);
  LSP->FSTFLD = PREVIOUS;
  TOP = OLDTOP;
  LSP->SIZE = COUNT <= 256 ? 1 : 2;
  INTEST(RPARENT, 4);
  return LSP;
}

// The upper bound of a subrange and the test that both bounds agree.
void UPPERBOUND(SETOFSYS FSYS, STP LSP) {
  STP LSP1;
  VALU LVALU;
  INTEST(COLON, 5);
  CONSTANT(FSYS, LSP1, LVALU);
  LSP->MAX = LVALU;
  if (LSP->STYPE != LSP1) ERROR(107);
}

// constant identifier ".." constant, or a type identifier
STP NAMEDTYPE(SETOFSYS FSYS) {
  CTP LCP;
  SEARCHID({TYPES, KONST}, LCP);
  INSYMBOL();
  if (LCP->KLASS != KONST) return LCP->IDTYPE;
  STP LSP = NEWSTRUCTURE(SUBRANGE, LCP->IDTYPE ? LCP->IDTYPE->SIZE : INTSIZE);
  LSP->STYPE = LCP->IDTYPE;
  if (ISSTRING(LSP->STYPE)) {
    ERROR(148);
    LSP->STYPE = nullptr;
  }
  LSP->MIN = LCP->VALUES;
  UPPERBOUND(FSYS, LSP);
  return LSP;
}

// literal ".." constant
STP LITERALSUBRANGE(SETOFSYS FSYS) {
  STP LSP = NEWSTRUCTURE(SUBRANGE, INTSIZE);
  STP LSP1;
  VALU LVALU;
  CONSTANT(FSYS + SETOFSYS{COLON}, LSP1, LVALU);
  if (ISSTRING(LSP1)) {
    ERROR(148);
    LSP1 = nullptr;
  }
  LSP->STYPE = LSP1;
  LSP->MIN = LVALU;
  UPPERBOUND(FSYS, LSP);
  return LSP;
}
}  // namespace

// simple type = enumeration | constant ".." constant | type identifier
void SIMPLETYPE(SETOFSYS FSYS, STP& FSP, ADDRRANGE& FSIZE) {
  FSIZE = 1;
  TEST2(SIMPTYPEBEGSYS, 1, FSYS);
  if (!IN(SY, SIMPTYPEBEGSYS)) {
    FSP = nullptr;
    return;
  }
  STP LSP;
  if (SY == LPARENT)
    LSP = ENUMERATION(FSYS);
  else if (SY == IDENT)
    LSP = NAMEDTYPE(FSYS);
  else
    LSP = LITERALSUBRANGE(FSYS);
  if (LSP && LSP->FORM == SUBRANGE && LSP->MIN.IVAL > LSP->MAX.IVAL) ERROR(102);
  FSP = LSP;
  TEST1(FSYS, 6);
  if (FSP) FSIZE = FSP->SIZE;
}

namespace {
// "^" type identifier; a name that is not yet a type becomes a forward
// reference, resolved later in the same TYPE section.
STP POINTERTYPE() {
  STP LSP = NEWSTRUCTURE(POINTER, PTRSIZE);
  INSYMBOL();
  if (SY != IDENT) {
    ERROR(2);
    return LSP;
  }
  CTP LCP;
  PRTERR = false;
  SEARCHID({TYPES}, LCP);
  PRTERR = true;
  if (LCP == nullptr) {
    ADDFORWARD(NEWIDENTIFIER(ID, TYPES, LSP));
  } else if (LCP->IDTYPE != nullptr) {
    LSP->STYPE = LCP->IDTYPE;
  }
  INSYMBOL();
  return LSP;
}

// SET OF simple type
STP SETTYPE(SETOFSYS FSYS) {
  INSYMBOL();
  INTEST(OFSY, 8);
  STP ELEMENT;
  ADDRRANGE SIZE;
  SIMPLETYPE(FSYS, ELEMENT, SIZE);
  if (ELEMENT && !ORDINAL(ELEMENT)) {
    ERROR(115);
    ELEMENT = nullptr;
  }
  STP LSP = NEWSTRUCTURE(POWER, SETSIZE);
  LSP->STYPE = ELEMENT;
  return LSP;
}

// ARRAY "[" index { "," index } "]" OF type: one descriptor per index,
// the first index outermost. While the indexes are read each descriptor's
// STYPE points back to the previous one; the walk at the end turns the
// chain around and computes the sizes from the innermost outwards.
STP ARRAYTYPE(SETOFSYS FSYS) {
  INSYMBOL();
  INTEST(LBRACK, 11);
  STP LSP = nullptr;
  for (;;) {
    STP LSP1 = NEWSTRUCTURE(ARRAYS, 0);
    LSP1->STYPE = LSP;
    LSP1->INXTYPE = nullptr;
    LSP = LSP1;
    STP INDEX;
    ADDRRANGE SIZE;
    SIMPLETYPE(FSYS + SETOFSYS{RBRACK, COMMA, OFSY}, INDEX, SIZE);
    LSP->SIZE = SIZE;
    if (INDEX) {
      if (!ORDINAL(INDEX))
        ERROR(113);
      else if (INDEX == INTPTR)
        ERROR(149);
      else
        LSP->INXTYPE = INDEX;
    }
    if (SY != COMMA) break;
    INSYMBOL();
  }
  INTEST(RBRACK, 12);
  INTEST(OFSY, 8);
  STP ELEMENT;
  ADDRRANGE SIZE;
  TYP(FSYS, ELEMENT, SIZE);
  // The whole size follows the stored one: the element's size times the
  // element counts of the indexes, the outermost descriptor's in the end.
  STP INNER = ELEMENT;
  int64_t WHOLE = SIZE, OUTERWHOLE = SIZE;
  while (LSP) {
    STP OUTER = LSP->STYPE;
    LSP->STYPE = INNER;
    if (LSP->INXTYPE) {
      long LMIN, LMAX;
      GETBOUNDS(LSP->INXTYPE, LMIN, LMAX);
      SIZE = ADDRRANGE(int64_t(SIZE) * (LMAX - LMIN + 1));
      LSP->SIZE = SIZE;
      WHOLE = TIMESCOUNT(WHOLE, int64_t(LMAX) - LMIN + 1);
    }
    OUTERWHOLE = LSP->INXTYPE ? WHOLE : LSP->SIZE;
    INNER = LSP;
    LSP = OUTER;
  }
  TESTDATALIMIT(OUTERWHOLE);
  return INNER;
}

// RECORD field list END: the fields get a scope of their own, kept as the
// record's field tree.
STP RECORDTYPE(SETOFSYS FSYS) {
  INSYMBOL();
  int OLDTOP = TOP;
  if (TOP < DISPLIMIT) {
    TOP++;
    DISPLAY[TOP] = nullptr;
  } else {
    ERROR(250);
  }
  FIELDEND END;
  FIELDLIST(FSYS - SETOFSYS{SEMICOLON} + SETOFSYS{ENDSY}, END);
  TESTDATALIMIT(END.WHOLE);
  STP LSP = NEWSTRUCTURE(RECORDS, END.DISPL);
  LSP->FSTFLD = DISPLAY[TOP];
  TOP = OLDTOP;
  INTEST(ENDSY, 13);
  return LSP;
}
}  // namespace

// type = simple type | "^" type identifier | [ PACKED ] structured type
void TYP(SETOFSYS FSYS, STP& FSP, ADDRRANGE& FSIZE) {
  NESTING GUARD;
  TEST2(TYPEBEGSYS, 10, FSYS);
  STP LSP = nullptr;
  if (IN(SY, TYPEBEGSYS)) {
    if (IN(SY, SIMPTYPEBEGSYS)) {
      SIMPLETYPE(FSYS, LSP, FSIZE);
    } else if (SY == ARROW) {
      LSP = POINTERTYPE();
    } else {
      if (SY == PACKEDSY) {
        INSYMBOL();
        TEST2(TYPEDELS, 10, FSYS);
      }
      if (SY == SETSY)
        LSP = SETTYPE(FSYS);
      else if (SY == ARRAYSY)
        LSP = ARRAYTYPE(FSYS);
      else if (SY == RECORDSY)
        LSP = RECORDTYPE(FSYS);
    }
    TEST1(FSYS, 6);
  }
  FSP = LSP;
  FSIZE = LSP ? LSP->SIZE : 1;
}

namespace {
// the tag of a variant part: CASE [ tag field ":" ] type identifier OF
STP VARIANTTAG(SETOFSYS FSYS, FIELDEND& END) {
  STP TAGTYPE = nullptr;
  if (SY != IDENT) {
    ERROR(2);
    SKIP(FSYS + SETOFSYS{LPARENT, OFSY});
    return TAGTYPE;
  }
  CTP LCP;
  PRTERR = false;
  SEARCHID({TYPES}, LCP);
  PRTERR = true;
  if (LCP != nullptr) {
    INSYMBOL();
    return LCP->IDTYPE;
  }
  CTP TAG = NEWIDENTIFIER(ID, FIELD, nullptr);
  TAG->VADDR = END.DISPL;
  ENTERID(TAG);
  INSYMBOL();
  INTEST(COLON, 5);
  if (SY != IDENT) {
    ERROR(2);
    SKIP(FSYS + SETOFSYS{LPARENT, OFSY});
    return TAGTYPE;
  }
  SEARCHID({TYPES}, LCP);
  TAGTYPE = LCP->IDTYPE;
  if (TAGTYPE) {
    ADVANCE(END, TAGTYPE->SIZE);
    if (ORDINAL(TAGTYPE) || ISSTRING(TAGTYPE)) {
      if (ISSTRING(TAGTYPE)) ERROR(399);
      TAG->IDTYPE = TAGTYPE;
    } else {
      ERROR(110);
    }
  }
  INSYMBOL();
  return TAGTYPE;
}

// variant part: the variants all start behind the tag and overlay each
// other; the part ends at the largest end of any variant
void VARIANTPART(SETOFSYS FSYS, FIELDEND& END) {
  INSYMBOL();
  STP TAGTYPE = VARIANTTAG(FSYS, END);
  INTEST(OFSY, 8);
  // the largest end as stored and, apart, the largest whole end
  FIELDEND MINSIZE = END, MAXSIZE = END;
  for (;;) {
    for (;;) {
      STP LSP;
      VALU LVALU;
      CONSTANT(FSYS + SETOFSYS{LPARENT, COMMA, COLON}, LSP, LVALU);
      if (!COMPTYPES(TAGTYPE, LSP)) ERROR(111);
      if (SY != COMMA) break;
      INSYMBOL();
    }
    INTEST(COLON, 5);
    INTEST(LPARENT, 9);
    FIELDLIST(FSYS + SETOFSYS{RPARENT, SEMICOLON}, END);
    if (END.DISPL > MAXSIZE.DISPL) MAXSIZE.DISPL = END.DISPL;
    if (END.WHOLE > MAXSIZE.WHOLE) MAXSIZE.WHOLE = END.WHOLE;
    if (SY == RPARENT) {
      INSYMBOL();
      TEST1(FSYS + SETOFSYS{SEMICOLON}, 6);
    } else {
      ERROR(4);
    }
    if (SY != SEMICOLON) break;
    END = MINSIZE;
    INSYMBOL();
  }
  END = MAXSIZE;
}
}  // namespace

// field list = [ fixed part ] [ variant part ]. Inside one declaration
// a, b, c: T the last name gets the lowest offset.
void FIELDLIST(SETOFSYS FSYS, FIELDEND& END) {
  NESTING GUARD;
  TEST2({IDENT, CASESY}, 19, FSYS);
  CTP LAST = nullptr;  // the fields so far, chained backwards through NEXT
  while (SY == IDENT) {
    CTP BEFORE = LAST;
    for (;;) {
      if (SY == IDENT) {
        CTP LCP = NEWIDENTIFIER(ID, FIELD, nullptr);
        ENTERID(LCP);
        LCP->NEXT = LAST;
        LAST = LCP;
        INSYMBOL();
      } else {
        ERROR(2);
      }
      TEST2({COMMA, COLON}, 6, FSYS + SETOFSYS{SEMICOLON, CASESY});
      if (SY != COMMA) break;
      INSYMBOL();
    }
    INTEST(COLON, 5);
    STP LSP;
    ADDRRANGE LSIZE;
    TYP(FSYS + SETOFSYS{SEMICOLON, CASESY}, LSP, LSIZE);
    for (CTP LCP = LAST; LCP != BEFORE; LCP = LCP->NEXT) {
      LCP->IDTYPE = LSP;
      LCP->VADDR = END.DISPL;
      ADVANCE(END, LSIZE);
    }
    if (SY == SEMICOLON) {
      INSYMBOL();
      TEST2({IDENT, SEMICOLON, CASESY}, 19, FSYS);
    }
  }
  // chain the fixed part's fields in the order written
  CTP FORWARD = nullptr;
  while (LAST) {
    CTP PREV = LAST->NEXT;
    LAST->NEXT = FORWARD;
    FORWARD = LAST;
    LAST = PREV;
  }
  if (SY == CASESY) VARIANTPART(FSYS, END);
}

}  // namespace KESTRIN
