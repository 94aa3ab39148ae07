// The loader: reads the object file with the dumper's reader, decodes
// every routine once (from its header's start to the next header) and
// checks that every jump lands on the first byte of an instruction.
#include <cstdio>

#include "codegen/INSTRUCTIONS.h"
#include "run/MACHINE.h"

namespace KESTRIN::RUN {
namespace {

// Room the stack needs beside the code: the main program's mark at least.
constexpr int MINSTACK = 256;

std::string TRIMMED(const std::string& NAME) {
  std::string N = NAME;
  while (!N.empty() && N.back() == ' ') N.pop_back();
  return N;
}

// Flattens a decoded instruction into the form the interpreter runs. ROUTINE is an index into
// PROG.ROUTINES, not the routine's number, so two copies of one routine stay apart.
OP REDUCE(const OBJFILE::INSTRUCTION& I, int ROUTINE) {
  OP O;
  O.ADDRESS = I.ADDRESS;
  O.LENGTH = I.LENGTH;
  O.OPCODE = I.OPCODE;
  O.CUT = I.TRUNCATED;
  // A negative level becomes 0, the current frame; the fast loop's translation narrows the level
  // to an unsigned byte, where -1 would turn into 255.
  O.LEVEL = I.LEVEL < 0 ? 0 : I.LEVEL;
  O.ROUTINE = ROUTINE;
  // The decoder gives LDCI its constant as the operand; MSTF's operand
  // byte is the result size.
  const INSTRUCTIONDEF* D = INSTRUCTIONOF(I.OPCODE);
  O.OPERAND = D && D->OPCODE == OPC::MSTF ? I.SIZE : I.OPERAND;
  if (I.OPCODE == OPC::XJP && !I.TRUNCATED) {
    O.LOW = I.LOW;
    O.HIGH = I.HIGH;
    O.ELSEADDR = I.ELSEADDR;
    // Entry K serves selector LOW + K: with LOW 3, selector 5 takes TABLE[2].
    for (const OBJFILE::TABLEENTRY& E : I.TABLE) O.TABLE.push_back(E.TARGET);
  }
  return O;
}

bool ISJUMP(const OP& O) {
  const INSTRUCTIONDEF* D = INSTRUCTIONOF(O.OPCODE);
  return D && D->JUMP;
}

}  // namespace

bool LOAD(const std::string& TEXT, PROGRAM& PROG, std::vector<std::string>& PROBLEMS) {
  OBJFILE::OBJECT OBJ = OBJFILE::READOBJECT(TEXT);
  for (const OBJFILE::PROBLEM& P : OBJ.PROBLEMS)
    PROBLEMS.push_back("line " + std::to_string(P.LINE) + ": " + P.TEXT);
  if (!OBJ.OK()) {
    PROG = PROGRAM{};
    return false;
  }
  return LOAD(std::move(OBJ), PROG, PROBLEMS);
}

// PROBLEMS must come in empty, because anything in it at the end makes the load fail. PROG is
// reset first and may be left partly filled on failure.
bool LOAD(OBJFILE::OBJECT&& OBJECT, PROGRAM& PROG, std::vector<std::string>& PROBLEMS) {
  PROG = PROGRAM{};
  PROG.OBJ = std::move(OBJECT);
  const OBJFILE::OBJECT& OBJ = PROG.OBJ;
  if (!OBJ.OK()) {
    PROBLEMS.push_back("the object file breaks the record format");
    return false;
  }

  const int SIZE = PROG.CODESIZE();
  if (SIZE > MEMSIZE - MINSTACK) {
    PROBLEMS.push_back("the code (" + std::to_string(SIZE) + " bytes) leaves no room for the stack");
    return false;
  }
  // -1 marks a byte where no instruction starts. If the first instruction is 3 bytes long at
  // address 0, AT begins 0, -1, -1, and AT[3] becomes 1.
  PROG.AT.assign(SIZE, -1);
  for (const OBJFILE::ROUTINE& R : OBJ.ROUTINES) {
    // A routine compiled twice (after an error) is entered at its last copy.
    PROG.ENTRY[R.NUMBER] = R.START;
    PROG.ROUTINES.push_back({R.NUMBER, TRIMMED(R.NAME), R.START, R.END});
  }
  if (!PROG.ENTRY.count(0)) {
    PROBLEMS.push_back("there is no main program (routine 0)");
    return false;
  }

  std::map<int, std::string> NAMES;
  for (const OBJFILE::ROUTINE& R : OBJ.ROUTINES) NAMES[R.NUMBER] = R.NAME;
  for (size_t R = 0; R < PROG.ROUTINES.size(); R++) {
    const ROUTINEINFO& RI = PROG.ROUTINES[R];
    OBJFILE::DECODED D = OBJFILE::DECODE(OBJ.IMAGE, RI.START, RI.END, &NAMES);
    for (OBJFILE::INSTRUCTION& I : D.CODE) {
      // The index is taken before the push, so it is the one the new instruction gets.
      PROG.AT[I.ADDRESS] = int(PROG.CODE.size());
      PROG.CODE.push_back(REDUCE(I, int(R)));
      // Moved only after REDUCE has read it. CODE and DECODED grow in step, which lets TRACELINE
      // use one index for both.
      PROG.DECODED.push_back(std::move(I));
    }
  }

  // Can only run once every routine is decoded, since a forward target has no entry in AT before
  // then.
  auto CHECK = [&](const OP& O, int TARGET, const char* WHAT) {
    if (TARGET >= 0 && TARGET < SIZE && PROG.AT[TARGET] >= 0) return;
    PROBLEMS.push_back(std::string(WHAT) + " at " + std::to_string(O.ADDRESS) + " in " +
                       (PROG.ROUTINES[O.ROUTINE].NAME.empty() ? "(no name)"
                                                              : PROG.ROUTINES[O.ROUTINE].NAME) +
                       " goes to " + std::to_string(TARGET) +
                       ", which is not the start of an instruction");
  };
  for (const OP& O : PROG.CODE) {
    if (O.CUT) continue;
    if (ISJUMP(O)) CHECK(O, O.OPERAND, "the jump");
    if (O.OPCODE == OPC::XJP) {
      // Address 0 stands for "no entry" here and in the table; CASEJUMP then tries the else
      // address or faults.
      if (O.ELSEADDR != 0) CHECK(O, O.ELSEADDR, "the case table's else entry");
      for (int T : O.TABLE)
        if (T != 0) CHECK(O, T, "a case table entry");
    }
  }
  if (!PROBLEMS.empty()) return false;
  // Comes last because the translation looks up jump and call targets in the finished AT and
  // ENTRY.
  PREPARE(PROG);
  return true;
}

std::string TRACELINE(const PROGRAM& PROG, int INDEX) {
  const OP& O = PROG.CODE[INDEX];
  const OBJFILE::INSTRUCTION& I = PROG.DECODED[INDEX];
  char BUF[16];
  std::snprintf(BUF, sizeof BUF, "%6d  ", O.ADDRESS);
  std::string L = BUF;
  int SHOWN = O.LENGTH < 5 ? O.LENGTH : 5;
  std::string CELLS;
  for (int K = 0; K < SHOWN; K++) {
    std::snprintf(BUF, sizeof BUF, "%3d ", PROG.OBJ.IMAGE[O.ADDRESS + K]);
    CELLS += BUF;
  }
  // Five bytes at four characters each fill 20 columns; a 2-byte instruction fills 8 and is padded
  // by 12, so the text lines up.
  CELLS.resize(20, ' ');
  L += CELLS + "  " + I.TEXT;
  while (!L.empty() && L.back() == ' ') L.pop_back();
  return L;
}

}  // namespace KESTRIN::RUN
