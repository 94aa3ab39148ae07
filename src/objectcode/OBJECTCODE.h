// Object code output: the 30-byte code buffer, the emitters, the planting
// of forward operands and the records of the object file.
#pragma once

#include "core/CORE.h"

namespace KESTRIN {

// emit one byte; a full buffer is written out first
inline void BYTEGEN(int BYTE) {
  extern void WRITEOUT();
  if (ICN == 30) WRITEOUT();
  CODEBUF[ICN++] = uint8_t(BYTE);
}
void ADDRGEN(int64_t ADDR);             // emit a 16-bit operand, high byte first
void GENUJPENT(int FOP, int FP2);       // an opcode and its 16-bit operand
void PLANTADDR(int LOC, int VAL);       // fill in a forward operand at LOC
void WRITEOUT();                        // write the buffered bytes as a "P1" record
void HEXOUT(int WORD);                  // two hexadecimal digits, added to SUMCHECK
void WRITEHEADER(int PFNAME, const ALPHA& NAME); // a "P4" routine header
void WRITEEND();                        // the "P9" end record

// The code address of the next byte to be emitted.
inline int NEXTADDR() { return IC + ICN; }

}  // namespace KESTRIN
