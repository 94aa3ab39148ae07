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
// When there is room for the SPACE characters its former may write, it is
// formed in place; otherwise it is formed aside and stored as the caller's
// way of writing (PUTBYTES, or PUTCH one character after the other) would
// store it, so the buffer is flushed at the same points.
constexpr size_t MAXRECORD = 2 + 2 + 2 * CODEBUFSIZE + 2 + 1;

template <typename FORMER>
void PUTRECORD(size_t LENGTH, size_t SPACE, bool BYBYTES, FORMER FORM) {
  TEXTOUT& T = OUTPUTFILE;
  if (sizeof T.BUF - T.N >= SPACE) {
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

// The code bytes are converted sixteen at a time: the buffer is read as
// its bytes 0..15 and 14..29, and each lane's two digits are formed side
// by side, then interleaved high digit first. The lanes of nibbles and of
// buffer indexes are compared as signed bytes, which the machine does in
// one step.
using BYTES16 = uint8_t __attribute__((vector_size(16)));
using SIGNED16 = int8_t __attribute__((vector_size(16)));
using WORDS8 = uint16_t __attribute__((vector_size(16)));
using LONGS2 = uint64_t __attribute__((vector_size(16)));

// the digit of each lane's value 0..15
inline BYTES16 DIGITOF(BYTES16 V) { return V + '0' + ((BYTES16)((SIGNED16)V > 9) & 7); }

// the 32 digits of the 16 bytes of V, at P
inline void HEX16(char* P, BYTES16 V) {
  BYTES16 HI = DIGITOF(V >> 4), LO = DIGITOF(V & 15);
  BYTES16 FIRST = __builtin_shufflevector(HI, LO, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20,
                                          5, 21, 6, 22, 7, 23);
  BYTES16 SECOND = __builtin_shufflevector(HI, LO, 8, 24, 9, 25, 10, 26, 11, 27, 12,
                                           28, 13, 29, 14, 30, 15, 31);
  std::memcpy(P, &FIRST, 16);
  std::memcpy(P + 16, &SECOND, 16);
}

// the sums of the pairs of bytes of V, in 16-bit lanes
inline WORDS8 PAIRSUMS(BYTES16 V) {
  WORDS8 W = (WORDS8)V;
  return (W & 255) + (W >> 8);
}

// the sum of the 16-bit lanes of W, which add up to less than 65536
inline int32_t SUMOF(WORDS8 W) {
  LONGS2 L = (LONGS2)W;
  return int32_t(((L[0] + L[1]) * 0x0001000100010001u) >> 48);
}

// The buffer index of each lane of the two halves; bytes 14 and 15 are
// counted with the low half, so their lanes in the high half get 30,
// which no count exceeds.
const SIGNED16 LOWLANES = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const SIGNED16 HIGHLANES = {30, 30, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};

// "P1", the count, the N buffered bytes and the check byte, followed by
// the line end; SUMCHECK becomes the sum of the count and the bytes. The
// digits of all 30 places are written, MAXRECORD characters at most, and
// those past the N bytes are covered by the check byte and the line end.
void FORMCODERECORD(char* P, int N) {
  BYTES16 LOW, HIGH;
  std::memcpy(&LOW, CODEBUF, 16);
  std::memcpy(&HIGH, CODEBUF + 14, 16);
  SIGNED16 COUNT = {};
  COUNT += int8_t(N);
  WORDS8 PAIRS = PAIRSUMS(LOW & (BYTES16)(LOWLANES < COUNT)) +
                 PAIRSUMS(HIGH & (BYTES16)(HIGHLANES < COUNT));
  int32_t SUM = N + 1 + SUMOF(PAIRS);
  P[0] = 'P';
  P[1] = '1';
  HEXDIGITS(P + 2, N + 1);
  HEX16(P + 4, LOW);
  HEX16(P + 4 + 2 * 14, HIGH);
  HEXDIGITS(P + 4 + 2 * N, CHECKBYTE(SUM));
  P[6 + 2 * N] = '\n';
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
    PUTRECORD(2 + 2 + 2 * size_t(N) + 2 + 1, MAXRECORD, true,
              [N](char* P) { FORMCODERECORD(P, N); });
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
  PUTRECORD(2 + 4 * 2 + 2 + 1, 2 + 4 * 2 + 2 + 1, false,
            [&FIELDS](char* P) { FORMFIXUPRECORD(P, FIELDS); });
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
