#include "source/SOURCE.h"

#include <sys/stat.h>

#include <cerrno>

namespace KESTRIN {

TEXTOUT OUTPUTFILE;
TEXTOUT ERRORFILE;
FILE* CONSOLEOUT = stdout;
std::string IOMESSAGE;

// --------------------------------------------------------------- output
void IOFAIL(const std::string& FILENAME, int ERRNUM) {
  IOMESSAGE = FILENAME + ": " + std::strerror(ERRNUM);
  LEAVEIOFAILURE();
}

void CREATEFILE(TEXTOUT& T, const std::string& NAME) {
  T.NAME = NAME;
  T.N = 0;
  T.F = std::fopen(NAME.c_str(), "w");
  if (!T.F) IOFAIL(NAME, errno);
}

void FLUSHFILE(TEXTOUT& T) {
  if (!T.F) return;
  if (T.N > 0 && std::fwrite(T.BUF, 1, T.N, T.F) != T.N) IOFAIL(T.NAME, errno);
  T.N = 0;
  if (std::fflush(T.F) != 0) IOFAIL(T.NAME, errno);
}

void CLOSEFILE(TEXTOUT& T) {
  if (!T.F) return;
  FLUSHFILE(T);
  FILE* F = T.F;
  T.F = nullptr;
  if (std::fclose(F) != 0) IOFAIL(T.NAME, errno);
}

void DISCARDFILE(TEXTOUT& T) {
  if (!T.F) return;
  if (T.N > 0) (void)!std::fwrite(T.BUF, 1, T.N, T.F);
  T.N = 0;
  std::fclose(T.F);
  T.F = nullptr;
}

void PUTSTR(TEXTOUT& T, const char* S) {
  while (*S) PUTCH(T, *S++);
}

void PUTSTR(TEXTOUT& T, const std::string& S) {
  for (char C : S) PUTCH(T, C);
}

// --------------------------------------------------------------- source
// The source is read in blocks; a line end is a line feed, a carriage
// return and line feed, or a lone carriage return.
namespace {
FILE* INF = nullptr;
std::string INNAME;
unsigned char INBUF[1 << 16];
size_t INPOS = 0, INLEN = 0;

int PEEKBYTE() {
  if (INPOS == INLEN) {
    INPOS = 0;
    INLEN = std::fread(INBUF, 1, sizeof INBUF, INF);
    if (INLEN == 0) {
      if (std::ferror(INF)) IOFAIL(INNAME, errno);
      return -1;
    }
  }
  return INBUF[INPOS];
}

bool INEOF() { return PEEKBYTE() < 0; }

bool INEOLN() {
  int B = PEEKBYTE();
  return B < 0 || B == '\n' || B == '\r';
}

void PASSEOLN() {
  int B = PEEKBYTE();
  if (B < 0) return;
  INPOS++;
  if (B == '\r' && PEEKBYTE() == '\n') INPOS++;
}

char READCH() {
  char C = char(PEEKBYTE());
  INPOS++;
  return C;
}

[[noreturn]] void PREMATUREEND() {
  std::fputs("PREMATURE END OF SOURCE FILE\n", CONSOLEOUT);
  LEAVEENDOFSOURCE();
}
}  // namespace

void OPENSOURCE(const std::string& NAME) {
  INNAME = NAME;
  INPOS = INLEN = 0;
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
void BEGINLINE() {
  if (INEOF()) PREMATUREEND();
  while (INEOLN()) {
    if (INEOF()) PREMATUREEND();
    LINECOUNT++;
    PASSEOLN();
  }
  LINECOUNT++;
  LINELENGTH = 1;
  LINE[1] = READCH();
  while (!INEOLN() && LINELENGTH < MAXCHCNT) LINE[++LINELENGTH] = READCH();
  if (INEOLN()) PASSEOLN();
  CHCNT = 0;
}

void NEXTCH() {
  if (CHCNT > LINELENGTH) {
    ENDLINE();
    BEGINLINE();
  }
  CHCNT++;
  CH = CHCNT > LINELENGTH ? ' ' : LINE[CHCNT];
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
  INPOS = INLEN = 0;
  IOMESSAGE.clear();
}

}  // namespace KESTRIN
