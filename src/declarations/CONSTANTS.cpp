#include "declarations/DECLARATIONS.h"

#include <unordered_map>
#include <utility>
#include <vector>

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
// by the one before, so the result is a property of the pair alone; a
// chain that comes back to a pair it has met (pointer types that lead back
// to themselves) counts as compatible.
//
// A walk longer than SHORTWALK steps remembers the result of every pair it
// met, so that long chains of structurally equal types (P1 = ^INTEGER,
// Pk = ^Pk-1, the same for Q, each Pk compared with its Qk) cost each pair
// once in the run rather than once per comparison. The results stay right
// because the targets on such a walk no longer change: a pointer's target
// is filled in before its type section ends, and within one only the types
// of constants are compared, whose walks are short. The pairs are kept by
// the descriptors' addresses, which stay theirs to the end of the run
// (RELEASE frees nothing); a RELEASE that freed a block's descriptors
// would have to forget the pairs that name them.
namespace {
constexpr int SHORTWALK = 16;

enum STEPRESULT : uint8_t { SAME, DIFFERENT, GOON };

// One step: the pair is decided, or A and B move to the pair it depends on.
STEPRESULT COMPARESTEP(STP& A, STP& B) {
  COMPTYPESSTEPS++;
  if (A == B || A == nullptr || B == nullptr) return SAME;
  if (A->FORM == B->FORM) {
    switch (A->FORM) {
      case SCALAR:
      case RECORDS:
        return DIFFERENT;
      case ARRAYS:
        if (A->SIZE != B->SIZE) return DIFFERENT;
        [[fallthrough]];
      case SUBRANGE:
      case POINTER:
      case POWER:
        A = A->STYPE;
        B = B->STYPE;
        return GOON;
    }
  }
  if (A->FORM == SUBRANGE) {
    A = A->STYPE;
  } else if (B->FORM == SUBRANGE) {
    B = B->STYPE;
  } else {
    return DIFFERENT;
  }
  return GOON;
}

// The pairs of long walks: their results, or PENDING while the walk that
// met them is under way.
enum REMEMBERED : uint8_t { PENDING, COMPATIBLE, INCOMPATIBLE };
struct PAIRHASH {
  size_t operator()(const std::pair<STP, STP>& P) const {
    uint64_t A = reinterpret_cast<uintptr_t>(P.first), B = reinterpret_cast<uintptr_t>(P.second);
    return size_t((A * 0x9E3779B97F4A7C15u) ^ (B >> 3));
  }
};
std::unordered_map<std::pair<STP, STP>, REMEMBERED, PAIRHASH> RESULTS;
std::vector<REMEMBERED*> WALKED;  // the entries of the pairs the walk met
// The pairs of RESULTS in the order they were met, so that a finished
// block forgets those of its own types (FORGETTYPESOF).
std::vector<std::pair<STP, STP>> MET;

bool LONGWALK(STP A, STP B) {
  WALKED.clear();
  bool SAMETYPES;
  for (;;) {
    auto [IT, NEW] = RESULTS.try_emplace({A, B}, PENDING);
    if (!NEW) {
      SAMETYPES = IT->second != INCOMPATIBLE;  // PENDING: back at a pair of this walk
      break;
    }
    WALKED.push_back(&IT->second);
    MET.push_back({A, B});
    STEPRESULT R = COMPARESTEP(A, B);
    if (R != GOON) {
      SAMETYPES = R == SAME;
      break;
    }
  }
  for (REMEMBERED* P : WALKED) *P = SAMETYPES ? COMPATIBLE : INCOMPATIBLE;
  return SAMETYPES;
}
}  // namespace

uint64_t COMPTYPESSTEPS;

void INITCOMPTYPES() {
  RESULTS.clear();
  MET.clear();
  COMPTYPESSTEPS = 0;
}

size_t COMPTYPESMARK() { return MET.size(); }

// A pair met since MARK that holds a type the block made is forgotten,
// since the type's storage may hold another type later; a pair of older
// types stays remembered and is looked at again when an enclosing block
// ends.
void FORGETTYPESOF(size_t MARK, ARENAMARK STORAGE) {
  size_t KEPT = MARK;
  for (size_t I = MARK; I < MET.size(); I++) {
    if (ARENASINCE(MET[I].first, STORAGE) || ARENASINCE(MET[I].second, STORAGE))
      RESULTS.erase(MET[I]);
    else
      MET[KEPT++] = MET[I];
  }
  MET.resize(KEPT);
}

bool COMPTYPESWALK(STP FSP1, STP FSP2) {
  STP A = FSP1, B = FSP2;
  for (int I = 0; I < SHORTWALK; I++) {
    STEPRESULT R = COMPARESTEP(A, B);
    if (R != GOON) return R == SAME;
  }
  return LONGWALK(FSP1, FSP2);
}

bool ISSTRING(STP FSP) {
  return FSP != nullptr && FSP->FORM == ARRAYS && COMPTYPES(FSP->STYPE, CHARPTR);
}

}  // namespace KESTRIN
