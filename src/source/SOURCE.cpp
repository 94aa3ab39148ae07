#include "source/SOURCE.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>

namespace KESTRIN {

TEXTOUT OUTPUTFILE;
TEXTOUT ERRORFILE;
TEXTOUT CONSOLEFILE;
std::string IOMESSAGE;

namespace {
// The texts of a run held in memory, or null for a run on files.
const INMEMORY* MEMORYRUN = nullptr;
INMEMORY MEMORYTEXTS;
}  // namespace

void USEFILES(FILE* OUT) {
  MEMORYRUN = nullptr;
  CONSOLEFILE.F = OUT;
  CONSOLEFILE.MEMORY = nullptr;
  CONSOLEFILE.BORROWED = true;
  CONSOLEFILE.NAME = "standard output";
  CONSOLEFILE.N = 0;
}

void USEMEMORY(const INMEMORY& M) {
  MEMORYTEXTS = M;
  MEMORYRUN = &MEMORYTEXTS;
  CONSOLEFILE.F = nullptr;
  CONSOLEFILE.MEMORY = M.CONSOLE;
  CONSOLEFILE.BORROWED = true;
  CONSOLEFILE.NAME = "standard output";
  CONSOLEFILE.N = 0;
}

// --------------------------------------------------------------- output
void IOFAIL(const std::string& FILENAME, int ERRNUM) {
  IOMESSAGE = FILENAME + ": " + std::strerror(ERRNUM);
  LEAVEIOFAILURE();
}

namespace {
// Hands the buffered text to the string or the stream; nothing is kept for
// a file that is not open. The console's failures are not reported.
void EMPTYBUFFER(TEXTOUT& T) {
  if (T.MEMORY)
    T.MEMORY->append(T.BUF, T.N);
  else if (T.F && T.N > 0 && std::fwrite(T.BUF, 1, T.N, T.F) != T.N && !T.BORROWED)
    IOFAIL(T.NAME, errno);
  T.N = 0;
}
}  // namespace

void FLUSHFILE(TEXTOUT& T) {
  EMPTYBUFFER(T);
  if (T.F && std::fflush(T.F) != 0 && !T.BORROWED) IOFAIL(T.NAME, errno);
}

// The console's stream keeps its own buffering, as any program's standard
// output does.
void PUTCONSOLE(const std::string& S) {
  PUTSTR(CONSOLEFILE, S);
  EMPTYBUFFER(CONSOLEFILE);
}

// An output file is written over from its start rather than emptied when
// it is opened, and cut behind the last byte written when it is closed:
// emptying a file first makes the file system free its blocks only to take
// them again for the writes, which on some systems costs more than the whole
// compilation. Until the cut, bytes of the old file may follow the new ones,
// so every way out of a run cuts the files it has open, and so does
// CUTOUTPUTFILES on a signal.
namespace {
volatile int OPENFDS[2] = {-1, -1};  // the descriptors of the open output files

// Cuts the file open on FD behind the bytes written so far; only regular
// files can be cut. Uses only calls that may be made in a signal handler.
int CUTFILE(int FD) {
  struct stat ST;
  if (fstat(FD, &ST) != 0 || !S_ISREG(ST.st_mode)) return 0;
  off_t END = lseek(FD, 0, SEEK_CUR);
  return END < 0 ? -1 : ftruncate(FD, END);
}

void FORGETFD(int FD) {
  for (volatile int& O : OPENFDS)
    if (O == FD) O = -1;
}
}  // namespace

void CUTOUTPUTFILES() {
  for (int FD : OPENFDS)
    if (FD >= 0) CUTFILE(FD);
}

void CLOSEFILE(TEXTOUT& T) {
  if (T.MEMORY) {
    EMPTYBUFFER(T);
    T.MEMORY = nullptr;
  }
  if (!T.F) return;
  FLUSHFILE(T);
  FILE* F = T.F;
  T.F = nullptr;
  int CUT = CUTFILE(fileno(F)), E = errno;
  FORGETFD(fileno(F));
  if (CUT != 0) {
    std::fclose(F);
    IOFAIL(T.NAME, E);
  }
  if (std::fclose(F) != 0) IOFAIL(T.NAME, errno);
}

void DISCARDFILE(TEXTOUT& T) {
  if (T.MEMORY) {
    EMPTYBUFFER(T);
    T.MEMORY = nullptr;
  }
  if (!T.F) return;
  if (T.N > 0) (void)!std::fwrite(T.BUF, 1, T.N, T.F);
  T.N = 0;
  std::fflush(T.F);
  CUTFILE(fileno(T.F));
  FORGETFD(fileno(T.F));
  std::fclose(T.F);
  T.F = nullptr;
}

void PUTSTR(TEXTOUT& T, const char* S) {
  while (*S) PUTCH(T, *S++);
}

void PUTBYTES(TEXTOUT& T, const char* P, size_t N) {
  if (T.N + N > sizeof T.BUF) FLUSHFILE(T);
  std::memcpy(T.BUF + T.N, P, N);
  T.N += N;
}

void PUTSTR(TEXTOUT& T, const std::string& S) {
  for (char C : S) PUTCH(T, C);
}

int32_t FILELINE = 0;
int LINEOFFSET = 0;

// --------------------------------------------------------------- source
// The source is read in blocks of 256 KB; a line end is a line feed, a carriage
// return and line feed, or a lone carriage return. A line is taken from the
// block directly whenever the block holds it whole.
namespace {
FILE* INF = nullptr;
std::string INNAME;
constexpr size_t INBUFSIZE = 1 << 18;
// A line is copied and its end looked for sixteen bytes at a time, which
// may reach up to fifteen bytes past the line and past the block's end.
static_assert(1 + (MAXCHCNT + 15) / 16 * 16 <= sizeof LINE);
unsigned char INBUF[INBUFSIZE + MAXCHCNT + 16];
size_t INPOS = 0, INLEN = 0;
bool INATEND = false;
bool LINECUT = false;  // the last line read ended without a line end
int32_t CUTLINES = 0;  // lines read so far that continue a longer one

std::string_view INTEXT;  // the source held in memory, or what is left of it

// Reads up to N bytes of the source into P; 0 at its end.
size_t READSOURCE(unsigned char* P, size_t N) {
  if (!INF) {
    size_t GOT = std::min(N, INTEXT.size());
    std::memcpy(P, INTEXT.data(), GOT);
    INTEXT.remove_prefix(GOT);
    return GOT;
  }
  size_t GOT = std::fread(P, 1, N, INF);
  if (GOT == 0 && std::ferror(INF)) IOFAIL(INNAME, errno);
  return GOT;
}

[[gnu::noinline]] void REFILL(size_t N) {
  std::memmove(INBUF, INBUF + INPOS, INLEN - INPOS);
  INLEN -= INPOS;
  INPOS = 0;
  while (INLEN < N && !INATEND) {
    size_t GOT = READSOURCE(INBUF + INLEN, INBUFSIZE - INLEN);
    if (GOT == 0) INATEND = true;
    INLEN += GOT;
  }
}

// Makes at least N bytes available from INPOS on, unless the file ends
// first.
void ENSURE(size_t N) {
  if (INLEN - INPOS < N && !INATEND) REFILL(N);
}

// Copies the line at P into LINE from LINE[1] on and returns its length:
// the place of its first line end, at most N. With SSE2 sixteen bytes are
// copied and tested at once.
size_t TAKELINE(const unsigned char* P, size_t N) {
#if defined(__SSE2__)
  const __m128i LF = _mm_set1_epi8('\n'), CR = _mm_set1_epi8('\r');
  for (size_t I = 0; I < N; I += 16) {
    __m128i X = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + I));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(LINE + 1 + I), X);
    unsigned ENDS = unsigned(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(X, LF), _mm_cmpeq_epi8(X, CR))));
    if (ENDS) return std::min(N, I + size_t(__builtin_ctz(ENDS)));
  }
  return N;
#else
  size_t I = 0;
  for (; I < N && P[I] != '\n' && P[I] != '\r'; I++) LINE[1 + I] = char(P[I]);
  return I;
#endif
}

bool ISLINEEND(unsigned char C) { return C == '\n' || C == '\r'; }

// Passes the line end at INPOS, if there is one.
void PASSEOLN() {
  ENSURE(2);
  if (INPOS == INLEN) return;
  unsigned char B = INBUF[INPOS++];
  if (B == '\r' && INPOS < INLEN && INBUF[INPOS] == '\n') INPOS++;
}

[[noreturn]] void PREMATUREEND() {
  PUTCONSOLE("PREMATURE END OF SOURCE FILE\n");
  LEAVEENDOFSOURCE();
}
}  // namespace

namespace {
// Whether NAME is the source file itself (a source named like an output
// file, or a link to it), which creating the output would destroy.
bool ISSOURCE(const std::string& NAME) {
  struct stat OUT, IN;
  return INF && stat(NAME.c_str(), &OUT) == 0 && fstat(fileno(INF), &IN) == 0 &&
         OUT.st_dev == IN.st_dev && OUT.st_ino == IN.st_ino;
}
}  // namespace

bool SOURCEEXISTS(const std::string& NAME) {
  struct stat ST;
  return MEMORYRUN || stat(NAME.c_str(), &ST) == 0;
}

void CREATEFILE(TEXTOUT& T, const std::string& NAME) {
  T.NAME = NAME;
  T.N = 0;
  T.MEMORY = nullptr;
  int FD = open(NAME.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (FD < 0) IOFAIL(NAME, errno);
  T.F = fdopen(FD, "w");
  if (!T.F) {
    int E = errno;
    close(FD);
    IOFAIL(NAME, E);
  }
  for (volatile int& O : OPENFDS)
    if (O < 0) {
      O = FD;
      break;
    }
}

void CREATEOUTPUTS(const std::string& OBJECTNAME, const std::string& LISTINGNAME) {
  if (MEMORYRUN) {
    OUTPUTFILE.NAME = OBJECTNAME;
    OUTPUTFILE.MEMORY = MEMORYRUN->OBJECT;
    ERRORFILE.NAME = LISTINGNAME;
    ERRORFILE.MEMORY = MEMORYRUN->LISTING;
    OUTPUTFILE.N = ERRORFILE.N = 0;
    return;
  }
  for (const std::string* NAME : {&OBJECTNAME, &LISTINGNAME})
    if (ISSOURCE(*NAME)) {
      IOMESSAGE = *NAME + ": is the source file being compiled";
      LEAVEIOFAILURE();
    }
  CREATEFILE(OUTPUTFILE, OBJECTNAME);
  CREATEFILE(ERRORFILE, LISTINGNAME);
}

void OPENSOURCE(const std::string& NAME) {
  INNAME = NAME;
  INPOS = INLEN = 0;
  INATEND = false;
  if (MEMORYRUN) {
    INTEXT = MEMORYRUN->SOURCE;
    return;
  }
  INF = std::fopen(NAME.c_str(), "r");
  if (!INF) IOFAIL(NAME, errno);
  struct stat ST;
  if (fstat(fileno(INF), &ST) == 0 && S_ISDIR(ST.st_mode)) {
    CLOSESOURCE();
    IOFAIL(NAME, EISDIR);
  }
}

void CLOSESOURCE() {
  if (INF) std::fclose(INF);
  INF = nullptr;
}

// ----------------------------------------------------------- line reader
// Reads the next non-empty line: at most 120 characters, the rest of a
// longer line being the next line.
void BEGINLINE() {
  for (;;) {
    ENSURE(MAXCHCNT + 2);
    if (INPOS == INLEN) PREMATUREEND();
    if (!ISLINEEND(INBUF[INPOS])) break;
    LINECOUNT++;
    PASSEOLN();
  }
  LINECOUNT++;
  if (LINECUT) {
    CUTLINES++;
    LINEOFFSET += MAXCHCNT;
  } else {
    LINEOFFSET = 0;
  }
  FILELINE = LINECOUNT - CUTLINES;
  size_t N = TAKELINE(INBUF + INPOS, std::min<size_t>(INLEN - INPOS, MAXCHCNT));
  LINELENGTH = int(N);
  MARKLINEEND();
  INPOS += N;
  LINECUT = !(INPOS == INLEN || ISLINEEND(INBUF[INPOS]));
  if (!LINECUT) PASSEOLN();
  CHCNT = 0;
}

void NEXTLINECH() {
  ENDLINE();
  BEGINLINE();
  CH = LINE[++CHCNT];
  ICH = uint8_t(CH);
}

namespace {
void PUTNUMBER(TEXTOUT& T, long N, int WIDTH) {
  char B[24];
  std::snprintf(B, sizeof B, "%*ld", WIDTH, N);
  PUTSTR(T, B);
}

// The mark line: a caret under each position with errors, the numbers of
// the errors there separated by commas.
void WRITEMARKS() {
  PUTSTR(ERRORFILE, "****");
  int LASTPOS = 0, FREEPOS = 1;
  for (int K = 1; K <= ERRINX; K++) {
    int POS = ERRLIST[K].POS, NMR = ERRLIST[K].NMR;
    if (POS == LASTPOS) {
      PUTCH(ERRORFILE, ',');
    } else {
      for (; FREEPOS < POS; FREEPOS++) PUTCH(ERRORFILE, ' ');
      PUTCH(ERRORFILE, '^');
      LASTPOS = POS;
    }
    int WIDTH = NMR < 10 ? 1 : NMR < 100 ? 2 : 3;
    PUTNUMBER(ERRORFILE, NMR, WIDTH);
    FREEPOS += WIDTH + 1;
  }
  PUTLN(ERRORFILE);
}
}  // namespace

void ENDLINE() {
  if (ERRINX > 0) {
    TTYOUT();
    PUTLN(ERRORFILE);
    PUTCH(ERRORFILE, ' ');
    PUTNUMBER(ERRORFILE, LINECOUNT, 4);
    PUTCH(ERRORFILE, ' ');
    for (int I = 1; I <= LINELENGTH; I++) PUTCH(ERRORFILE, LINE[I]);
    PUTLN(ERRORFILE);
    WRITEMARKS();
    ERRINX = 0;
  }
  SETHSP();
}

void ERROR(int FERRNR) {
  ERRFLAG = true;
  if (ERRINX >= ERRMAX - 1) {
    ERRLIST[ERRMAX].NMR = 255;
    ERRINX = ERRMAX;
  } else {
    ERRINX++;
    ERRLIST[ERRINX].NMR = uint16_t(FERRNR);
  }
  ERRLIST[ERRINX].POS = uint8_t(CHCNT);
}

void INITSOURCESTATE() {
  INTEXT = {};
  INPOS = INLEN = 0;
  INATEND = false;
  LINECUT = false;
  CUTLINES = 0;
  FILELINE = 0;
  LINEOFFSET = 0;
  IOMESSAGE.clear();
}

}  // namespace KESTRIN
