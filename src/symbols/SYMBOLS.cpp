#include "symbols/SYMBOLS.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "source/SOURCE.h"
#include "sourcemap/SOURCEMAP.h"

namespace KESTRIN {

// How the tables answer the searches of the scopes' trees.
//
// A scope behaves as an unbalanced binary tree sorted by name: an entry
// goes right of the entries whose names are less or equal, so a search
// meets the entries of one name oldest first. A scope declared in sorted
// order would make such a tree a list, so here each scope is a hash table
// from a name to its CHAIN: how many entries the name has in the scope, the
// oldest of them, and the first entry of each class with its place among
// them. That is all a search reads off the tree: the entry it stops at and
// the entries of other classes it passes on the way (one 103 each).
//
// A scope is named by its root, the first entry entered into it, and
// DISPLAY holds roots. Only one search starts below a root: a forward
// routine's scope is shown again from its first parameter on. The tree is
// built in order of entry, so every parent is older than its children, and
// the entries below an entry N are the longest run of entries younger than
// N around N in (name, order of entry) order; SUBTREEINDEX builds a table
// of that run.
//
// Looking into every scope of the display would cost a probe per level,
// though most names are bound in one or two. So each name also keeps a
// BINDING for every level it was entered at, innermost first: the root of
// the scope last looked into there and that scope's chain of the name. A
// search visits only those levels; a binding whose root is no longer its
// level's DISPLAY entry is looked up afresh. A level without a binding
// holds no entry of the name, since a scope is only ever shown at the level
// its entries were entered at (a forward routine's scope too: one above the
// scope that holds the routine).

// The entries of one name in one scope.
struct CHAIN {
  uint32_t COUNT = 0;
  uint8_t CLASSES = 0;       // the classes that have an entry here, as bits
  IDCLASS OLDCLASS = TYPES;  // the class of OLDEST
  uint32_t FIRSTAT[6];       // place of the first entry of each class
  CTP FIRST[6] = {};         // the first entry of each class, nil if none
  CTP OLDEST = nullptr;
};

// A name's binding at one display level.
struct BINDING {
  CTP ROOT;           // the root of the scope last looked into there
  const CHAIN* HELD;  // that scope's entries of the name, nil if none
  BINDING* OUTER;     // the binding at the next lower level that has one
  int LEVEL;
};

// An open-addressed table from names to records: a power of two of slots,
// at most half of them used, a free slot without a record. Every table
// has slots from its start on.
template <class T>
struct KEYSLOT {
  uint64_t KEY;
  T* AT;
};

template <class T>
struct KEYTABLE {
  unsigned SHIFT = 64;  // 64 minus the base-2 logarithm of the slot count
  size_t MASK = 0;      // the slot count minus one
  size_t USED = 0;
  KEYSLOT<T>* SLOTS = nullptr;
};

// A scope's entries in order of entry, in the arena.
struct ENTRYLIST {
  CTP* AT;
  uint32_t COUNT;
  uint32_t ROOM;
};

// Scope tables, chains and bindings live in the arena with the entries
// they index: a scope's tables are released with the block that made
// them (see CLOSEBLOCK).
struct SCOPEINDEX {
  CTP ROOT;
  KEYTABLE<CHAIN> NAMES;
  ENTRYLIST ENTRIES;
};

// Every identifier record is made with the tables' bookkeeping of it
// behind it, where nothing outside this file sees it. The record comes
// first, so that the two share one address.
struct TABLEENTRY {
  IDENTIFIER ID;
  uint32_t SEQ;       // the entry's number in order of entry, 0 before
  SCOPEINDEX* SCOPE;  // the table it was entered into, while that lasts
};
static_assert(std::is_standard_layout_v<TABLEENTRY> && offsetof(TABLEENTRY, ID) == 0);

inline TABLEENTRY& ENTRYOF(CTP FCP) { return *reinterpret_cast<TABLEENTRY*>(FCP); }

namespace {

// the top bits of the key's multiplicative hash
template <class T>
size_t SLOTOF(const KEYTABLE<T>& TB, uint64_t KEY) {
  return size_t((KEY * 0x9E3779B97F4A7C15ull) >> TB.SHIFT);
}

// The slot of the name, or the free slot it would take. A free slot's key
// is 0, so it ends the probe for the key 0 as well.
template <class T>
KEYSLOT<T>& SLOTFOR(KEYTABLE<T>& TB, uint64_t KEY) {
  KEYSLOT<T>* SLOTS = TB.SLOTS;
  size_t I = SLOTOF(TB, KEY);
  while (SLOTS[I].KEY != KEY && SLOTS[I].AT) I = (I + 1) & TB.MASK;
  return SLOTS[I];
}

template <class T>
T* FINDKEY(KEYTABLE<T>& TB, uint64_t KEY) {
  return SLOTFOR(TB, KEY).AT;
}

// Moves the table's records into FRESH, zeroed slots twice as many (eight
// for a table without slots).
template <class T>
void REHASH(KEYTABLE<T>& TB, KEYSLOT<T>* FRESH) {
  KEYSLOT<T>* OLD = TB.SLOTS;
  size_t OLDSIZE = OLD ? TB.MASK + 1 : 0;
  size_t SIZE = OLD ? OLDSIZE * 2 : 8;
  TB.SHIFT = unsigned(64 - __builtin_ctzll(SIZE));
  TB.MASK = SIZE - 1;
  TB.SLOTS = FRESH;
  for (size_t I = 0; I < OLDSIZE; I++)
    if (OLD[I].AT) SLOTFOR(TB, OLD[I].KEY) = OLD[I];
}

template <class T>
size_t GROWNSIZE(const KEYTABLE<T>& TB) {
  return TB.SLOTS ? 2 * (TB.MASK + 1) : 8;
}

// A scope's table grows in the arena; the slots it leaves stay there
// until its block is released.
template <class T>
void GROW(KEYTABLE<T>& TB) {
  REHASH(TB, static_cast<KEYSLOT<T>*>(ARENAALLOC(GROWNSIZE(TB) * sizeof(KEYSLOT<T>))));
}

template <class T>
bool FULL(const KEYTABLE<T>& TB) {
  return 2 * (TB.USED + 1) > TB.MASK + 1;
}

// The slot of the name, taken for it when it had none; the caller then
// puts a record into a new one.
template <class T>
KEYSLOT<T>& CLAIM(KEYTABLE<T>& TB, uint64_t KEY) {
  KEYSLOT<T>* SLOT = &SLOTFOR(TB, KEY);
  if (SLOT->AT) return *SLOT;
  if (FULL(TB)) {
    GROW(TB);
    SLOT = &SLOTFOR(TB, KEY);
  }
  TB.USED++;
  SLOT->KEY = KEY;
  return *SLOT;
}

template <class T>
T* NEWRECORD() {
  return static_cast<T*>(ARENAALLOC(sizeof(T)));
}

void APPEND(ENTRYLIST& L, CTP E) {
  if (L.COUNT == L.ROOM) {
    uint32_t ROOM = L.ROOM ? 2 * L.ROOM : 8;
    CTP* AT = static_cast<CTP*>(ARENAALLOC(ROOM * sizeof(CTP)));
    if (L.COUNT) std::memcpy(AT, L.AT, L.COUNT * sizeof(CTP));
    L.AT = AT;
    L.ROOM = ROOM;
  }
  L.AT[L.COUNT++] = E;
}
}  // namespace

namespace {
std::unordered_map<CTP, SCOPEINDEX*> SUBTREES;
uint32_t ENTRYSEQ = 0;

// Each name's innermost binding. This table outlives blocks, so it lives
// on the heap and a name leaves it when its last binding goes.
KEYTABLE<BINDING> BOUND;
std::vector<KEYSLOT<BINDING>> BOUNDSLOTS;

// The names given a binding at each display level, so that a finished
// block can take its levels' bindings back.
std::vector<uint64_t> LEVELKEYS[DISPLIMIT + 1];

void GROWBOUND() {
  std::vector<KEYSLOT<BINDING>> FRESH(GROWNSIZE(BOUND), KEYSLOT<BINDING>{0, nullptr});
  REHASH(BOUND, FRESH.data());
  BOUNDSLOTS = std::move(FRESH);
}

// The name's binding slot, taken for it when it had none.
KEYSLOT<BINDING>& CLAIMBOUND(uint64_t KEY) {
  KEYSLOT<BINDING>* SLOT = &SLOTFOR(BOUND, KEY);
  if (SLOT->AT) return *SLOT;
  if (FULL(BOUND)) {
    GROWBOUND();
    SLOT = &SLOTFOR(BOUND, KEY);
  }
  BOUND.USED++;
  SLOT->KEY = KEY;
  return *SLOT;
}

// Empties a slot of BOUND; the records further along its probe sequence
// that would no longer be found move back into the gap.
void UNBIND(KEYSLOT<BINDING>* SLOT) {
  KEYSLOT<BINDING>* SLOTS = BOUND.SLOTS;
  size_t GAP = size_t(SLOT - SLOTS);
  for (size_t I = (GAP + 1) & BOUND.MASK; SLOTS[I].AT; I = (I + 1) & BOUND.MASK) {
    size_t HOME = SLOTOF(BOUND, SLOTS[I].KEY);
    // the record at I stays when its home lies cyclically in (GAP, I]
    bool STAYS = GAP < I ? (GAP < HOME && HOME <= I) : (GAP < HOME || HOME <= I);
    if (STAYS) continue;
    SLOTS[GAP] = SLOTS[I];
    GAP = I;
  }
  SLOTS[GAP] = KEYSLOT<BINDING>{0, nullptr};
  BOUND.USED--;
}

SCOPEINDEX* NEWSCOPE(CTP ROOT) {
  SCOPEINDEX* S = NEWRECORD<SCOPEINDEX>();
  S->ROOT = ROOT;
  GROW(S->NAMES);
  return S;
}

CHAIN& NAMECHAIN(SCOPEINDEX* S, uint64_t KEY) {
  KEYSLOT<CHAIN>& SLOT = CLAIM(S->NAMES, KEY);
  if (!SLOT.AT) SLOT.AT = NEWRECORD<CHAIN>();
  return *SLOT.AT;
}

void ADDENTRY(SCOPEINDEX* S, CHAIN& C, CTP E) {
  if (C.COUNT == 0) {
    C.OLDEST = E;
    C.OLDCLASS = E->KLASS;
  }
  if (!C.FIRST[E->KLASS]) {
    C.FIRST[E->KLASS] = E;
    C.FIRSTAT[E->KLASS] = C.COUNT;
    C.CLASSES |= uint8_t(1u << E->KLASS);
  }
  C.COUNT++;
  APPEND(S->ENTRIES, E);
}

bool KEYLESS(CTP A, CTP B) {
  return A->NAME < B->NAME || (A->NAME == B->NAME && ENTRYOF(A).SEQ < ENTRYOF(B).SEQ);
}

SCOPEINDEX* SUBTREEINDEX(CTP N) {
  auto FOUND = SUBTREES.find(N);
  if (FOUND != SUBTREES.end()) return FOUND->second;
  const ENTRYLIST& ALL = ENTRYOF(N).SCOPE->ENTRIES;
  std::vector<CTP> SORTED(ALL.AT, ALL.AT + ALL.COUNT);
  std::sort(SORTED.begin(), SORTED.end(), KEYLESS);
  size_t AT = size_t(std::find(SORTED.begin(), SORTED.end(), N) - SORTED.begin());
  size_t LO = AT, HI = AT + 1;
  while (LO > 0 && ENTRYOF(SORTED[LO - 1]).SEQ > ENTRYOF(N).SEQ) LO--;
  while (HI < SORTED.size() && ENTRYOF(SORTED[HI]).SEQ > ENTRYOF(N).SEQ) HI++;
  std::vector<CTP> RUN(SORTED.begin() + long(LO), SORTED.begin() + long(HI));
  std::sort(RUN.begin(), RUN.end(), [](CTP A, CTP B) { return ENTRYOF(A).SEQ < ENTRYOF(B).SEQ; });
  SCOPEINDEX* S = NEWSCOPE(N);
  for (CTP E : RUN) ADDENTRY(S, NAMECHAIN(S, ALPHAKEY(E->NAME)), E);
  SUBTREES[N] = S;
  return S;
}

// The table of the tree whose root is R.
SCOPEINDEX* INDEXOF(CTP R) {
  if (ENTRYOF(R).SCOPE && ENTRYOF(R).SCOPE->ROOT == R) return ENTRYOF(R).SCOPE;
  return SUBTREEINDEX(R);
}

const CHAIN* FINDCHAIN(CTP ROOT, uint64_t KEY) {
  if (!ROOT) return nullptr;
  return FINDKEY(INDEXOF(ROOT)->NAMES, KEY);
}

// An entry of the name went into the scope ROOT at level TOP, whose
// entries of it are now HELD: the name's binding at TOP shows them, and so
// does any other binding still on that scope.
void BIND(uint64_t KEY, CTP ROOT, const CHAIN* HELD) {
  BINDING** LINK = &CLAIMBOUND(KEY).AT;
  for (BINDING* B = *LINK; B; B = B->OUTER)
    if (B->ROOT == ROOT) B->HELD = HELD;
  while (*LINK && (*LINK)->LEVEL > TOP) LINK = &(*LINK)->OUTER;
  if (!*LINK || (*LINK)->LEVEL < TOP) {
    BINDING* B = NEWRECORD<BINDING>();
    B->OUTER = *LINK;
    B->LEVEL = TOP;
    *LINK = B;
    LEVELKEYS[TOP].push_back(KEY);
  }
  (*LINK)->ROOT = ROOT;
  (*LINK)->HELD = HELD;
}

// The binding's level shows another scope now: what does it hold?
void REBIND(BINDING* B, uint64_t KEY) {
  B->ROOT = DISPLAY[B->LEVEL];
  B->HELD = FINDCHAIN(B->ROOT, KEY);
}

#ifndef NDEBUG
// Every open level shows the name as its scope holds it: a level without
// a binding holds none of it, a binding still on its level's scope holds
// exactly what that scope does.
void CHECKBINDINGS(uint64_t KEY) {
  const BINDING* B = FINDKEY(BOUND, KEY);
  while (B && B->LEVEL > TOP) B = B->OUTER;
  for (int D = TOP; D >= 0; D--) {
    if (B && B->LEVEL > D) B = B->OUTER;
    const CHAIN* HELD = FINDCHAIN(DISPLAY[D], KEY);
    if (!B || B->LEVEL != D)
      assert(!HELD);
    else if (B->ROOT == DISPLAY[D])
      assert(B->HELD == HELD);
  }
}
#endif

// Reports an error N times at the current position. Past the tenth error
// of a line further reports change nothing, so at most ten are made.
void REPEATERROR(int NMR, uint32_t TIMES) {
  for (uint32_t I = 0; I < TIMES && I < ERRMAX; I++) ERROR(NMR);
}

// The first entry of a class in FIDCLS among a scope's entries of the
// name, nil if there is none; every entry of another class met before it
// is a 103.
CTP MEET(const CHAIN* C, SETOFIDS FIDCLS) {
  if ((FIDCLS.BITS >> C->OLDCLASS) & 1) return C->OLDEST;
  uint32_t AT = C->COUNT;  // entries of the wrong class met first
  CTP FOUND = nullptr;
  for (unsigned WANTED = C->CLASSES & FIDCLS.BITS; WANTED != 0; WANTED &= WANTED - 1) {
    int K = __builtin_ctz(WANTED);
    if (C->FIRSTAT[K] < AT) {
      AT = C->FIRSTAT[K];
      FOUND = C->FIRST[K];
    }
  }
  if (PRTERR) REPEATERROR(103, AT);
  return FOUND;
}
}  // namespace

CTP NEWIDENTIFIER(const ALPHA& NAME, IDCLASS KLASS, STP IDTYPE) {
  TABLEENTRY* E = static_cast<TABLEENTRY*>(ARENAALLOC(sizeof(TABLEENTRY)));
  CTP P = &E->ID;
  P->NAME = NAME;
  P->KLASS = KLASS;
  P->IDTYPE = IDTYPE;
  NAMEMADE(P);
  return P;
}

void ENTERID(CTP FCP) {
  ENTRYOF(FCP).SEQ = ++ENTRYSEQ;
  if (!DISPLAY[TOP]) {
    DISPLAY[TOP] = FCP;
    ENTRYOF(FCP).SCOPE = NEWSCOPE(FCP);
  }
  SCOPEINDEX* S = INDEXOF(DISPLAY[TOP]);
  const uint64_t KEY = ALPHAKEY(FCP->NAME);
  CHAIN& C = NAMECHAIN(S, KEY);
  REPEATERROR(101, C.COUNT);
  if (!ENTRYOF(FCP).SCOPE) ENTRYOF(FCP).SCOPE = S;
  ADDENTRY(S, C, FCP);
  BIND(KEY, S->ROOT, &C);
  NAMEENTERED(FCP);
}

void REOPENSCOPE(CTP ROOT) {
  DISPLAY[TOP] = ROOT;
  if (!ROOT) return;
  SCOPEINDEX* S = INDEXOF(ROOT);
  for (uint32_t I = 0; I < S->ENTRIES.COUNT; I++) {
    const uint64_t KEY = ALPHAKEY(S->ENTRIES.AT[I]->NAME);
    BIND(KEY, S->ROOT, FINDKEY(S->NAMES, KEY));
  }
}

BLOCKMARK MARKBLOCK() { return BLOCKMARK{ARENATOP(), ENTRYSEQ}; }

bool REUSEBLOCKS = true;

namespace {
// The parameters made inside the released storage move below it: their
// records are kept aside while it is released, then allocated again and
// chained to the routine in their order.
std::vector<TABLEENTRY> KEPT;

void SETASIDE(CTP ROUTINE, uint32_t SEQ) {
  KEPT.clear();
  for (CTP P = ROUTINE->NEXT; P && ENTRYOF(P).SEQ > SEQ; P = P->NEXT) {
    KEPT.push_back(ENTRYOF(P));
    KEPT.back().SCOPE = nullptr;
  }
}

void PUTBACK(CTP ROUTINE) {
  if (KEPT.empty()) return;
  CTP* LINK = &ROUTINE->NEXT;
  for (const TABLEENTRY& K : KEPT) {
    TABLEENTRY* E = static_cast<TABLEENTRY*>(ARENAALLOC(sizeof(TABLEENTRY)));
    *E = K;
    *LINK = &E->ID;
    LINK = &E->ID.NEXT;
  }
}
}  // namespace

void CLOSEBLOCK(const BLOCKMARK& M, CTP ROUTINE) {
  if (!REUSEBLOCKS) return;
  for (int L = DISPLIMIT; L >= TOP; L--) {
    for (uint64_t KEY : LEVELKEYS[L]) {
      KEYSLOT<BINDING>& SLOT = SLOTFOR(BOUND, KEY);
      assert(SLOT.AT && SLOT.AT->LEVEL == L);
      SLOT.AT = SLOT.AT->OUTER;
      if (!SLOT.AT) UNBIND(&SLOT);
    }
    LEVELKEYS[L].clear();
  }
  if (CTP OWN = DISPLAY[TOP]) {
    SCOPEINDEX* S = INDEXOF(OWN);
    for (uint32_t I = 0; I < S->ENTRIES.COUNT; I++)
      if (ENTRYOF(S->ENTRIES.AT[I]).SCOPE == S) ENTRYOF(S->ENTRIES.AT[I]).SCOPE = nullptr;
    SUBTREES.erase(OWN);
    *S = SCOPEINDEX{};
  }
  std::erase_if(SUBTREES, [&M](const auto& P) { return ENTRYOF(P.first).SEQ > M.SEQ; });
  SETASIDE(ROUTINE, M.SEQ);
  ARENARELEASE(M.STORAGE);
  PUTBACK(ROUTINE);
}

void SEARCHSECTION(CTP FCP, CTP& FCP1) {
  const CHAIN* C = FINDCHAIN(FCP, ALPHAKEY(ID));
  FCP1 = C ? C->OLDEST : nullptr;
  NAMEFOUND(FCP1);
}

namespace {
// The stand-by entry of an undeclared name: the first of the classes
// TYPES, VARS, FIELD, KONST, PROC in FIDCLS, else FUNC.
CTP STANDBY(SETOFIDS FIDCLS) {
  if (IN(TYPES, FIDCLS)) return UTYPPTR;
  if (IN(VARS, FIDCLS)) return UVARPTR;
  if (IN(FIELD, FIDCLS)) return UFLDPTR;
  if (IN(KONST, FIDCLS)) return UCSPTR;
  if (IN(PROC, FIDCLS)) return UPRCPTR;
  return UFCTPTR;
}

// The search from the binding B on, outwards, with every report it makes.
CTP SEARCHFROM(BINDING* B, uint64_t KEY, SETOFIDS FIDCLS) {
  CTP FCP = nullptr;
  for (; B && !FCP; B = B->OUTER) {
    if (B->LEVEL > TOP) continue;
    if (B->ROOT != DISPLAY[B->LEVEL]) REBIND(B, KEY);
    if (B->HELD) FCP = MEET(B->HELD, FIDCLS);
  }
  if (FCP || !PRTERR) return FCP;
  ERROR(104);
  return STANDBY(FIDCLS);
}
}  // namespace

// Only the levels the name is bound at are looked at, innermost first.
// Most searches end at the first binding of an open level that is still
// on its scope, whose oldest entry has a wanted class, so nothing is
// reported; any other search goes on in SEARCHFROM.
void SEARCHID(SETOFIDS FIDCLS, CTP& FCP) {
  const uint64_t KEY = ALPHAKEY(ID);
#ifndef NDEBUG
  CHECKBINDINGS(KEY);
#endif
  BINDING* B = FINDKEY(BOUND, KEY);
  for (; B; B = B->OUTER) {
    if (B->LEVEL > TOP) continue;
    if (B->ROOT != DISPLAY[B->LEVEL]) break;
    const CHAIN* C = B->HELD;
    if (!C) continue;
    if (!((FIDCLS.BITS >> C->OLDCLASS) & 1)) break;
    FCP = C->OLDEST;
    NAMEFOUND(FCP);
    return;
  }
  FCP = SEARCHFROM(B, KEY, FIDCLS);
  NAMEFOUND(FCP);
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
    CP->KEY = uint8_t(I <= 7 ? READKEY + (I - 2) : ORDKEY + (I - 8));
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
  FREESYMBOLS();
  GROWBOUND();
}

void FREESYMBOLS() {
  SUBTREES = {};
  KEPT = {};
  BOUND = {};
  BOUNDSLOTS = {};
  for (std::vector<uint64_t>& K : LEVELKEYS) K = {};
  ENTRYSEQ = 0;
}

}  // namespace KESTRIN
