// Object code output: the 30-byte code buffer, the emitters, the planting
// of forward operands and the records of the object file.
#pragma once

#include "core/CORE.h"

namespace KESTRIN {

void WRITEOUT();                        // write the buffered bytes as a "P1" record

// emit one byte; a full buffer is written out first
inline void BYTEGEN(int BYTE) {
  if (ICN == 30) WRITEOUT();
  CODEBUF[ICN++] = uint8_t(BYTE);
}

// emit two bytes: BYTEGEN(FIRST), then BYTEGEN(SECOND). When both fit, no
// flush can come between them and they are stored at once.
void BYTEGEN2FLUSHING(int FIRST, int SECOND);
[[gnu::always_inline]] inline void BYTEGEN2(int FIRST, int SECOND) {
  int N = ICN;
  if (N <= 28) {
    CODEBUF[N] = uint8_t(FIRST);
    CODEBUF[N + 1] = uint8_t(SECOND);
    ICN = N + 2;
  } else {
    BYTEGEN2FLUSHING(FIRST, SECOND);
  }
}

// emit a 16-bit operand, high byte first. Division truncates toward zero,
// so a negative value gives the low bytes of its quotient and signed
// remainder (-1 becomes 0 255).
inline void ADDRGEN(int64_t ADDR) { BYTEGEN2(int(ADDR / 256), int(ADDR % 256)); }

// an opcode and its 16-bit operand
inline void GENUJPENT(int FOP, int FP2) {
  BYTEGEN(FOP);
  ADDRGEN(FP2);
}

void PLANTADDR(int LOC, int VAL);       // fill in a forward operand at LOC
void HEXOUT(int WORD);                  // two hexadecimal digits, added to SUMCHECK
void WRITEHEADER(int PFNAME, const ALPHA& NAME); // a "P4" routine header
void WRITEEND();                        // the "P9" end record

// The code address of the next byte to be emitted.
inline int NEXTADDR() { return IC + ICN; }

}  // namespace KESTRIN
