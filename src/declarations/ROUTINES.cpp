#include "declarations/DECLARATIONS.h"
#include "lexer/LEXER.h"
#include "source/SOURCE.h"
#include "symbols/SYMBOLS.h"

namespace KESTRIN {

namespace {
// A parameter's slot: its type's size for a value parameter of a type that
// is neither structured nor 1 byte long, else 2 bytes (an address, a
// 1-byte value, or a parameter whose type names no type).
int SLOTSIZE(IDKIND KIND, STP LSP) {
  return LSP && KIND == ACTUAL && !STRUCTURED(LSP) && LSP->SIZE != 1 ? LSP->SIZE : 2;
}

// The frame a forward heading laid out for its parameters, slots and copy
// areas, taken whole as the heading added them to LC.
int64_t PARAMETERAREA(CTP FIRST) {
  int64_t END = LCAFTERMARKSTACK;
  for (CTP P = FIRST; P != nullptr; P = P->NEXT) {
    END += SLOTSIZE(P->VKIND, P->IDTYPE);
    if (P->VKIND == ACTUAL && P->IDTYPE && STRUCTURED(P->IDTYPE)) END += P->IDTYPE->SIZE;
  }
  return END;
}

// One parameter group: [ VAR ] identifier { "," identifier } ":" type
// identifier. The group's names are chained in front of LCP1, the chain of
// all parameters so far from the last to the first, once the group is
// complete; a group without its type stays out of the chain.
void PARAMETERGROUP(SETOFSYS FSYS, CTP& LCP1) {
  IDKIND LKIND = ACTUAL;
  if (SY == VARSY) {
    LKIND = FORMAL;
    INSYMBOL();
  }
  CTP GROUP = nullptr;  // the group's names, the last one first
  CTP FIRST = nullptr;
  int COUNT = 0;
  for (;;) {
    if (SY == IDENT) {
      CTP LCP = NEWIDENTIFIER(ID, VARS, nullptr);
      LCP->VKIND = LKIND;
      LCP->VLEV = uint8_t(LEVEL);
      ENTERID(LCP);
      LCP->NEXT = GROUP;
      GROUP = LCP;
      if (!FIRST) FIRST = LCP;
      COUNT++;
      INSYMBOL();
    }
    if (!IN(SY, FSYS + SETOFSYS{COMMA, COLON})) {
      ERROR(7);
      SKIP(FSYS + SETOFSYS{COMMA, SEMICOLON, RPARENT});
    }
    if (SY != COMMA) break;
    INSYMBOL();
  }
  if (SY != COLON) {
    ERROR(5);
    return;
  }
  INSYMBOL();
  if (SY == IDENT) {
    CTP LCP;
    SEARCHID({TYPES}, LCP);
    STP LSP = LCP->IDTYPE;
    int LEN = SLOTSIZE(LKIND, LSP);
    ADDTOLC(int64_t(COUNT) * LEN);
    ADDRRANGE END = LC;
    for (CTP P = GROUP; P != nullptr; P = P->NEXT) {
      P->IDTYPE = LSP;
      P->VADDR = END;
      END = ADDRRANGE(END - LEN);
    }
    if (FIRST) {
      FIRST->NEXT = LCP1;
      LCP1 = GROUP;
    }
    INSYMBOL();
  } else {
    ERROR(2);
  }
  TEST1(FSYS + SETOFSYS{SEMICOLON, RPARENT}, 7);
}

// parameter list = "(" group { ";" group } ")". The chain is turned into
// declaration order; on the way, from the last parameter to the first,
// each structured value parameter gets its copy area.
void PARAMETERLIST(SETOFSYS FSY, CTP& FPAR, bool FORW, SETOFSYS FSYS) {
  TEST1(FSY + SETOFSYS{LPARENT}, 7);
  FPAR = nullptr;
  if (SY != LPARENT) return;
  if (FORW) ERROR(119);
  INSYMBOL();
  if (SY != IDENT && SY != VARSY) {
    ERROR(7);
    SKIP(FSYS + SETOFSYS{IDENT, RPARENT});
  }
  CTP LCP1 = nullptr;
  while (SY == IDENT || SY == VARSY) {
    PARAMETERGROUP(FSYS, LCP1);
    if (SY == SEMICOLON) {
      INSYMBOL();
      if (SY != IDENT && SY != VARSY) {
        ERROR(7);
        SKIP(FSYS + SETOFSYS{IDENT, RPARENT});
      }
    }
  }
  if (SY == RPARENT) {
    INSYMBOL();
    TEST1(FSY + FSYS, 6);
  } else {
    ERROR(4);
  }
  CTP ORDERED = nullptr;
  while (LCP1) {
    CTP PREV = LCP1->NEXT;
    if (LCP1->VKIND == ACTUAL && LCP1->IDTYPE && STRUCTURED(LCP1->IDTYPE)) {
      ADDTOLC(LCP1->IDTYPE->SIZE);
      LCP1->VADDR = LC;
    }
    LCP1->NEXT = ORDERED;
    ORDERED = LCP1;
    LCP1 = PREV;
  }
  FPAR = ORDERED;
}

// The routine's entry: found again when it completes a forward
// declaration, otherwise made new with the next routine number.
CTP ROUTINEENTRY(SYMBOLN FSY, bool& FORW) {
  FORW = false;
  IDCLASS KLASS = FSY == PROCSY ? PROC : FUNC;
  CTP LCP = nullptr;
  bool NAMED = SY == IDENT;
  if (NAMED) {
    SEARCHSECTION(DISPLAY[TOP], LCP);
    if (LCP) {
      FORW = LCP->KLASS == KLASS && LCP->PFDECKIND == DECLARED && LCP->FORWDECL;
      if (!FORW) ERROR(160);
    }
  } else {
    ERROR(2);
  }
  if (!FORW) {
    LCP = NEWIDENTIFIER(NAMED ? ID : BLANKALPHA, KLASS, nullptr);
    LCP->PFDECKIND = DECLARED;
    LCP->PFLEV = uint8_t(LEVEL);
    LCP->PFNAME = NPROC++;
    if (NAMED) ENTERID(LCP);
  } else {
    int HIGHEST = LCAFTERMARKSTACK;
    for (CTP P = LCP->NEXT; P != nullptr; P = P->NEXT)
      if (P->IDTYPE && P->VADDR > HIGHEST) HIGHEST = P->VADDR;
    LC = ADDRRANGE(HIGHEST);
    if (PARAMETERAREA(LCP->NEXT) > MAXADDR) FRAMELIMIT = PASTLIMIT;
  }
  if (NAMED) INSYMBOL();
  return LCP;
}

// ":" type identifier after a function's parameters
void RESULTTYPE(SETOFSYS FSYS, CTP LCP, bool FORW) {
  if (SY != COLON) {
    if (!FORW) ERROR(123);
    return;
  }
  INSYMBOL();
  if (SY != IDENT) {
    ERROR(2);
    SKIP(FSYS + SETOFSYS{SEMICOLON});
    return;
  }
  if (FORW) ERROR(122);
  CTP LCP1;
  SEARCHID({TYPES}, LCP1);
  LCP->IDTYPE = LCP1->IDTYPE;
  if (LCP->IDTYPE && LCP->IDTYPE->FORM >= POWER) {
    ERROR(120);
    LCP->IDTYPE = nullptr;
  }
  INSYMBOL();
}

// EXTERN "=" number: the routine is called by that number
void EXTERNPART(SETOFSYS FSYS, CTP LCP, bool FORW) {
  if (FORW) ERROR(161);
  INSYMBOL();
  LCP->EXTERNL = true;
  if (SY == RELOP && OP == EQOP) {
    INSYMBOL();
    if (SY == INTCONST)
      LCP->PFNAME = VAL.IVAL;
    else
      ERROR(106);
  } else {
    ERROR(106);
  }
  do INSYMBOL();
  while (SY != SEMICOLON);
  INSYMBOL();
  TEST1(FSYS, 6);
}

bool ROUTINESTART(SYMBOLN S) { return S == FUNCSY || S == PROCSY || S == BEGINSY; }

// the routine's own block, compiled again after recovery as long as no
// routine or statement part follows
void ROUTINEBLOCK(SETOFSYS FSYS, CTP LCP) {
  LCP->FORWDECL = false;
  LCP->INBLOCK = true;
  void* MARKP = ARENAALLOC(1);
  do {
    BLOCK(FSYS, SEMICOLON, LCP);
    if (SY == SEMICOLON) {
      INSYMBOL();
      if (!ROUTINESTART(SY)) {
        ERROR(6);
        SKIP(FSYS);
      }
    } else {
      ERROR(14);
    }
  } while (!ROUTINESTART(SY));
  LCP->INBLOCK = false;
  RELEASE(MARKP);
}
}  // namespace

// (PROCEDURE | FUNCTION) identifier [ parameters ] [ ":" type ] ";"
//     ( FORWARD ";" | EXTERN "=" number ";" | block ";" )
void PROCDECLARATION(SYMBOLN FSY, SETOFSYS FSYS) {
  ADDRRANGE LLC = LC;
  LIMITSTATE LFRAMELIMIT = FRAMELIMIT;
  LC = LCAFTERMARKSTACK;
  FRAMELIMIT = WITHINLIMIT;
  bool FORW;
  CTP LCP = ROUTINEENTRY(FSY, FORW);
  BLOCKMARK STORAGE = MARKBLOCK();
  size_t PAIRS = COMPTYPESMARK();
  int OLDLEVEL = LEVEL, OLDTOP = TOP;
  if (LEVEL < MAXLEVEL)
    LEVEL++;
  else
    ERROR(251);
  if (TOP < DISPLIMIT) {
    TOP++;
    SAVETOP = TOP;
    if (FORW)
      REOPENSCOPE(LCP->NEXT);
    else
      DISPLAY[TOP] = nullptr;
  } else {
    ERROR(250);
  }
  CTP LCP1;
  if (FSY == PROCSY) {
    PARAMETERLIST({SEMICOLON}, LCP1, FORW, FSYS);
    if (!FORW) LCP->NEXT = LCP1;
  } else {
    PARAMETERLIST({SEMICOLON, COLON}, LCP1, FORW, FSYS);
    if (!FORW) LCP->NEXT = LCP1;
    RESULTTYPE(FSYS, LCP, FORW);
  }
  INTEST(SEMICOLON, 14);
  if (SY == FORWARDSY) {
    if (FORW)
      ERROR(161);
    else
      LCP->FORWDECL = true;
    INSYMBOL();
    INTEST(SEMICOLON, 14);
    TEST1(FSYS, 6);
  } else if (SY == EXTERNSY) {
    EXTERNPART(FSYS, LCP, FORW);
  } else {
    ROUTINEBLOCK(FSYS, LCP);
    // The routine's scope is never shown again, so the storage made for
    // it is reused; not when the display was full and the routine's names
    // went into the enclosing scope (error 250).
    if (TOP > OLDTOP) {
      FORGETTYPESOF(PAIRS, STORAGE.STORAGE);
      CLOSEBLOCK(STORAGE, LCP);
    }
  }
  LEVEL = OLDLEVEL;
  TOP = OLDTOP;
  SAVETOP = TOP;
  LC = LLC;
  FRAMELIMIT = LFRAMELIMIT;
}

}  // namespace KESTRIN
