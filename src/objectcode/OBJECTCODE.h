// Object code output: the 30-byte code buffer, the emitters, the planting
// of forward operands and the records of the object file.
#pragma once

#include "core/CORE.h"

namespace KESTRIN {

void WRITEOUT();                        // write the buffered bytes as a "P1" record

// The emitters store their bytes at once when they fit in the buffer, since
// no flush can then come between them; otherwise BYTEGENSLOWLY emits them
// one after the other, a full buffer written out first.
void BYTEGENSLOWLY(int COUNT, int FIRST, int SECOND = 0, int THIRD = 0);

// emit COUNT bytes, 1 to 3, of FIRST, SECOND and THIRD
[[gnu::always_inline]] inline void BYTESGEN(int COUNT, int FIRST, int SECOND, int THIRD) {
  int N = ICN;
  if (N + COUNT <= 30) {
    CODEBUF[N] = uint8_t(FIRST);
    if (COUNT > 1) CODEBUF[N + 1] = uint8_t(SECOND);
    if (COUNT > 2) CODEBUF[N + 2] = uint8_t(THIRD);
    ICN = N + COUNT;
  } else {
    BYTEGENSLOWLY(COUNT, FIRST, SECOND, THIRD);
  }
}
[[gnu::always_inline]] inline void BYTEGEN(int BYTE) { BYTESGEN(1, BYTE, 0, 0); }
[[gnu::always_inline]] inline void BYTEGEN2(int FIRST, int SECOND) {
  BYTESGEN(2, FIRST, SECOND, 0);
}
[[gnu::always_inline]] inline void BYTEGEN3(int FIRST, int SECOND, int THIRD) {
  BYTESGEN(3, FIRST, SECOND, THIRD);
}

// A 16-bit operand is emitted high byte first. Division truncates toward
// zero, so a negative value gives the low bytes of its quotient and signed
// remainder (-1 becomes 0 255).
inline void ADDRGEN(int64_t ADDR) { BYTEGEN2(int(ADDR / 256), int(ADDR % 256)); }

// an opcode and its 16-bit operand
inline void OPADDRGEN(int OP, int64_t ADDR) { BYTEGEN3(OP, int(ADDR / 256), int(ADDR % 256)); }
inline void GENUJPENT(int FOP, int FP2) { OPADDRGEN(FOP, FP2); }

void PLANTADDR(int LOC, int VAL);       // fill in a forward operand at LOC
void HEXOUT(int WORD);                  // two hexadecimal digits, added to SUMCHECK
void WRITEHEADER(int PFNAME, const ALPHA& NAME); // a "P4" routine header
void WRITEEND();                        // the "P9" end record

// The code address of the next byte to be emitted.
inline int NEXTADDR() { return IC + ICN; }

}  // namespace KESTRIN
