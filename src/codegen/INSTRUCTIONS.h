// The target machine's instruction vocabulary. Every byte the code
// generators emit as an opcode is one of these constants. The families
// below 144 are base values: the constant itself (LDCI 0..15) or the static
// level difference (0..15) is added to them.
#pragma once

#include <cstdint>

namespace KESTRIN {

// Opcodes are named inside OPC, since some mnemonics (CSP, LDCS) are also
// names of the compiler's own types and routines.
namespace OPC {
enum : int {
  // families carrying a value in the opcode
  LDCI0 = 0,      // LDCI 0..15: push the integer equal to the opcode
  LDA1 = 16,      // LDA 16+d, 1-byte frame offset
  LDA2 = 32,      // LDA 32+d, 2-byte frame offset (256 and above)
  MST = 48,       // MST 48+d: open a procedure call
  MSTF = 64,      // MSTF 64+d, result size byte: open a function call
  LOD1 = 80,      // LOD 80+d, offset: load a 1-byte variable
  LOD2 = 96,      // LOD 96+d, offset: load a 2-byte variable or address
  STR1 = 112,     // STR 112+d, offset: store a 1-byte variable
  STR2 = 128,     // STR 128+d, offset: store a 2-byte variable
  // single opcodes
  LEQ = 144,      // <= on 1- and 2-byte operands
  FOR = 145,      // loop control; 2-byte body address
  LEQM = 146,     // <= on strings, arrays, records; 2-byte size
  LES = 147,      // < on 1- and 2-byte operands; <= on sets
  LESM = 149,     // < on strings, arrays, records; 2-byte size
  EQU = 150,      // = on 1- and 2-byte operands; < and >= on sets
  EQUM = 152,     // = on strings, arrays, records; 2-byte size
  EQUS = 153,     // = on sets
  LDI1 = 154,
  LDI2 = 155,
  LDI8 = 156,
  STI1 = 157,
  STI2 = 158,
  STI8 = 159,
  LDCIW = 160,    // LDCI with a 2-byte value (16..32767)
  RET = 161,
  ADI = 162,
  AND = 163,
  DIF = 164,
  DVI = 165,
  INN = 166,
  INT = 167,
  IOR = 168,
  MOD = 169,
  MPI = 170,
  NGI = 171,
  NOT = 172,
  SBI = 173,
  SGS = 174,
  UNI = 175,
  LDCN = 176,     // push minus the 2-byte magnitude
  FJP = 177,
  UJP = 178,
  DEC = 179,
  INC = 180,
  ENT = 181,
  XJP = 182,
  MOV = 183,
  DEC1 = 184,
  INC1 = 185,
  LDCS = 186,     // 8-byte set image
  CXP = 187,      // preceded by the size byte; 2-byte external number
  LCA = 188,      // length byte and characters
  CSP = 189,      // standard-routine number
  CUP = 190,      // routine number
  CUPS = 191,     // preceded by the size byte; routine number
  FRB = 192,
  LDCE = 193,
};

// LOD and STR of a variable of SIZE bytes (1 or 2), to which the level
// difference is added: the 2-byte family follows the 1-byte one.
constexpr int LODOF(int SIZE) { return LOD1 + (SIZE - 1) * (LOD2 - LOD1); }
constexpr int STROF(int SIZE) { return STR1 + (SIZE - 1) * (STR2 - STR1); }
}  // namespace OPC

// The flag pushed (as LDCI) before a FOR loop: the control variable's size
// less one, plus FORDOWN when the loop counts down.
constexpr int FORDOWN = 4;
constexpr int FORFLAG(int SIZE, bool DOWN) { return SIZE - 1 + (DOWN ? FORDOWN : 0); }

// Operands of CSP: the standard run-time routines.
enum STANDARDROUTINE : int {
  SPWRITEINT = 0,
  SPWRITECHAR = 1,
  SPWRITESTR = 2,
  SPREADINT = 3,
  SPREADLN = 4,
  SPREADCHAR = 5,
  SPWRITELN = 6,
  SPNEW = 7,
  SPEOF = 8,
  SPRELEASE = 9,
  SPEOLN = 10,
  SPODD = 12,
};

}  // namespace KESTRIN
