#include "sourcemap/SOURCEMAP.h"

#include <unordered_map>
#include <unordered_set>

#include "codegen/CODEGEN.h"
#include "source/SOURCE.h"
#include "symbols/SYMBOLS.h"

namespace KESTRIN {

const char* MAPFORMNAME(MAPFORM F) {
  static const char* const NAMES[] = {"integer", "char",    "boolean", "enumeration", "subrange",
                                      "pointer", "set",     "array",   "record",      "string"};
  return NAMES[int(F)];
}

const char* MAPCLASSNAME(MAPCLASS K) {
  static const char* const NAMES[] = {"type",  "constant",  "variable",
                                      "field", "procedure", "function"};
  return NAMES[int(K)];
}

const char* MAPROUTINEKINDNAME(MAPROUTINEKIND K) {
  static const char* const NAMES[] = {"program", "procedure", "function"};
  return NAMES[int(K)];
}

// How the map is collected. A declaration is listed when its name is
// entered, with its position; its type, address and size are often given
// only later (a VAR list gets its type after all its names), so it stays
// open, and its attributes are copied when the block that declares it ends,
// before the compiler reuses that block's storage. The parameters of a
// routine declared FORWARD stay open until its own body ends, since its
// siblings' bodies end at the same level in between.
namespace {
struct MAPPOS {
  int LINE = 0, COL = 0;
};

struct OPENDECL {
  CTP ENTRY;
  int DECL;
};

struct COLLECTOR {
  std::unordered_map<CTP, MAPPOS> MADE;   // names made, by their record
  std::unordered_map<CTP, int> LIVE;      // entries still in scope -> DECLS
  std::vector<OPENDECL> OPEN[MAXLEVEL + 2];  // by level
  std::vector<CTP> NOBODY[MAXLEVEL + 2];  // routines entered whose body has not begun
  std::vector<int> ORPHANS[MAXLEVEL + 3]; // routines whose parent body has not begun
  std::unordered_map<CTP, std::vector<CTP>> FIELDS;  // a field scope's root -> its fields
  std::unordered_map<STP, int> STANDARDTYPES;  // kept for the whole compilation
  std::unordered_map<STP, int> TYPEOF;         // the types described by one block's end
  int CURRENT = -1;                            // the routine whose body is compiled
};
COLLECTOR C;

int LEVELINDEX(int L) { return L < 0 ? 0 : L > MAXLEVEL + 1 ? MAXLEVEL + 1 : L; }

std::string NAMETEXT(const ALPHA& A) {
  std::string S(A.C, 8);
  while (!S.empty() && S.back() == ' ') S.pop_back();
  return S;
}

bool ISWORDCHAR(char CH) { return (CH >= 'A' && CH <= 'Z') || (CH >= '0' && CH <= '9'); }

// The position of the symbol just read: CHCNT is the place behind it. An
// identifier or word starts with a letter after the letters and digits
// before it; a number ahead of it (as in 1A) is not part of it.
MAPPOS SYMBOLPOS() {
  int P = CHCNT < 1 ? 1 : CHCNT > LINELENGTH + 1 ? LINELENGTH + 1 : CHCNT;
  int S = P;
  while (S > 1 && ISWORDCHAR(LINE[S - 1])) S--;
  while (S < P && LINE[S] >= '0' && LINE[S] <= '9') S++;
  if (S == P && P > 1) S = P - 1;  // a symbol of other characters: its last one
  return {FILELINE, LINEOFFSET + S};
}

MAPCLASS CLASSOF(IDCLASS K) {
  switch (K) {
    case TYPES: return MAPCLASS::TYPE;
    case KONST: return MAPCLASS::CONSTANT;
    case VARS: return MAPCLASS::VARIABLE;
    case FIELD: return MAPCLASS::FIELD;
    case PROC: return MAPCLASS::PROCEDURE;
    case FUNC: return MAPCLASS::FUNCTION;
  }
  return MAPCLASS::VARIABLE;
}

int DESCRIBE(STP S);

// Fields that share storage with fields of another field list belong to a
// variant: each field list (one chain through NEXT) that does so gets the
// next variant number, in the order written.
void NUMBERVARIANTS(const std::vector<CTP>& LIST, std::vector<MAPFIELD>& OUT) {
  std::unordered_map<CTP, size_t> AT;
  for (size_t I = 0; I < LIST.size(); I++) AT[LIST[I]] = I;
  std::vector<size_t> CHAIN(LIST.size());
  std::vector<bool> LINKED(LIST.size(), false);
  for (CTP F : LIST)
    if (F->NEXT && AT.count(F->NEXT)) LINKED[AT[F->NEXT]] = true;
  size_t CHAINS = 0;
  for (size_t I = 0; I < LIST.size(); I++) {
    if (LINKED[I]) continue;
    for (CTP F = LIST[I]; F && AT.count(F); F = F->NEXT) CHAIN[AT[F]] = CHAINS;
    CHAINS++;
  }
  std::vector<bool> SHARES(CHAINS, false);
  for (size_t I = 0; I < OUT.size(); I++)
    for (size_t J = 0; J < OUT.size(); J++) {
      if (CHAIN[I] == CHAIN[J]) continue;
      int SI = OUT[I].TYPE >= 0 ? CURRENTMAP->TYPES[OUT[I].TYPE].SIZE : 1;
      int SJ = OUT[J].TYPE >= 0 ? CURRENTMAP->TYPES[OUT[J].TYPE].SIZE : 1;
      if (OUT[I].OFFSET < OUT[J].OFFSET + SJ && OUT[J].OFFSET < OUT[I].OFFSET + SI)
        SHARES[CHAIN[I]] = true;
    }
  std::vector<int> NUMBER(CHAINS, 0);
  int NEXT = 0;
  for (size_t I = 0; I < LIST.size(); I++)
    if (SHARES[CHAIN[I]] && NUMBER[CHAIN[I]] == 0) NUMBER[CHAIN[I]] = ++NEXT;
  for (size_t I = 0; I < OUT.size(); I++) OUT[I].VARIANT = NUMBER[CHAIN[I]];
}

void DESCRIBEFIELDS(STP S, MAPTYPE& T) {
  auto F = C.FIELDS.find(S->FSTFLD);
  if (F == C.FIELDS.end()) return;
  for (CTP E : F->second) T.FIELDS.push_back({NAMETEXT(E->NAME), E->VADDR, DESCRIBE(E->IDTYPE), 0});
  NUMBERVARIANTS(F->second, T.FIELDS);
}

// The enumeration's constants in order: FSTFLD is the last, NEXT the one before.
void DESCRIBECONSTANTS(STP S, MAPTYPE& T) {
  std::vector<std::string> BACKWARDS;
  for (CTP E = S->FSTFLD; E && BACKWARDS.size() <= 65536; E = E->NEXT)
    BACKWARDS.push_back(NAMETEXT(E->NAME));
  T.CONSTANTS.assign(BACKWARDS.rbegin(), BACKWARDS.rend());
}

void DESCRIBEFORM(STP S, MAPTYPE& T) {
  switch (S->FORM) {
    case SCALAR:
      if (S == INTPTR) {
        T.FORM = MAPFORM::INTEGER;
        T.MIN = -32768;
        T.MAX = 32767;
      } else if (S == CHARPTR) {
        T.FORM = MAPFORM::CHAR;
        T.MAX = 127;
      } else if (S == BOOLPTR) {
        T.FORM = MAPFORM::BOOLEAN;
        T.MAX = 1;
        T.CONSTANTS = {"FALSE", "TRUE"};
      } else {
        T.FORM = MAPFORM::ENUMERATION;
        DESCRIBECONSTANTS(S, T);
        T.MAX = int32_t(T.CONSTANTS.size()) - 1;
      }
      break;
    case SUBRANGE:
      T.FORM = MAPFORM::SUBRANGE;
      T.MIN = S->MIN.IVAL;
      T.MAX = S->MAX.IVAL;
      T.BASE = DESCRIBE(S->STYPE);
      break;
    case POINTER:
      T.FORM = MAPFORM::POINTER;
      T.BASE = DESCRIBE(S->STYPE);
      break;
    case POWER:
      T.FORM = MAPFORM::SET;
      T.BASE = DESCRIBE(S->STYPE);
      break;
    case ARRAYS:
      if (!S->INXTYPE) {
        T.FORM = MAPFORM::STRING;
        T.MIN = 1;
        T.MAX = S->SIZE;
      } else {
        T.FORM = MAPFORM::ARRAY;
        long LO, HI;
        GETBOUNDS(S->INXTYPE, LO, HI);
        T.MIN = int32_t(LO);
        T.MAX = int32_t(HI);
        T.INDEX = DESCRIBE(S->INXTYPE);
      }
      T.BASE = DESCRIBE(S->STYPE);
      break;
    case RECORDS:
      T.FORM = MAPFORM::RECORD;
      DESCRIBEFIELDS(S, T);
      break;
  }
}

// The index of the type's description, made on first sight. The standard
// types live as long as the compilation; every other description is made
// afresh by each block's end, since a descriptor's storage may be reused.
int DESCRIBE(STP S) {
  if (!S) return -1;
  bool STANDARD = S == INTPTR || S == CHARPTR || S == BOOLPTR || S == NILPTR;
  std::unordered_map<STP, int>& CACHE = STANDARD ? C.STANDARDTYPES : C.TYPEOF;
  auto F = CACHE.find(S);
  if (F != CACHE.end()) return F->second;
  int I = int(CURRENTMAP->TYPES.size());
  CACHE[S] = I;
  CURRENTMAP->TYPES.emplace_back();
  MAPTYPE T;
  T.SIZE = S->SIZE;
  DESCRIBEFORM(S, T);
  CURRENTMAP->TYPES[size_t(I)] = std::move(T);
  return I;
}

std::string STRINGTEXT(CSP P) {
  std::string S;
  for (; P && S.size() <= 65536; P = P->SPTR) S.append(P->SVAL, P->SLGTH);
  return S;
}

// The attributes of a declaration as they are now.
void COPYATTRIBUTES(MAPDECL& D, CTP E) {
  STP T = E->IDTYPE;
  D.TYPE = DESCRIBE(T);
  switch (E->KLASS) {
    case TYPES:
      if (D.TYPE >= 0 && CURRENTMAP->TYPES[size_t(D.TYPE)].NAME.empty())
        CURRENTMAP->TYPES[size_t(D.TYPE)].NAME = D.NAME;
      D.SIZE = T ? T->SIZE : 0;
      break;
    case KONST:
      if (T && T->FORM == ARRAYS && !T->INXTYPE)
        D.TEXT = STRINGTEXT(E->VALUES.VALP);
      else
        D.VALUE = E->VALUES.IVAL;
      D.SIZE = T ? T->SIZE : 0;
      break;
    case VARS:
      D.ADDRESS = E->VADDR;
      D.VARPARAM = E->VKIND == FORMAL;
      D.SIZE = D.VARPARAM ? PTRSIZE : T ? T->SIZE : 0;
      break;
    case FIELD:
      D.ADDRESS = E->VADDR;
      D.SIZE = T ? T->SIZE : 0;
      break;
    case PROC:
    case FUNC:
      D.ADDRESS = E->PFNAME;
      D.FORWARD = E->FORWDECL;
      D.EXTERN = E->EXTERNL;
      break;
  }
}

// The declarations of the block that ends now, at level LV, get their
// attributes and leave the collector; so do those of deeper levels still
// open. Parameters of a routine still FORWARD stay open.
void CLOSEBLOCK(int LV, const MAPPOS& END) {
  std::unordered_set<CTP> KEEP;
  for (CTP R : C.NOBODY[LEVELINDEX(LV - 1)])
    if (R->FORWDECL)
      for (CTP P = R->NEXT; P; P = P->NEXT) KEEP.insert(P);
  for (int L = LEVELINDEX(LV); L <= MAXLEVEL + 1; L++)
    for (const OPENDECL& O : C.OPEN[L]) COPYATTRIBUTES(CURRENTMAP->DECLS[size_t(O.DECL)], O.ENTRY);
  for (int L = LEVELINDEX(LV); L <= MAXLEVEL + 1; L++) {
    std::vector<OPENDECL> STAYS;
    for (const OPENDECL& O : C.OPEN[L]) {
      MAPDECL& D = CURRENTMAP->DECLS[size_t(O.DECL)];
      if (L == LV && KEEP.count(O.ENTRY)) {
        STAYS.push_back(O);
        continue;
      }
      D.ROUTINE = C.CURRENT;
      D.ENDLINE = END.LINE;
      D.ENDCOL = END.COL;
      C.LIVE.erase(O.ENTRY);
      C.FIELDS.erase(O.ENTRY);
    }
    C.OPEN[L] = std::move(STAYS);
    C.NOBODY[L].clear();
  }
  C.TYPEOF.clear();
}

int DECLOF(CTP E) {
  auto F = C.LIVE.find(E);
  return F == C.LIVE.end() ? -1 : F->second;
}
}  // namespace

void COLLECTMAP(SOURCEMAP* MAP) {
  C = COLLECTOR{};
  CURRENTMAP = MAP;
  if (MAP) *MAP = SOURCEMAP{};
}

void MAPNAMEMADE(CTP FCP) { C.MADE[FCP] = SYMBOLPOS(); }

void MAPNAMEENTERED(CTP FCP) {
  MAPDECL D;
  D.NAME = NAMETEXT(FCP->NAME);
  D.KLASS = CLASSOF(FCP->KLASS);
  auto M = C.MADE.find(FCP);
  if (TOP > 0 && M != C.MADE.end()) {
    D.LINE = M->second.LINE;
    D.COL = M->second.COL;
  }
  if (M != C.MADE.end()) C.MADE.erase(M);
  D.LEVEL = TOP == 0 ? 0 : LEVEL;
  int I = int(CURRENTMAP->DECLS.size());
  CURRENTMAP->DECLS.push_back(D);
  C.LIVE[FCP] = I;
  if (TOP == 0) {  // a standard name: complete when entered, and never released
    COPYATTRIBUTES(CURRENTMAP->DECLS.back(), FCP);
    return;
  }
  C.OPEN[LEVELINDEX(LEVEL)].push_back({FCP, I});
  if (FCP->KLASS == FIELD) C.FIELDS[DISPLAY[TOP]].push_back(FCP);
  if (FCP->KLASS == PROC || FCP->KLASS == FUNC) C.NOBODY[LEVELINDEX(LEVEL)].push_back(FCP);
}

void MAPNAMEFOUND(CTP FCP) {
  if (!FCP) return;
  int D = DECLOF(FCP);
  if (D < 0) return;
  MAPPOS P = SYMBOLPOS();
  CURRENTMAP->USES.push_back({P.LINE, P.COL, D});
}

void MAPBODYSTART(CTP FPROCP) {
  MAPROUTINE R;
  R.NAME = NAMETEXT(FPROCP->NAME);
  R.KIND = LEVEL <= 1                ? MAPROUTINEKIND::PROGRAM
           : FPROCP->KLASS == FUNC ? MAPROUTINEKIND::FUNCTION
                                   : MAPROUTINEKIND::PROCEDURE;
  R.NUMBER = FPROCP->PFNAME;
  R.LEVEL = LEVEL;
  R.START = R.END = NEXTADDR();  // END stays there if the source ends inside the body
  R.DECL = DECLOF(FPROCP);
  if (R.DECL >= 0) {
    R.LINE = CURRENTMAP->DECLS[size_t(R.DECL)].LINE;
    R.COL = CURRENTMAP->DECLS[size_t(R.DECL)].COL;
  } else if (auto M = C.MADE.find(FPROCP); M != C.MADE.end()) {
    R.LINE = M->second.LINE;
    R.COL = M->second.COL;
  }
  int I = int(CURRENTMAP->ROUTINES.size());
  if (R.DECL >= 0) CURRENTMAP->DECLS[size_t(R.DECL)].BODY = I;
  CURRENTMAP->ROUTINES.push_back(R);
  for (int CHILD : C.ORPHANS[LEVELINDEX(LEVEL + 1)]) CURRENTMAP->ROUTINES[size_t(CHILD)].PARENT = I;
  C.ORPHANS[LEVELINDEX(LEVEL + 1)].clear();
  if (LEVEL > 1) C.ORPHANS[LEVELINDEX(LEVEL)].push_back(I);
  std::vector<CTP>& WAITING = C.NOBODY[LEVELINDEX(LEVEL - 1)];
  std::erase(WAITING, FPROCP);
  C.CURRENT = I;
}

void MAPBODYEND(CTP FPROCP) {
  MAPPOS END = SYMBOLPOS();
  if (C.CURRENT < 0) return;
  MAPROUTINE& R = CURRENTMAP->ROUTINES[size_t(C.CURRENT)];
  R.ENDLINE = END.LINE;
  R.ENDCOL = END.COL;
  R.END = NEXTADDR() + 1;
  R.FRAMESIZE = LCMAX - LCAFTERMARKSTACK;
  CURRENTMAP->STATEMENTS.push_back({END.LINE, END.COL, NEXTADDR(), C.CURRENT, true});
  for (CTP P = FPROCP->NEXT; P; P = P->NEXT) {
    int D = DECLOF(P);
    if (D >= 0 && P->KLASS == VARS) CURRENTMAP->DECLS[size_t(D)].PARAMETER = true;
  }
  CLOSEBLOCK(LEVEL, END);
  C.CURRENT = -1;
}

// The blocks still open never end: their names get their attributes
// (type, address, size) while the compiler's records are still there, but
// no routine and no end of scope (ENDLINE 0). An editor meets this case at
// every keystroke while the program is being written.
void MAPSOURCEENDED() {
  for (const std::vector<OPENDECL>& LIST : C.OPEN)
    for (const OPENDECL& O : LIST) {
      COPYATTRIBUTES(CURRENTMAP->DECLS[size_t(O.DECL)], O.ENTRY);
      if (O.ENTRY->KLASS != PROC && O.ENTRY->KLASS != FUNC) continue;
      for (CTP P = O.ENTRY->NEXT; P; P = P->NEXT) {  // its parameters, as its body's end marks them
        int D = DECLOF(P);
        if (D >= 0 && P->KLASS == VARS) CURRENTMAP->DECLS[size_t(D)].PARAMETER = true;
      }
    }
}

void MAPSTATEMENTSTART() {
  MAPPOS P = SYMBOLPOS();
  CURRENTMAP->STATEMENTS.push_back({P.LINE, P.COL, NEXTADDR(), C.CURRENT, false});
}

}  // namespace KESTRIN
