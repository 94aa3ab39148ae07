#include "core/CORE.h"

#include <pthread.h>

#include <cstdlib>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace KESTRIN {

SYMBOLN SY;
OPERATORN OP;
VALU VAL;
int32_t LGTH;
ALPHA ID;
int KK;
char CH;
uint8_t ICH;
char LINE[1 + MAXCHCNT + LINESLACK];
int LINELENGTH;
int CHCNT;
int32_t LINECOUNT;
bool ERRFLAG;
int ERRINX;
ERRELEM ERRLIST[ERRMAX + 1];
ADDRRANGE LC;
ADDRRANGE IC;
int32_t ICN;
int32_t CODEROOM;
LIMITSTATE FRAMELIMIT;
bool ROUTINELIMITREPORTED;
bool CODELIMITREPORTED;
uint8_t CODEBUF[CODEBUFSIZE];
int32_t SUMCHECK;
int32_t NPROC;
int32_t MXINT10;
bool PRTERR;
bool PFCTTEST;
STP INTPTR, CHARPTR, BOOLPTR, NILPTR;
CTP UTYPPTR, UCSPTR, UVARPTR, UFLDPTR, UPRCPTR, UFCTPTR;
CTP FWPTR;
CTP PROGPTR;
int LEVEL;
int TOP;
int SAVETOP;
CTP DISPLAY[DISPLIMIT + 1];
ATTR GATTR;
ALPHA NA[13];
int DEPTH;

SETOFSYS CONSTBEGSYS, SIMPTYPEBEGSYS, TYPEBEGSYS, TYPEDELS, BLOCKBEGSYS,
    SELECTSYS, FACBEGSYS, STATBEGSYS;

const ALPHA BLANKALPHA = MAKEALPHA("");

ALPHA MAKEALPHA(const char* S) {
  ALPHA A;
  std::memset(A.C, ' ', 8);
  for (int I = 0; I < 8 && S[I] != 0; I++) A.C[I] = S[I];
  return A;
}

void FILLSYMBOLSETS() {
  CONSTBEGSYS = {IDENT, INTCONST, STRINGCONST, ADDOP};
  SIMPTYPEBEGSYS = CONSTBEGSYS + SETOFSYS{LPARENT};
  TYPEBEGSYS = SIMPTYPEBEGSYS + SETOFSYS{ARROW, SETSY, PACKEDSY, ARRAYSY, RECORDSY};
  TYPEDELS = {SETSY, ARRAYSY, RECORDSY};
  BLOCKBEGSYS = {CONSTSY, TYPESY, VARSY, FUNCSY, PROCSY, BEGINSY};
  SELECTSYS = {LBRACK, PERIOD, ARROW};
  FACBEGSYS = {IDENT, INTCONST, STRINGCONST, NOTSY, LPARENT, LBRACK};
  STATBEGSYS = {BEGINSY, IFSY, CASESY, REPEATSY, WHILESY, FORSY};
}

void INITCORESTATE() {
  SY = OTHERSY;
  OP = NOOP;
  VAL = VALU{0, nullptr};
  LGTH = 0;
  ID = BLANKALPHA;
  KK = 0;
  CH = ' ';
  ICH = uint8_t(' ');
  std::memset(LINE, ' ', sizeof LINE);
  LINELENGTH = 0;
  MARKLINEEND();
  CHCNT = 0;
  LINECOUNT = 0;
  ERRFLAG = false;
  ERRINX = 0;
  std::memset(ERRLIST, 0, sizeof ERRLIST);
  LC = LCAFTERMARKSTACK;
  IC = 0;
  ICN = 0;
  CODEROOM = CODEBUFSIZE;
  FRAMELIMIT = WITHINLIMIT;
  ROUTINELIMITREPORTED = false;
  CODELIMITREPORTED = false;
  std::memset(CODEBUF, 0, sizeof CODEBUF);
  SUMCHECK = 0;
  NPROC = 1;
  MXINT10 = MAXINT / 10;
  PRTERR = true;
  PFCTTEST = false;
  INTPTR = CHARPTR = BOOLPTR = NILPTR = nullptr;
  UTYPPTR = UCSPTR = UVARPTR = UFLDPTR = UPRCPTR = UFCTPTR = nullptr;
  FWPTR = nullptr;
  PROGPTR = nullptr;
  LEVEL = 0;
  TOP = 0;
  SAVETOP = 0;
  for (CTP& D : DISPLAY) D = nullptr;
  GATTR = ATTR{};
  for (ALPHA& A : NA) A = BLANKALPHA;
  DEPTH = 0;
}

// ------------------------------------------------------ non-local exits
// The address sanitizer clears the marks of the frames an exception
// unwinds only while the stack in use is small; deeply nested source
// leaves it far larger. In such a build the whole stack of the compiling
// thread is cleared before the exception is thrown.
static void CLEARSTACKMARKS() {
#if defined(__SANITIZE_ADDRESS__)
  pthread_attr_t A;
  if (pthread_getattr_np(pthread_self(), &A) != 0) return;
  void* LOW;
  size_t SIZE;
  if (pthread_attr_getstack(&A, &LOW, &SIZE) == 0) __asan_unpoison_memory_region(LOW, SIZE);
  pthread_attr_destroy(&A);
#endif
}

void LEAVEENDOFSOURCE() {
  CLEARSTACKMARKS();
  throw ENDOFSOURCE{};
}

void LEAVEIOFAILURE() {
  CLEARSTACKMARKS();
  throw IOFAILURE{};
}

void LEAVETOODEEP() {
  CLEARSTACKMARKS();
  throw TOODEEP{};
}

// ---------------------------------------------------------------- arena
// Records are cut from a stack of chunks taken from the heap in large
// pieces. A mark names a place in the stack; releasing to it makes
// everything cut since then free for reuse, zeroed again, while the chunks
// stay with the arena until RELEASEALL. A chunk above the current one is a
// spare, kept from an earlier release.
namespace {
constexpr size_t CHUNKSIZE = size_t{1} << 18;
struct CHUNK {
  char* AT;
  size_t SIZE;
  size_t USED;
};
std::vector<CHUNK> CHUNKS;
size_t CURRENT = 0;   // the chunk being cut; CHUNKS is empty or holds it
size_t INUSE = 0;     // bytes cut and not released, in every chunk
size_t PEAK = 0;      // the most INUSE has been since RESETARENAPEAK

// Under the address sanitizer the free part of every chunk is poisoned,
// so that a record used after its block was released is reported.
void POISON(char* P, size_t BYTES) {
#if defined(__SANITIZE_ADDRESS__)
  __asan_poison_memory_region(P, BYTES);
#else
  (void)P, (void)BYTES;
#endif
}

void UNPOISON(char* P, size_t BYTES) {
#if defined(__SANITIZE_ADDRESS__)
  __asan_unpoison_memory_region(P, BYTES);
#else
  (void)P, (void)BYTES;
#endif
}

// Moves on to a chunk with room for BYTES: the next spare if it is large
// enough, else a new chunk put in front of the spares.
void NEXTCHUNK(size_t BYTES) {
  size_t NEXT = CHUNKS.empty() ? 0 : CURRENT + 1;
  if (NEXT == CHUNKS.size() || CHUNKS[NEXT].SIZE < BYTES) {
    size_t SIZE = BYTES > CHUNKSIZE ? BYTES : CHUNKSIZE;
    char* P = static_cast<char*>(std::calloc(1, SIZE));
    if (!P) throw std::bad_alloc();
    POISON(P, SIZE);
    CHUNKS.insert(CHUNKS.begin() + long(NEXT), CHUNK{P, SIZE, 0});
  }
  CURRENT = NEXT;
}
}  // namespace

void* ARENAALLOC(size_t BYTES) {
  BYTES = (BYTES + 15) & ~size_t{15};
  if (CHUNKS.empty() || CHUNKS[CURRENT].USED + BYTES > CHUNKS[CURRENT].SIZE) NEXTCHUNK(BYTES);
  CHUNK& C = CHUNKS[CURRENT];
  char* P = C.AT + C.USED;
  C.USED += BYTES;
  INUSE += BYTES;
  UNPOISON(P, BYTES);
  return P;
}

ARENAMARK ARENATOP() {
  if (CHUNKS.empty()) return ARENAMARK{0, 0};
  return ARENAMARK{CURRENT, CHUNKS[CURRENT].USED};
}

void ARENARELEASE(ARENAMARK M) {
  if (CHUNKS.empty()) return;
  if (INUSE > PEAK) PEAK = INUSE;
  for (size_t I = CURRENT + 1; I-- > M.CHUNK;) {
    CHUNK& C = CHUNKS[I];
    size_t FROM = I == M.CHUNK ? M.USED : 0;
    std::memset(C.AT + FROM, 0, C.USED - FROM);
    POISON(C.AT + FROM, C.USED - FROM);
    INUSE -= C.USED - FROM;
    C.USED = FROM;
  }
  CURRENT = M.CHUNK;
}

bool ARENASINCE(const void* P, ARENAMARK M) {
  const char* C = static_cast<const char*>(P);
  for (size_t I = M.CHUNK; I < CHUNKS.size() && I <= CURRENT; I++) {
    const CHUNK& K = CHUNKS[I];
    if (C >= K.AT && C < K.AT + K.USED) return I > M.CHUNK || size_t(C - K.AT) >= M.USED;
  }
  return false;
}

size_t ARENAPEAK() { return INUSE > PEAK ? INUSE : PEAK; }

void RESETARENAPEAK() { PEAK = INUSE; }

void RELEASEALL() {
  PEAK = ARENAPEAK();
  for (CHUNK& C : CHUNKS) {
    UNPOISON(C.AT, C.SIZE);
    std::free(C.AT);
  }
  CHUNKS = {};
  CURRENT = 0;
  INUSE = 0;
}

STP NEWSTRUCTURE(STRUCTFORM FORM, int SIZE) {
  STP P = static_cast<STP>(ARENAALLOC(sizeof(STRUCTURE)));
  P->FORM = FORM;
  P->SIZE = ADDRRANGE(SIZE);
  return P;
}

CSP NEWCONSTANT() { return static_cast<CSP>(ARENAALLOC(sizeof(CONSTANT))); }

}  // namespace KESTRIN
