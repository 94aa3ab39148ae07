#include "objectcode/OBJECTCODE.h"

#include "source/SOURCE.h"

namespace KESTRIN {

void HEXOUT(int WORD) {
  static const char DIGITS[] = "0123456789ABCDEF";
  SUMCHECK += WORD;
  WORD &= 255;
  PUTCH(OUTPUTFILE, DIGITS[WORD >> 4]);
  PUTCH(OUTPUTFILE, DIGITS[WORD & 15]);
}

// The check byte makes the fields of a record and itself sum to 255 mod 256.
static void CHECKBYTE() { HEXOUT(((16383 - SUMCHECK) % 256 + 256) % 256); }

void WRITEOUT() {
  if (ICN != 0) {
    PUTSTR(OUTPUTFILE, "P1");
    SUMCHECK = 0;
    HEXOUT(ICN + 1);
    for (int I = 0; I < ICN; I++) HEXOUT(CODEBUF[I]);
    CHECKBYTE();
    PUTLN(OUTPUTFILE);
  }
  IC = ADDRRANGE(IC + ICN);
  ICN = 0;
}

void BYTEGEN(int BYTE) {
  if (ICN == 30) WRITEOUT();
  CODEBUF[ICN++] = uint8_t(BYTE);
}

// Division truncates toward zero, so a negative value gives the low bytes
// of its quotient and signed remainder (-1 becomes 0 255).
void ADDRGEN(int64_t ADDR) {
  BYTEGEN(ADDR / 256);
  BYTEGEN(ADDR % 256);
}

void GENUJPENT(int FOP, int FP2) {
  BYTEGEN(FOP);
  ADDRGEN(FP2);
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
