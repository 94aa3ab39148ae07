// The target machine's instruction set: the opcodes as named constants,
// and the one table of their mnemonics and operand layouts, which the
// compiler's emitters, the dumper's decoder and the interpreter's loader
// all read. The families below 144 are base values: the constant itself
// (LDCI 0..15) or the static level difference (0..15) is added to them.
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

// ------------------------------------------------------ the table
// The bytes that follow an opcode.
enum class OPERANDS : uint8_t {
  NONE,
  BYTE,       // a frame offset, a size, or a routine or standard-routine number
  WORD,       // 16 bits, high byte first: an offset, size, value or code address
  CASETABLE,  // XJP: low and high bound and else address, then one address
              // for each value from low to high (16 bits each)
  SETIMAGE,   // LDCS: 8 bytes, member 0 the top bit of the first
  STRING,     // LCA: the length, then that many character codes
};

// One instruction, or a family of sixteen from OPCODE on.
struct INSTRUCTIONDEF {
  int OPCODE;
  const char* MNEMONIC;
  OPERANDS LAYOUT;
  bool FAMILY = false;  // OPCODE .. OPCODE + 15, the value added in the opcode
  bool SIZED = false;   // a size byte stands in front of the opcode
  bool JUMP = false;    // the operand is a code address
  int CALLS = 0;        // +1 opens a call of a declared routine, -1 makes it
};

inline constexpr INSTRUCTIONDEF INSTRUCTIONSET[] = {
    {OPC::LDCI0, "LDCI", OPERANDS::NONE, true},
    {OPC::LDA1, "LDA1", OPERANDS::BYTE, true},
    {OPC::LDA2, "LDA2", OPERANDS::WORD, true},
    {OPC::MST, "MST", OPERANDS::NONE, true, false, false, +1},
    {OPC::MSTF, "MSTF", OPERANDS::BYTE, true, false, false, +1},  // the result size
    {OPC::LOD1, "LOD1", OPERANDS::BYTE, true},
    {OPC::LOD2, "LOD2", OPERANDS::BYTE, true},
    {OPC::STR1, "STR1", OPERANDS::BYTE, true},
    {OPC::STR2, "STR2", OPERANDS::BYTE, true},
    {OPC::LEQ, "LEQ", OPERANDS::NONE},
    {OPC::FOR, "FOR", OPERANDS::WORD, false, false, true},
    {OPC::LEQM, "LEQM", OPERANDS::WORD},
    {OPC::LES, "LES", OPERANDS::NONE},
    {OPC::LESM, "LESM", OPERANDS::WORD},
    {OPC::EQU, "EQU", OPERANDS::NONE},
    {OPC::EQUM, "EQUM", OPERANDS::WORD},
    {OPC::EQUS, "EQUS", OPERANDS::NONE},
    {OPC::LDI1, "LDI1", OPERANDS::NONE},
    {OPC::LDI2, "LDI2", OPERANDS::NONE},
    {OPC::LDI8, "LDI8", OPERANDS::NONE},
    {OPC::STI1, "STI1", OPERANDS::NONE},
    {OPC::STI2, "STI2", OPERANDS::NONE},
    {OPC::STI8, "STI8", OPERANDS::NONE},
    {OPC::LDCIW, "LDCIW", OPERANDS::WORD},
    {OPC::RET, "RET", OPERANDS::NONE},
    {OPC::ADI, "ADI", OPERANDS::NONE},
    {OPC::AND, "AND", OPERANDS::NONE},
    {OPC::DIF, "DIF", OPERANDS::NONE},
    {OPC::DVI, "DVI", OPERANDS::NONE},
    {OPC::INN, "INN", OPERANDS::NONE},
    {OPC::INT, "INT", OPERANDS::NONE},
    {OPC::IOR, "IOR", OPERANDS::NONE},
    {OPC::MOD, "MOD", OPERANDS::NONE},
    {OPC::MPI, "MPI", OPERANDS::NONE},
    {OPC::NGI, "NGI", OPERANDS::NONE},
    {OPC::NOT, "NOT", OPERANDS::NONE},
    {OPC::SBI, "SBI", OPERANDS::NONE},
    {OPC::SGS, "SGS", OPERANDS::NONE},
    {OPC::UNI, "UNI", OPERANDS::NONE},
    {OPC::LDCN, "LDCN", OPERANDS::WORD},  // the magnitude
    {OPC::FJP, "FJP", OPERANDS::WORD, false, false, true},
    {OPC::UJP, "UJP", OPERANDS::WORD, false, false, true},
    {OPC::DEC, "DEC", OPERANDS::WORD},
    {OPC::INC, "INC", OPERANDS::WORD},
    {OPC::ENT, "ENT", OPERANDS::WORD},    // the frame size
    {OPC::XJP, "XJP", OPERANDS::CASETABLE},
    {OPC::MOV, "MOV", OPERANDS::WORD},
    {OPC::DEC1, "DEC1", OPERANDS::NONE},
    {OPC::INC1, "INC1", OPERANDS::NONE},
    {OPC::LDCS, "LDCS", OPERANDS::SETIMAGE},
    {OPC::CXP, "CXP", OPERANDS::WORD, false, true},  // the external number
    {OPC::LCA, "LCA", OPERANDS::STRING},
    {OPC::CSP, "CSP", OPERANDS::BYTE},
    {OPC::CUP, "CUP", OPERANDS::BYTE, false, false, false, -1},
    {OPC::CUPS, "CUPS", OPERANDS::BYTE, false, true, false, -1},
    {OPC::FRB, "FRB", OPERANDS::NONE},
    {OPC::LDCE, "LDCE", OPERANDS::NONE},
};

// The operand bytes of a layout of fixed length; the others count their own.
constexpr int OPERANDLENGTH(OPERANDS L) {
  return L == OPERANDS::BYTE ? 1 : L == OPERANDS::WORD ? 2 : L == OPERANDS::SETIMAGE ? 8 : 0;
}

// The table by opcode: the entry of every byte that is an opcode, nil for
// the others (148, 151 and those above 193).
struct INSTRUCTIONINDEX {
  const INSTRUCTIONDEF* OF[256] = {};
  constexpr INSTRUCTIONINDEX() {
    for (const INSTRUCTIONDEF& D : INSTRUCTIONSET)
      for (int K = 0; K < (D.FAMILY ? 16 : 1); K++) OF[D.OPCODE + K] = &D;
  }
};
inline constexpr INSTRUCTIONINDEX INSTRUCTIONBYOPCODE;
constexpr const INSTRUCTIONDEF* INSTRUCTIONOF(int OPCODE) {
  return OPCODE >= 0 && OPCODE < 256 ? INSTRUCTIONBYOPCODE.OF[OPCODE] : nullptr;
}

static_assert(INSTRUCTIONOF(OPC::STR2 + 15)->OPCODE == OPC::STR2);
static_assert(INSTRUCTIONOF(148) == nullptr && INSTRUCTIONOF(151) == nullptr);
static_assert(INSTRUCTIONOF(OPC::LDCE + 1) == nullptr);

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
