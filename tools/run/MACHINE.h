// The target machine on the host: a loader that turns an object file into
// decoded routines, and an interpreter that runs them. docs/machine.md
// describes the machine model; this header is what kestrin-run and the
// tests use of it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "objfile/OBJFILE.h"

namespace KESTRIN::RUN {

constexpr int MEMSIZE = 65536;  // one byte memory, addresses 0..65535
constexpr int MARKSIZE = 6;     // static link, dynamic link, return address

// One decoded instruction, reduced to what execution needs. The decoder's
// INSTRUCTION (with its text) is kept beside it for tracing.
struct OP {
  int ADDRESS = 0;   // first byte (the size byte for CUPS and CXP)
  int LENGTH = 1;
  int OPCODE = -1;   // -1: bytes that are no instruction
  bool CUT = false;  // operands run past the end of the routine
  int LEVEL = 0;     // level difference of the families
  int OPERAND = 0;   // offset, value, target, size, routine or CSP number
  int LOW = 0, HIGH = 0, ELSEADDR = 0;  // XJP
  std::vector<int> TABLE;               // XJP targets, LOW..HIGH
  int ROUTINE = 0;   // index into PROGRAM::ROUTINES of the stretch it is in
};

struct ROUTINEINFO {
  int NUMBER = 0;
  std::string NAME;  // trailing blanks removed
  int START = 0, END = 0;
};

// A loaded program: the code image and its instructions by address.
struct PROGRAM {
  OBJFILE::OBJECT OBJ;
  std::vector<ROUTINEINFO> ROUTINES;   // in address order
  std::map<int, int> ENTRY;            // routine number -> start address
  std::vector<OP> CODE;                // in address order
  std::vector<OBJFILE::INSTRUCTION> DECODED;  // CODE[i] came from DECODED[i]
  std::vector<int> AT;  // per image address: index into CODE, -1 inside one
  int CODESIZE() const { return int(OBJ.IMAGE.size()); }
};

// Reads and checks the object file's text; false with the reasons in
// PROBLEMS (one line each) when it cannot be run.
bool LOAD(const std::string& TEXT, PROGRAM& PROG, std::vector<std::string>& PROBLEMS);

enum class OUTCOME { FINISHED, RUNTIMEERROR, STEPLIMIT };

struct OPTIONS {
  long long MAXSTEPS = -1;          // < 0: no limit
  std::ostream* TRACE = nullptr;    // each instruction before it runs
};

struct RESULT {
  OUTCOME END = OUTCOME::FINISHED;
  std::string MESSAGE;  // what went wrong, for RUNTIMEERROR and STEPLIMIT
  int ADDRESS = 0;      // the instruction it happened at
  std::string ROUTINE;  // the name of the routine holding that address
  long long STEPS = 0;  // instructions executed
};

// Runs the main program with IN as standard input and OUT as standard
// output. Never throws on anything the program does.
RESULT EXECUTE(const PROGRAM& PROG, std::istream& IN, std::ostream& OUT,
               const OPTIONS& OPT = {});

// The trace line of one instruction, laid out like a kestrin-dump line.
std::string TRACELINE(const PROGRAM& PROG, int INDEX);

}  // namespace KESTRIN::RUN
