#include "objectcode/OBJECTCODE.h"

#include <algorithm>
#include <cstring>

#include "source/SOURCE.h"

namespace KESTRIN {

namespace {
// the two digits of every byte value, upper-case hexadecimal
struct HEXTABLE {
  char PAIRS[256][2];
  HEXTABLE() {
    const char DIGITS[] = "0123456789ABCDEF";
    for (int B = 0; B < 256; B++) {
      PAIRS[B][0] = DIGITS[B >> 4];
      PAIRS[B][1] = DIGITS[B & 15];
    }
  }
};
const HEXTABLE HEXPAIRSTABLE;

// The two digits of the low byte of WORD at P; the pointer past them.
inline char* HEXDIGITS(char* P, int WORD) {
  std::memcpy(P, HEXPAIRSTABLE.PAIRS[FIELD8(WORD)], 2);
  return P + 2;
}

// The check byte makes the fields of a record and itself sum to 255 mod 256.
inline int CHECKBYTE(int32_t SUM) { return ((16383 - SUM) % 256 + 256) % 256; }

// A record is formed as text at P, then put into the object file's buffer.
// When there is room for its LENGTH characters, it is formed in place;
// otherwise it is formed aside and stored as the caller's
// way of writing (PUTBYTES, or PUTCH one character after the other) would
// store it, so the buffer is flushed at the same points.
constexpr size_t MAXRECORD = 2 + 2 + 2 * CODEBUFSIZE + 2 + 1;

template <typename FORMER>
void PUTRECORD(size_t LENGTH, bool BYBYTES, FORMER FORM) {
  TEXTOUT& T = OUTPUTFILE;
  if (sizeof T.BUF - T.N >= LENGTH) {
    FORM(T.BUF + T.N);
    T.N += LENGTH;
    return;
  }
  char RECORD[MAXRECORD];
  FORM(RECORD);
  if (BYBYTES) {
    PUTBYTES(T, RECORD, LENGTH);
  } else {
    for (size_t I = 0; I < LENGTH; I++) PUTCH(T, RECORD[I]);
  }
}

// "P1", the count, the N buffered bytes and the check byte, followed by
// the line end; SUMCHECK becomes the sum of the count and the bytes.
void FORMCODERECORD(char* P, int N) {
  int32_t SUM = N + 1;
  *P++ = 'P';
  *P++ = '1';
  P = HEXDIGITS(P, N + 1);
  for (int I = 0; I < N; I++) {
    SUM += CODEBUF[I];
    P = HEXDIGITS(P, CODEBUF[I]);
  }
  P = HEXDIGITS(P, CHECKBYTE(SUM));
  *P = '\n';
  SUMCHECK = SUM;
}

// "P2", the four fields and the check byte, followed by the line end. A
// field adds its whole value to the sum and is written as its low byte.
void FORMFIXUPRECORD(char* P, const int (&FIELDS)[4]) {
  int32_t SUM = 0;
  *P++ = 'P';
  *P++ = '2';
  for (int F : FIELDS) {
    SUM += F;
    P = HEXDIGITS(P, F);
  }
  int C = CHECKBYTE(SUM);
  P = HEXDIGITS(P, C);
  *P = '\n';
  SUMCHECK = SUM + C;
}
}  // namespace

void HEXOUT(int64_t WORD) {
  SUMCHECK += int32_t(WORD);
  char PAIR[2];
  HEXDIGITS(PAIR, int(WORD));
  PUTCH(OUTPUTFILE, PAIR[0]);
  PUTCH(OUTPUTFILE, PAIR[1]);
}

namespace {
// The short path of the emitters may fill the buffer, or stop at the first
// address past MAXADDR until code there has been reported.
void SETCODEROOM() {
  CODEROOM = CODELIMITREPORTED ? CODEBUFSIZE : std::clamp(MAXADDR + 1 - int(IC), 0, CODEBUFSIZE);
}
}  // namespace

[[gnu::noinline]] void BYTEGENSLOWLY(int COUNT, int FIRST, int SECOND, int THIRD) {
  const int BYTES[3] = {FIRST, SECOND, THIRD};
  for (int I = 0; I < COUNT; I++) {
    if (ICN == CODEBUFSIZE) WRITEOUT();
    if (!CODELIMITREPORTED && IC + ICN > MAXADDR) {
      CODELIMITREPORTED = true;
      SETCODEROOM();
      ERROR(253);
    }
    CODEBUF[ICN++] = uint8_t(FIELD8(BYTES[I]));
  }
}

void WRITEOUT() {
  int N = ICN;
  if (N != 0)
    PUTRECORD(2 + 2 + 2 * size_t(N) + 2 + 1, true, [N](char* P) { FORMCODERECORD(P, N); });
  IC = ADDRRANGE(IC + N);
  ICN = 0;
  SETCODEROOM();
}

void PLANTADDR(int64_t LOC, int64_t VAL) {
  if (VAL == 0) return;
  // Both bytes of an operand are emitted together, so when its high byte is
  // still buffered its low byte is too.
  if (IC <= LOC && LOC - IC + 1 < ICN) {
    CODEBUF[LOC - IC] = uint8_t(HIGHBYTE(VAL));
    CODEBUF[LOC - IC + 1] = uint8_t(LOWBYTE(VAL));
    return;
  }
  WRITEOUT();
  const int FIELDS[4] = {HIGHBYTE(LOC), LOWBYTE(LOC), HIGHBYTE(VAL), LOWBYTE(VAL)};
  PUTRECORD(2 + 4 * 2 + 2 + 1, false, [&FIELDS](char* P) { FORMFIXUPRECORD(P, FIELDS); });
}

void WRITEHEADER(int PFNAME, const ALPHA& NAME) {
  WRITEOUT();
  SUMCHECK = 0;
  PUTSTR(OUTPUTFILE, "P4");
  HEXOUT(PFNAME);
  for (char C : NAME.C) {
    PUTCH(OUTPUTFILE, C);
    SUMCHECK += uint8_t(C);
  }
  HEXOUT(CHECKBYTE(SUMCHECK));
  PUTLN(OUTPUTFILE);
}

void WRITEEND() {
  PUTSTR(OUTPUTFILE, "P9");
  PUTLN(OUTPUTFILE);
}

}  // namespace KESTRIN
