#include "symbols/SYMBOLS.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "source/SOURCE.h"

namespace KESTRIN {

// A scope is, in principle, an unbalanced binary search tree: an entry goes
// right of every entry whose name is less or equal, left of every greater
// one, so entries of one name meet a search oldest first. Declared in
// sorted order such a tree degenerates into a list, so each scope is kept
// here as a hash table instead, which gives every search the same answer:
//
// - the entries of one name in a scope are met oldest first, so a search
//   needs per name only how many there are and, per class, the first one
//   of that class and its place among them;
// - a scope is named by its root, the first entry entered into it.
//
// Only one search can start below a root: a forward-declared routine's
// scope is reopened at its first parameter. That tree is the one built by
// inserting entries in SEQ order, the tree with keys (NAME, SEQ) in which
// every parent is older than its children, so the entries below any entry
// N are the longest run around N in key order of entries younger than N.
// SUBTREEINDEX builds the table of that run.
namespace {
struct CHAIN {
  uint32_t COUNT = 0;
  uint8_t CLASSES = 0;   // the classes that have an entry here, as bits
  uint32_t FIRSTAT[6];   // place of the first entry of each class
  CTP FIRST[6] = {};     // the first entry of each class, nil if none
  CTP OLDEST = nullptr;
};

uint64_t KEYOF(const ALPHA& A) {
  uint64_t K;
  std::memcpy(&K, A.C, 8);
  return K;
}
}  // namespace

// The names of a scope in an open-addressed table (a power of two of
// slots, at most half of them used): each slot holds a name and the place
// of its chain in CHAINS plus one, 0 for a free slot.
struct NAMESLOT {
  uint64_t KEY;
  uint32_t AT;
};

struct SCOPEINDEX {
  CTP ROOT;
  unsigned SHIFT = 63;   // 64 minus the base-2 logarithm of the slot count
  size_t MASK = 0;       // the slot count minus one
  std::vector<NAMESLOT> SLOTS;
  std::vector<CHAIN> CHAINS;
  std::vector<CTP> ENTRIES;  // in order of entry
};

namespace {
// the top bits of the key's multiplicative hash
size_t SLOTOF(const SCOPEINDEX* S, uint64_t KEY) {
  return size_t((KEY * 0x9E3779B97F4A7C15ull) >> S->SHIFT);
}

CHAIN* FINDNAME(SCOPEINDEX* S, uint64_t KEY) {
  if (S->SLOTS.empty()) return nullptr;
  const NAMESLOT* SLOTS = S->SLOTS.data();
  for (size_t I = SLOTOF(S, KEY);; I = (I + 1) & S->MASK) {
    if (SLOTS[I].AT == 0) return nullptr;
    if (SLOTS[I].KEY == KEY) return &S->CHAINS[SLOTS[I].AT - 1];
  }
}

void PLACE(SCOPEINDEX* S, uint64_t KEY, uint32_t AT) {
  size_t I = SLOTOF(S, KEY);
  while (S->SLOTS[I].AT != 0) I = (I + 1) & S->MASK;
  S->SLOTS[I] = NAMESLOT{KEY, AT};
}

void GROW(SCOPEINDEX* S) {
  std::vector<NAMESLOT> OLD = std::move(S->SLOTS);
  size_t SIZE = OLD.empty() ? 8 : OLD.size() * 2;
  S->SHIFT = unsigned(64 - __builtin_ctzll(SIZE));
  S->MASK = SIZE - 1;
  S->SLOTS.assign(SIZE, NAMESLOT{0, 0});
  for (const NAMESLOT& SLOT : OLD)
    if (SLOT.AT != 0) PLACE(S, SLOT.KEY, SLOT.AT);
}

CHAIN& NAMECHAIN(SCOPEINDEX* S, uint64_t KEY) {
  if (CHAIN* C = FINDNAME(S, KEY)) return *C;
  if (2 * (S->CHAINS.size() + 1) > S->SLOTS.size()) GROW(S);
  S->CHAINS.emplace_back();
  PLACE(S, KEY, uint32_t(S->CHAINS.size()));
  return S->CHAINS.back();
}
}  // namespace

namespace {
std::vector<std::unique_ptr<SCOPEINDEX>> SCOPES;
std::unordered_map<CTP, SCOPEINDEX*> SUBTREES;
uint32_t ENTRYSEQ = 0;

SCOPEINDEX* NEWSCOPE(CTP ROOT) {
  SCOPES.push_back(std::make_unique<SCOPEINDEX>());
  SCOPES.back()->ROOT = ROOT;
  return SCOPES.back().get();
}

void ADDENTRY(SCOPEINDEX* S, CTP E) {
  CHAIN& C = NAMECHAIN(S, KEYOF(E->NAME));
  if (C.COUNT == 0) C.OLDEST = E;
  if (!C.FIRST[E->KLASS]) {
    C.FIRST[E->KLASS] = E;
    C.FIRSTAT[E->KLASS] = C.COUNT;
    C.CLASSES |= uint8_t(1u << E->KLASS);
  }
  C.COUNT++;
  S->ENTRIES.push_back(E);
}

bool KEYLESS(CTP A, CTP B) {
  return A->NAME < B->NAME || (A->NAME == B->NAME && A->SEQ < B->SEQ);
}

SCOPEINDEX* SUBTREEINDEX(CTP N) {
  auto FOUND = SUBTREES.find(N);
  if (FOUND != SUBTREES.end()) return FOUND->second;
  std::vector<CTP> SORTED = N->SCOPE->ENTRIES;
  std::sort(SORTED.begin(), SORTED.end(), KEYLESS);
  size_t AT = size_t(std::find(SORTED.begin(), SORTED.end(), N) - SORTED.begin());
  size_t LO = AT, HI = AT + 1;
  while (LO > 0 && SORTED[LO - 1]->SEQ > N->SEQ) LO--;
  while (HI < SORTED.size() && SORTED[HI]->SEQ > N->SEQ) HI++;
  std::vector<CTP> RUN(SORTED.begin() + long(LO), SORTED.begin() + long(HI));
  std::sort(RUN.begin(), RUN.end(), [](CTP A, CTP B) { return A->SEQ < B->SEQ; });
  SCOPEINDEX* S = NEWSCOPE(N);
  for (CTP E : RUN) ADDENTRY(S, E);
  SUBTREES[N] = S;
  return S;
}

// The table of the tree whose root is R.
SCOPEINDEX* INDEXOF(CTP R) {
  if (R->SCOPE && R->SCOPE->ROOT == R) return R->SCOPE;
  return SUBTREEINDEX(R);
}

const CHAIN* FINDCHAIN(CTP ROOT, uint64_t KEY) {
  if (!ROOT) return nullptr;
  return FINDNAME(INDEXOF(ROOT), KEY);
}

// Reports an error N times at the current position. Past the tenth error
// of a line further reports change nothing, so at most ten are made.
void REPEATERROR(int NMR, uint32_t TIMES) {
  for (uint32_t I = 0; I < TIMES && I < ERRMAX; I++) ERROR(NMR);
}
}  // namespace

void ENTERID(CTP FCP) {
  FCP->SEQ = ++ENTRYSEQ;
  if (!DISPLAY[TOP]) {
    DISPLAY[TOP] = FCP;
    FCP->SCOPE = NEWSCOPE(FCP);
  }
  SCOPEINDEX* S = INDEXOF(DISPLAY[TOP]);
  if (const CHAIN* C = FINDNAME(S, KEYOF(FCP->NAME))) REPEATERROR(101, C->COUNT);
  if (!FCP->SCOPE) FCP->SCOPE = S;
  ADDENTRY(S, FCP);
}

void SEARCHSECTION(CTP FCP, CTP& FCP1) {
  const CHAIN* C = FINDCHAIN(FCP, KEYOF(ID));
  FCP1 = C ? C->OLDEST : nullptr;
}

void SEARCHID(SETOFIDS FIDCLS, CTP& FCP) {
  FCP = nullptr;
  const uint64_t KEY = KEYOF(ID);
  for (int D = TOP; D >= 0 && !FCP; D--) {
    const CHAIN* C = FINDCHAIN(DISPLAY[D], KEY);
    if (!C) continue;
    uint32_t AT = C->COUNT;  // entries of the wrong class met first
    for (unsigned WANTED = C->CLASSES & FIDCLS.BITS; WANTED != 0; WANTED &= WANTED - 1) {
      int K = __builtin_ctz(WANTED);
      if (C->FIRSTAT[K] < AT) {
        AT = C->FIRSTAT[K];
        FCP = C->FIRST[K];
      }
    }
    if (PRTERR) REPEATERROR(103, AT);
  }
  if (FCP || !PRTERR) return;
  ERROR(104);
  if (IN(TYPES, FIDCLS))
    FCP = UTYPPTR;
  else if (IN(VARS, FIDCLS))
    FCP = UVARPTR;
  else if (IN(FIELD, FIDCLS))
    FCP = UFLDPTR;
  else if (IN(KONST, FIDCLS))
    FCP = UCSPTR;
  else if (IN(PROC, FIDCLS))
    FCP = UPRCPTR;
  else
    FCP = UFCTPTR;
}

void GETBOUNDS(STP FSP, long& FMIN, long& FMAX) {
  FMIN = 0;
  FMAX = 0;
  if (FSP->FORM == SUBRANGE) {
    FMIN = FSP->MIN.IVAL;
    FMAX = FSP->MAX.IVAL;
  } else if (FSP == CHARPTR) {
    FMAX = 127;
  } else if (FSP->FSTFLD != nullptr) {
    FMAX = FSP->FSTFLD->VALUES.IVAL;
  }
}

// ------------------------------------------------- standard environment
void ENTERSTDTYPES() {
  INTPTR = NEWSTRUCTURE(SCALAR, INTSIZE);
  CHARPTR = NEWSTRUCTURE(SCALAR, CHARSIZE);
  BOOLPTR = NEWSTRUCTURE(SCALAR, BOOLSIZE);
  NILPTR = NEWSTRUCTURE(POINTER, PTRSIZE);
}

void STDNAMES() {
  static const char* const NAMES[13] = {"FALSE", "TRUE", "READ", "WRITE", "NEW",
                                        "RELEASE", "READLN", "WRITELN", "ORD",
                                        "CHR", "ODD", "EOLN", "EOF"};
  for (int I = 0; I < 13; I++) NA[I] = MAKEALPHA(NAMES[I]);
}

void ENTERSTNAMES() {
  ENTERID(NEWIDENTIFIER(MAKEALPHA("INTEGER"), TYPES, INTPTR));
  ENTERID(NEWIDENTIFIER(MAKEALPHA("CHAR"), TYPES, CHARPTR));
  ENTERID(NEWIDENTIFIER(MAKEALPHA("BOOLEAN"), TYPES, BOOLPTR));
  CTP PREVIOUS = nullptr;
  for (int I = 0; I <= 1; I++) {
    CTP CP = NEWIDENTIFIER(NA[I], KONST, BOOLPTR);
    CP->NEXT = PREVIOUS;
    CP->VALUES.IVAL = I;
    ENTERID(CP);
    PREVIOUS = CP;
  }
  BOOLPTR->FSTFLD = PREVIOUS;
  ENTERID(NEWIDENTIFIER(MAKEALPHA("NIL"), KONST, NILPTR));
  for (int I = 2; I <= 12; I++) {
    CTP CP = NEWIDENTIFIER(NA[I], I <= 7 ? PROC : FUNC, nullptr);
    CP->PFDECKIND = STANDARD;
    CP->KEY = uint8_t(I <= 7 ? I - 1 : I - 7);
    ENTERID(CP);
  }
}

void ENTERUNDECL() {
  UTYPPTR = NEWIDENTIFIER(BLANKALPHA, TYPES, nullptr);
  UCSPTR = NEWIDENTIFIER(BLANKALPHA, KONST, nullptr);
  UVARPTR = NEWIDENTIFIER(BLANKALPHA, VARS, nullptr);
  UVARPTR->VKIND = ACTUAL;
  UFLDPTR = NEWIDENTIFIER(BLANKALPHA, FIELD, nullptr);
  UPRCPTR = NEWIDENTIFIER(BLANKALPHA, PROC, nullptr);
  UPRCPTR->PFDECKIND = DECLARED;
  UFCTPTR = NEWIDENTIFIER(BLANKALPHA, FUNC, nullptr);
  UFCTPTR->PFDECKIND = DECLARED;
}

void INITSYMBOLS() {
  SCOPES.clear();
  SUBTREES.clear();
  ENTRYSEQ = 0;
}

}  // namespace KESTRIN
