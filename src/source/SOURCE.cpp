#include "source/SOURCE.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>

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
// Every failure before the new outputs are put in place leaves the old ones.
void IOFAIL(const std::string& FILENAME, int ERRNUM) {
  IOMESSAGE = FILENAME + ": " + std::strerror(ERRNUM) + "; nothing was replaced";
  LEAVEIOFAILURE();
}

namespace {
// Hands the buffered text to the string or the stream; nothing is kept for
// a file that is not open.
void EMPTYBUFFER(TEXTOUT& T) {
  size_t N = T.N;
  T.N = 0;
  if (T.MEMORY)
    T.MEMORY->append(T.BUF, N);
  else if (T.F && N > 0 && std::fwrite(T.BUF, 1, N, T.F) != N)
    IOFAIL(T.NAME, errno);
}
}  // namespace

void FLUSHFILE(TEXTOUT& T) {
  EMPTYBUFFER(T);
  if (T.F && std::fflush(T.F) != 0) IOFAIL(T.NAME, errno);
}

// The console's stream keeps its own buffering, as any program's standard
// output does.
void PUTCONSOLE(const std::string& S) {
  PUTSTR(CONSOLEFILE, S);
  EMPTYBUFFER(CONSOLEFILE);
}

// The object file and the listing replace the files of their names whole
// or not at all. Each is written to a new file in the folder of the file it
// replaces (a link's target, so that the link keeps pointing where it did),
// and both take the old ones' places only once both are written and
// closed. A run that fails or is stopped removes its new files instead, and
// the old ones stay exactly as they were. A name that reaches a device is
// written directly, as nothing can take its place.
namespace {
// The new files of the run, named in storage a signal handler may read.
struct TEMPORARY {
  char PATH[PATH_MAX];
  volatile sig_atomic_t LIVE;
};
TEMPORARY TEMPORARIES[2];
unsigned long TEMPORARYCOUNT = 0;

std::string FOLDEROF(const std::string& PATH) {
  size_t SLASH = PATH.rfind('/');
  return SLASH == std::string::npos ? "" : PATH.substr(0, SLASH + 1);
}

// Follows the links from PATH to the file a write would reach; false with
// errno set when a name on the way cannot be looked at. EXISTS tells
// whether that file exists, ST then describes it.
bool FOLLOWLINKS(std::string& PATH, bool& EXISTS, struct stat& ST) {
  EXISTS = false;
  for (int HOPS = 0; HOPS < 40; HOPS++) {
    if (lstat(PATH.c_str(), &ST) != 0) return errno == ENOENT;
    if (!S_ISLNK(ST.st_mode)) {
      EXISTS = true;
      return true;
    }
    char TARGET[PATH_MAX];
    ssize_t N = readlink(PATH.c_str(), TARGET, sizeof TARGET);
    if (N < 0) return false;
    if (size_t(N) == sizeof TARGET) {
      errno = ENAMETOOLONG;
      return false;
    }
    PATH = TARGET[0] == '/' ? std::string(TARGET, N) : FOLDEROF(PATH) + std::string(TARGET, N);
  }
  errno = ELOOP;
  return false;
}

// Creates the new file that is to replace FINAL, in FINAL's folder, under a
// hidden name of its own: a descriptor, or -1 with errno set.
int CREATETEMPORARY(const std::string& FINAL, int SLOT) {
  TEMPORARY& T = TEMPORARIES[SLOT];
  std::string LAST = FINAL.substr(FOLDEROF(FINAL).size(), 100);
  for (int TRY = 0; TRY < 100; TRY++) {
    std::string PATH = FOLDEROF(FINAL) + "." + LAST + "." + std::to_string(getpid()) + "-" +
                       std::to_string(++TEMPORARYCOUNT) + ".tmp";
    if (PATH.size() >= sizeof T.PATH) {
      errno = ENAMETOOLONG;
      return -1;
    }
    std::memcpy(T.PATH, PATH.c_str(), PATH.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    T.LIVE = 1;
    int FD = open(T.PATH, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (FD >= 0) return FD;
    int E = errno;
    T.LIVE = 0;
    errno = E;
    if (E != EEXIST) return -1;
  }
  return -1;
}

void REMOVETEMPORARY(TEXTOUT& T) {
  if (T.SLOT < 0) return;
  unlink(TEMPORARIES[T.SLOT].PATH);
  TEMPORARIES[T.SLOT].LIVE = 0;
  T.SLOT = -1;
}

// Flushes and closes T, reporting a failure.
void CLOSEFILE(TEXTOUT& T) {
  if (T.MEMORY) {
    EMPTYBUFFER(T);
    T.MEMORY = nullptr;
  }
  if (!T.F) return;
  FLUSHFILE(T);
  FILE* F = T.F;
  T.F = nullptr;
  if (std::fclose(F) != 0) IOFAIL(T.NAME, errno);
}

// Closes T without reporting anything and removes its new file.
void DISCARDFILE(TEXTOUT& T) {
  if (T.MEMORY) {
    EMPTYBUFFER(T);
    T.MEMORY = nullptr;
  }
  T.N = 0;
  if (T.F) std::fclose(T.F);
  T.F = nullptr;
  REMOVETEMPORARY(T);
}

// Holds an exclusive lock on the folders of the final names while the new
// files are renamed, so that runs writing the same names one beside the
// other each put their pair in place together. Locking is a courtesy
// between runs: where a folder cannot be locked, the renames go ahead.
struct FOLDERLOCKS {
  int FDS[2] = {-1, -1};
  FOLDERLOCKS() {
    struct stat ST[2];
    int N = 0;
    std::string FIRST;
    for (TEXTOUT* T : {&OUTPUTFILE, &ERRORFILE}) {
      if (T->SLOT < 0) continue;
      std::string FOLDER = FOLDEROF(T->FINAL);
      if (N == 1 && FOLDER == FIRST) continue;
      FIRST = FOLDER;
      int FD = open(FOLDER.empty() ? "." : FOLDER.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (FD < 0) continue;
      if (fstat(FD, &ST[N]) != 0 ||
          (N == 1 && ST[0].st_dev == ST[1].st_dev && ST[0].st_ino == ST[1].st_ino)) {
        close(FD);
        continue;
      }
      FDS[N++] = FD;
    }
    // Always in the same order, so that two runs never wait for each other.
    if (N == 2 && std::make_pair(ST[1].st_dev, ST[1].st_ino) <
                      std::make_pair(ST[0].st_dev, ST[0].st_ino))
      std::swap(FDS[0], FDS[1]);
    for (int FD : FDS)
      if (FD >= 0) flock(FD, LOCK_EX);
  }
  ~FOLDERLOCKS() {
    for (int FD : FDS)
      if (FD >= 0) close(FD);
  }
};
}  // namespace

void REMOVETEMPORARIES() {
  for (TEMPORARY& T : TEMPORARIES)
    if (T.LIVE) {
      unlink(T.PATH);
      T.LIVE = 0;
    }
}

namespace {
// Puts the new file at PATH in the place of FINAL: 1 when the old file now
// lies at PATH, 0 when there was none, -1 with errno set on failure. The
// old file is swapped out rather than freed by the rename, since replacing
// a file by rename costs some file systems more than a whole small
// compilation; it is removed afterwards. Where names cannot be swapped, the
// rename replaces the old file.
int PUTINPLACE(const char* PATH, const char* FINAL) {
#ifdef RENAME_EXCHANGE
  if (renameat2(AT_FDCWD, PATH, AT_FDCWD, FINAL, RENAME_EXCHANGE) == 0) {
    struct stat ST;
    if (lstat(PATH, &ST) != 0 || !S_ISDIR(ST.st_mode)) return 1;
    // A folder took the old file's place during the run: it stays.
    renameat2(AT_FDCWD, PATH, AT_FDCWD, FINAL, RENAME_EXCHANGE);
    errno = EISDIR;
    return -1;
  }
  if (errno != ENOENT && errno != EINVAL && errno != ENOSYS) return -1;
#endif
  return rename(PATH, FINAL) == 0 ? 0 : -1;
}

// Undoes PUTINPLACE, which gave HOW; false when that fails.
bool TAKEBACK(const char* PATH, const char* FINAL, [[maybe_unused]] int HOW) {
#ifdef RENAME_EXCHANGE
  if (HOW == 1) return renameat2(AT_FDCWD, PATH, AT_FDCWD, FINAL, RENAME_EXCHANGE) == 0;
#endif
  return rename(FINAL, PATH) == 0;
}
}  // namespace

void CLOSEOUTPUTS() {
  CLOSEFILE(OUTPUTFILE);
  CLOSEFILE(ERRORFILE);
  if (OUTPUTFILE.SLOT < 0 && ERRORFILE.SLOT < 0) return;
  FOLDERLOCKS LOCKS;
  TEXTOUT* OUTS[2] = {&OUTPUTFILE, &ERRORFILE};
  int HOW[2] = {-1, -1};
  int FAILED = -1, E = 0;
  bool KEPT = false;  // a change could not be taken back
  // No signal may come between the two files' changes.
  sigset_t ALL, OLD;
  sigfillset(&ALL);
  pthread_sigmask(SIG_BLOCK, &ALL, &OLD);
  for (int I = 0; I < 2 && FAILED < 0; I++) {
    TEXTOUT& T = *OUTS[I];
    if (T.SLOT < 0) continue;
    HOW[I] = PUTINPLACE(TEMPORARIES[T.SLOT].PATH, T.FINAL.c_str());
    if (HOW[I] < 0) {
      E = errno;
      FAILED = I;
    } else if (HOW[I] == 0) {
      TEMPORARIES[T.SLOT].LIVE = 0;  // nothing is left at the new file's name
    }
  }
  for (int I = 0; I < FAILED; I++) {
    TEXTOUT& T = *OUTS[I];
    if (HOW[I] < 0) continue;
    TEMPORARIES[T.SLOT].LIVE = 1;
    if (!TAKEBACK(TEMPORARIES[T.SLOT].PATH, T.FINAL.c_str(), HOW[I])) {
      TEMPORARIES[T.SLOT].LIVE = 0;
      T.SLOT = -1;
      KEPT = true;
    }
  }
  pthread_sigmask(SIG_SETMASK, &OLD, nullptr);
  if (FAILED < 0) {
    // What lies at the new files' names now is the old files.
    for (TEXTOUT* T : OUTS)
      if (T->SLOT >= 0 && !TEMPORARIES[T->SLOT].LIVE) T->SLOT = -1;
    REMOVETEMPORARY(OUTPUTFILE);
    REMOVETEMPORARY(ERRORFILE);
    return;
  }
  DISCARDOUTPUTS();
  IOMESSAGE = OUTS[FAILED]->NAME + ": " + std::strerror(E) +
              (KEPT ? "; only " + OUTPUTFILE.NAME + " was replaced" : "; nothing was replaced");
  LEAVEIOFAILURE();
}

void DISCARDOUTPUTS() {
  DISCARDFILE(OUTPUTFILE);
  DISCARDFILE(ERRORFILE);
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

void REFILL(size_t N) {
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

}  // namespace

#if defined(__SSE2__)
size_t TAKELINE16(const unsigned char* P, size_t N, char* TO) {
  const __m128i LF = _mm_set1_epi8('\n'), CR = _mm_set1_epi8('\r');
  for (size_t I = 0; I < N; I += 16) {
    __m128i X = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + I));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(TO + I), X);
    unsigned ENDS = unsigned(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(X, LF), _mm_cmpeq_epi8(X, CR))));
    if (ENDS) return std::min(N, I + size_t(__builtin_ctz(ENDS)));
  }
  return N;
}
#endif

size_t TAKELINEBYTES(const unsigned char* P, size_t N, char* TO) {
  size_t I = 0;
  for (; I < N && P[I] != '\n' && P[I] != '\r'; I++) TO[I] = char(P[I]);
  return I;
}

namespace {
// Copies the line at P into LINE from LINE[1] on and returns its length.
size_t TAKELINE(const unsigned char* P, size_t N) {
#if defined(__SSE2__)
  return TAKELINE16(P, N, LINE + 1);
#else
  return TAKELINEBYTES(P, N, LINE + 1);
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

// Only a name of which no file or folder on its path exists is missing;
// any other reason it cannot be looked at is a file failure.
bool SOURCEEXISTS(const std::string& NAME) {
  struct stat ST;
  if (MEMORYRUN || stat(NAME.c_str(), &ST) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  IOFAIL(NAME, errno);
}

namespace {
void CREATEFILE(TEXTOUT& T, const std::string& NAME, int SLOT) {
  T.NAME = NAME;
  T.N = 0;
  T.MEMORY = nullptr;
  T.SLOT = -1;
  T.FINAL = NAME;
  bool EXISTS;
  struct stat ST;
  if (!FOLLOWLINKS(T.FINAL, EXISTS, ST)) IOFAIL(NAME, errno);
  if (EXISTS && S_ISDIR(ST.st_mode)) IOFAIL(NAME, EISDIR);
  int FD;
  if (EXISTS && !S_ISREG(ST.st_mode)) {
    FD = open(T.FINAL.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  } else {
    FD = CREATETEMPORARY(T.FINAL, SLOT);
    if (FD >= 0) T.SLOT = SLOT;
  }
  if (FD < 0) IOFAIL(NAME, errno);
  T.F = fdopen(FD, "w");
  if (!T.F) {
    int E = errno;
    close(FD);
    IOFAIL(NAME, E);
  }
}
}  // namespace

void CREATEOUTPUTS(const std::string& OBJECTNAME, const std::string& LISTINGNAME) {
  if (MEMORYRUN) {
    OUTPUTFILE.NAME = OBJECTNAME;
    OUTPUTFILE.MEMORY = MEMORYRUN->OBJECT;
    ERRORFILE.NAME = LISTINGNAME;
    ERRORFILE.MEMORY = MEMORYRUN->LISTING;
    OUTPUTFILE.N = ERRORFILE.N = 0;
    OUTPUTFILE.SLOT = ERRORFILE.SLOT = -1;
    return;
  }
  for (const std::string* NAME : {&OBJECTNAME, &LISTINGNAME})
    if (ISSOURCE(*NAME)) {
      IOMESSAGE = *NAME + ": is the source file being compiled; nothing was replaced";
      LEAVEIOFAILURE();
    }
  CREATEFILE(OUTPUTFILE, OBJECTNAME, 0);
  CREATEFILE(ERRORFILE, LISTINGNAME, 1);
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
  SETCH(CHCNT + 1);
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
