#include "objectcode/OBJECTCODE.h"

#include <cstring>

#include "source/SOURCE.h"

namespace KESTRIN {

static const char DIGITS[] = "0123456789ABCDEF";

// the two digits of every byte value
struct HEXTABLE {
  char PAIRS[256][2];
  HEXTABLE() {
    for (int B = 0; B < 256; B++) {
      PAIRS[B][0] = DIGITS[B >> 4];
      PAIRS[B][1] = DIGITS[B & 15];
    }
  }
};
static const HEXTABLE HEXPAIRSTABLE;
static const char (&HEXPAIRS)[256][2] = HEXPAIRSTABLE.PAIRS;

void HEXOUT(int WORD) {
  SUMCHECK += WORD;
  WORD &= 255;
  PUTCH(OUTPUTFILE, DIGITS[WORD >> 4]);
  PUTCH(OUTPUTFILE, DIGITS[WORD & 15]);
}

// The check byte makes the fields of a record and itself sum to 255 mod 256.
static void CHECKBYTE() { HEXOUT(((16383 - SUMCHECK) % 256 + 256) % 256); }

// "P1", the count, the bytes and the check byte, formed as one line of text:
// the same digits HEXOUT would write one by one.
void WRITEOUT() {
  if (ICN != 0) {
    char RECORD[2 + 2 + 2 * 30 + 2 + 1];
    char* P = RECORD;
    *P++ = 'P';
    *P++ = '1';
    SUMCHECK = ICN + 1;
    *P++ = DIGITS[(ICN + 1) >> 4];
    *P++ = DIGITS[(ICN + 1) & 15];
    for (int I = 0; I < ICN; I++) {
      int B = CODEBUF[I];
      SUMCHECK += B;
      std::memcpy(P, HEXPAIRS[B], 2);
      P += 2;
    }
    int C = ((16383 - SUMCHECK) % 256 + 256) % 256;
    *P++ = DIGITS[C >> 4];
    *P++ = DIGITS[C & 15];
    *P++ = '\n';
    PUTBYTES(OUTPUTFILE, RECORD, size_t(P - RECORD));
  }
  IC = ADDRRANGE(IC + ICN);
  ICN = 0;
}

void BYTEGEN2FLUSHING(int FIRST, int SECOND) {
  BYTEGEN(FIRST);
  BYTEGEN(SECOND);
}

void PLANTADDR(int LOC, int VAL) {
  if (VAL == 0) return;
  // Both bytes of an operand are emitted together, so when its high byte is
  // still buffered its low byte is too.
  if (IC <= LOC && LOC - IC + 1 < ICN) {
    CODEBUF[LOC - IC] = uint8_t(VAL / 256);
    CODEBUF[LOC - IC + 1] = uint8_t(VAL % 256);
    return;
  }
  WRITEOUT();
  PUTSTR(OUTPUTFILE, "P2");
  SUMCHECK = 0;
  HEXOUT(LOC / 256);
  HEXOUT(LOC % 256);
  HEXOUT(VAL / 256);
  HEXOUT(VAL % 256);
  CHECKBYTE();
  PUTLN(OUTPUTFILE);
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
  CHECKBYTE();
  PUTLN(OUTPUTFILE);
}

void WRITEEND() {
  PUTSTR(OUTPUTFILE, "P9");
  PUTLN(OUTPUTFILE);
}

}  // namespace KESTRIN
