#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "codegen/CODEGEN.h"
#include "declarations/DECLARATIONS.h"
#include "lexer/LEXER.h"
#include "source/SOURCE.h"
#include "symbols/SYMBOLS.h"

namespace KESTRIN {

// block = [ CONST ... ] [ TYPE ... ] [ VAR ... ] { routine } BEGIN ... END
void BLOCK(SETOFSYS FSYS, SYMBOLN FSY, CTP FPROCP) {
  NESTING GUARD;
  do {
    if (SY == CONSTSY) {
      INSYMBOL();
      CONSTDECLARATION(FSYS);
    }
    if (SY == TYPESY) {
      INSYMBOL();
      TYPEDECLARATION(FSYS);
    }
    if (SY == VARSY) {
      INSYMBOL();
      VARDECLARATION(FSYS);
    }
    while (SY == FUNCSY || SY == PROCSY) {
      SYMBOLN LSY = SY;
      INSYMBOL();
      PROCDECLARATION(LSY, FSYS);
    }
    if (SY != BEGINSY) {
      ERROR(18);
      SKIP(FSYS);
    }
  } while (!IN(SY, STATBEGSYS));
  INTEST(BEGINSY, 17);
  do {
    BODY(FSYS, FPROCP);
    TEST2({FSY}, 6, FSYS);
  } while (SY != FSY && !IN(SY, BLOCKBEGSYS));
}

namespace {
// the "=" between a name and its constant or type
void EQUALSIGN() {
  if (SY == RELOP && OP == EQOP)
    INSYMBOL();
  else
    ERROR(16);
}

// the ";" that ends a declaration
void DECLARATIONEND(SETOFSYS FSYS) {
  if (SY == SEMICOLON) {
    INSYMBOL();
    TEST1(FSYS + SETOFSYS{IDENT}, 6);
  } else {
    ERROR(14);
  }
}
}  // namespace

// CONST { identifier "=" constant ";" }
void CONSTDECLARATION(SETOFSYS FSYS) {
  TEST2({IDENT}, 2, FSYS);
  while (SY == IDENT) {
    CTP LCP = NEWIDENTIFIER(ID, KONST, nullptr);
    INSYMBOL();
    EQUALSIGN();
    STP LSP;
    VALU LVALU;
    CONSTANT(FSYS + SETOFSYS{SEMICOLON}, LSP, LVALU);
    ENTERID(LCP);
    LCP->IDTYPE = LSP;
    LCP->VALUES = LVALU;
    DECLARATIONEND(FSYS);
  }
}

namespace {
// The pending pointers by the name of their awaited type, so that a type
// declaration finds its own without walking the whole list. A resolved
// element leaves the index at once and the list when the section ends.
std::unordered_map<uint64_t, std::vector<CTP>> FWNAMES;
std::unordered_set<CTP> FWRESOLVED;


// Every pending pointer whose target has the name of the new type now
// points to it and leaves the list.
void RESOLVEFORWARD(CTP NEWTYPE) {
  auto F = FWNAMES.find(ALPHAKEY(NEWTYPE->NAME));
  if (F == FWNAMES.end()) return;
  for (CTP LCP : F->second) {
    LCP->IDTYPE->STYPE = NEWTYPE->IDTYPE;
    FWRESOLVED.insert(LCP);
  }
  FWNAMES.erase(F);
}

// The names still awaited at the end of a section are listed on the
// console, most recent first, and forgotten.
void REPORTFORWARD(int NMR, const char* PREFIX) {
  if (!FWNAMES.empty()) {
    ERROR(NMR);
    PUTCONSOLE("\n");
    for (CTP LCP = FWPTR; LCP != nullptr; LCP = LCP->NEXT) {
      if (FWRESOLVED.count(LCP)) continue;
      PUTCONSOLE(PREFIX + std::string(LCP->NAME.C, 8) + "\n");
    }
  }
  FWPTR = nullptr;
  FWNAMES.clear();
  FWRESOLVED.clear();
}
}  // namespace

void ADDFORWARD(CTP FWD) {
  FWD->NEXT = FWPTR;
  FWPTR = FWD;
  FWNAMES[ALPHAKEY(FWD->NAME)].push_back(FWD);
}

void INITFORWARD() {
  FWNAMES.clear();
  FWRESOLVED.clear();
}

// TYPE { identifier "=" type ";" }
void TYPEDECLARATION(SETOFSYS FSYS) {
  TEST2({IDENT}, 2, FSYS);
  while (SY == IDENT) {
    CTP LCP = NEWIDENTIFIER(ID, TYPES, nullptr);
    INSYMBOL();
    EQUALSIGN();
    STP LSP;
    ADDRRANGE LSIZE;
    TYP(FSYS + SETOFSYS{SEMICOLON}, LSP, LSIZE);
    ENTERID(LCP);
    LCP->IDTYPE = LSP;
    RESOLVEFORWARD(LCP);
    DECLARATIONEND(FSYS);
  }
  REPORTFORWARD(117, " TYPE-ID ");
}

// VAR { identifier { "," identifier } ":" type ";" }: the names of one list
// are given storage from the last to the first.
void VARDECLARATION(SETOFSYS FSYS) {
  do {
    CTP LAST = nullptr;
    for (;;) {
      if (SY == IDENT) {
        CTP LCP = NEWIDENTIFIER(ID, VARS, nullptr);
        LCP->VKIND = ACTUAL;
        LCP->VLEV = uint8_t(LEVEL);
        LCP->NEXT = LAST;
        ENTERID(LCP);
        LAST = LCP;
        INSYMBOL();
      } else {
        ERROR(2);
      }
      TEST2(FSYS + TYPEDELS + SETOFSYS{COMMA, COLON}, 6, {SEMICOLON});
      if (SY != COMMA) break;
      INSYMBOL();
    }
    INTEST(COLON, 5);
    STP LSP;
    ADDRRANGE LSIZE;
    TYP(FSYS + SETOFSYS{SEMICOLON} + TYPEDELS, LSP, LSIZE);
    for (CTP LCP = LAST; LCP != nullptr; LCP = LCP->NEXT) {
      LCP->IDTYPE = LSP;
      ADDTOLC(LSIZE);
      LCP->VADDR = LC;
    }
    DECLARATIONEND(FSYS);
  } while (SY == IDENT || IN(SY, TYPEDELS));
  REPORTFORWARD(118, "TYPE-ID ");
}

}  // namespace KESTRIN
