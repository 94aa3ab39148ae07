// Object code output: the code buffer of CODEBUFSIZE bytes, the emitters, the planting
// of forward operands and the records of the object file.
#pragma once

#include <cassert>

#include "codegen/INSTRUCTIONS.h"
#include "core/CORE.h"

namespace KESTRIN {

// Width and wrap of every number the object code holds, in one place: a
// byte field takes the low 8 bits of its value and a 16-bit field the low
// 16 bits, two's complement for a negative value and whatever the value's
// size. So a frame size made negative by an error, a location computed
// across the wrap of the code address and a constant past 16 bits are all
// split the same way, wherever they are emitted, planted or written.
constexpr int FIELD8(int64_t VALUE) { return int(uint64_t(VALUE) & 0xFF); }
constexpr int FIELD16(int64_t VALUE) { return int(uint64_t(VALUE) & 0xFFFF); }
constexpr int HIGHBYTE(int64_t VALUE) { return FIELD16(VALUE) >> 8; }
constexpr int LOWBYTE(int64_t VALUE) { return FIELD8(VALUE); }

void WRITEOUT();                        // write the buffered bytes as a "P1" record

// The emitters store their bytes at once when they fit in the buffer, since
// no flush can then come between them, and none of them is the first code
// byte past MAXADDR; otherwise BYTEGENSLOWLY emits them one after the
// other, a full buffer written out first, and reports that byte (253).
void BYTEGENSLOWLY(int COUNT, int FIRST, int SECOND = 0, int THIRD = 0);

// emit COUNT bytes, 1 to 3, the byte fields of FIRST, SECOND and THIRD
[[gnu::always_inline]] inline void BYTESGEN(int COUNT, int FIRST, int SECOND, int THIRD) {
  int N = ICN;
  if (N + COUNT <= CODEROOM) {
    CODEBUF[N] = uint8_t(FIELD8(FIRST));
    if (COUNT > 1) CODEBUF[N + 1] = uint8_t(FIELD8(SECOND));
    if (COUNT > 2) CODEBUF[N + 2] = uint8_t(FIELD8(THIRD));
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

// a 16-bit operand, high byte first (-1 becomes 255 255)
inline void ADDRGEN(int64_t ADDR) { BYTEGEN2(HIGHBYTE(ADDR), LOWBYTE(ADDR)); }

// The code address of the next byte to be emitted.
inline int NEXTADDR() { return IC + ICN; }

// an opcode and its 16-bit operand; debug builds check the opcode against
// the instruction table
inline void OPADDRGEN(int OP, int64_t ADDR) {
  assert(INSTRUCTIONOF(OP) && INSTRUCTIONOF(OP)->LAYOUT == OPERANDS::WORD);
  BYTEGEN3(OP, HIGHBYTE(ADDR), LOWBYTE(ADDR));
}

// UJP, ENT or FOR and its operand FP2; returns the location of the operand,
// which PLANTADDR fills in when the target is known only later. The
// location is counted on from the opcode's address: when the buffer is
// written out across the wrap of the code address while the instruction is
// emitted, it lies past 65535, and the operand is planted by a "P2" record.
inline int GENUJPENT(int FOP, int64_t FP2) {
  int LOC = NEXTADDR() + 1;
  OPADDRGEN(FOP, FP2);
  return LOC;
}

// Fill in the forward operand whose high byte has the code address LOC
// with the 16-bit field of VAL. LOC may lie one past the wrap of the code
// address in either direction (-1 for 65535, 65536 for 0).
void PLANTADDR(int64_t LOC, int64_t VAL);
void HEXOUT(int64_t WORD);              // two digits of the byte field, WORD added to SUMCHECK
void WRITEHEADER(int PFNAME, const ALPHA& NAME); // a "P4" routine header
void WRITEEND();                        // the "P9" end record

}  // namespace KESTRIN
