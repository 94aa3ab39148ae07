// The target machine on the host: a loader that turns an object file into
// decoded routines, and an interpreter that runs them. docs/machine.md
// describes the machine model; this header is what kestrin-run and the
// tests use of it.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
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

// An instruction as the interpreter's fast loop runs it: which handler,
// the level difference and one operand (for a jump, the index in FAST of
// its target). LOAD makes one per instruction of CODE, and one more for
// the end of the code.
struct FASTOP {
  int32_t A = 0;
  uint16_t KIND = 0;
  uint8_t LEVEL = 0;
  uint8_t BACK = 0;  // a jump to this instruction or one before it
};

// A loaded program: the code image and its instructions by address.
struct PROGRAM {
  OBJFILE::OBJECT OBJ;
  std::vector<ROUTINEINFO> ROUTINES;   // in address order
  std::map<int, int> ENTRY;            // routine number -> start address
  std::vector<OP> CODE;                // in address order
  std::vector<OBJFILE::INSTRUCTION> DECODED;  // CODE[i] came from DECODED[i]
  std::vector<int> AT;  // per image address: index into CODE, -1 inside one
  std::vector<FASTOP> FAST;  // CODE for the fast loop, and the end
  int CODESIZE() const { return int(OBJ.IMAGE.size()); }
};

// Reads and checks the object file's text; false with the reasons in
// PROBLEMS (one line each) when it cannot be run.
// Record problems read "line N: text".
bool LOAD(const std::string& TEXT, PROGRAM& PROG, std::vector<std::string>& PROBLEMS);
// The same for an object already read (see OBJFILE::READOBJECTFILE), whose
// record problems the caller reports: PROBLEMS gets the loader's own.
bool LOAD(OBJFILE::OBJECT&& OBJ, PROGRAM& PROG, std::vector<std::string>& PROBLEMS);
// Makes PROG.FAST from PROG.CODE; LOAD calls it.
void PREPARE(PROGRAM& PROG);

// How a run, or one stretch of it, ended. STOPPED: a stop asked for in
// STOPWHEN was reached; the machine can go on from there. OUTPUTFAILED: the
// program's output (or the trace) could not be written; the run stops.
enum class OUTCOME { FINISHED, RUNTIMEERROR, STEPLIMIT, STOPPED, OUTPUTFAILED };

// Which loop runs the instructions. FAST: decoded instructions, dispatched
// through a table of labels where the compiler has them; PORTABLE: the same
// through a switch; REFERENCE: every instruction through the checking
// interpreter that the others hand their rare cases to. All three behave
// the same; a trace or a stop other than a step limit always takes the
// reference loop.
enum class LOOP { FAST, PORTABLE, REFERENCE };

struct OPTIONS {
  long long MAXSTEPS = -1;          // < 0: no limit
  std::ostream* TRACE = nullptr;    // each instruction before it runs
  LOOP USE = LOOP::FAST;
};

struct RESULT {
  OUTCOME END = OUTCOME::FINISHED;
  std::string MESSAGE;  // what went wrong, for RUNTIMEERROR, STEPLIMIT and
                        // OUTPUTFAILED
  int ADDRESS = 0;      // the instruction it happened at
  std::string ROUTINE;  // the name of the routine holding that address
  long long STEPS = 0;  // instructions executed
};

// Runs the main program with IN as standard input and OUT as standard
// output. Never throws on anything the program does.
RESULT EXECUTE(const PROGRAM& PROG, std::istream& IN, std::ostream& OUT,
               const OPTIONS& OPT = {});

// ------------------------------------------------- running step by step
//
// For debuggers and tracers: a machine made by START runs in stretches
// (RUN), and between them its registers, memory and chain of frames can
// be read. The machine refers to PROG, IN and OUT, which must outlive it.

struct MACHINE;  // the state of one run
struct MACHINEFREE {
  void operator()(MACHINE* M) const;
};
using MACHINEHANDLE = std::unique_ptr<MACHINE, MACHINEFREE>;

// A machine about to execute the main program's first instruction.
MACHINEHANDLE START(const PROGRAM& PROG, std::istream& IN, std::ostream& OUT);

// When RUN stops before an instruction. The first instruction of each RUN
// is executed without asking ADDRESS or BEFORE, so that a run resumed
// where it stopped makes progress.
struct STOPWHEN {
  long long STEPS = -1;  // >= 0: after at most this many instructions of
                         // this RUN (OUTCOME::STOPPED)
  int ADDRESS = -1;      // >= 0: before the instruction at this address
  // Asked before every instruction with its address; true stops there.
  std::function<bool(const MACHINE&, int ADDRESS)> BEFORE;
  long long MAXSTEPS = -1;        // as OPTIONS::MAXSTEPS, over the whole run
  std::ostream* TRACE = nullptr;  // as OPTIONS::TRACE
  LOOP USE = LOOP::FAST;          // as OPTIONS::USE
};

// Runs from where the machine stands until the program ends, fails, or a
// stop of WHEN is reached. RESULT::STEPS counts the whole run. Once the
// program has ended or failed, RUN returns that result again.
RESULT RUN(MACHINE& M, const STOPWHEN& WHEN = {});

struct REGISTERS {
  int PC = 0;         // address of the next instruction to execute
  int SP = 0;         // stack top
  int FP = 0;         // frame base of the running routine
  int HEAPSTART = 0;  // end of the code, start of the heap
  int HEAPTOP = 0;    // first byte above the heap
  long long STEPS = 0;
};
REGISTERS REGISTERSOF(const MACHINE& M);

// The machine's memory, MEMSIZE bytes; a debugger may change it between
// stretches (the value of a variable).
const uint8_t* MEMORYOF(const MACHINE& M);
uint8_t* MEMORYOF(MACHINE& M);

// The number of frames in the chain, the main program's included.
size_t DEPTHOF(const MACHINE& M);

// One frame of the chain, the running routine's first.
struct FRAMEINFO {
  int NUMBER = 0;   // routine number
  int ROUTINE = 0;  // index into PROGRAM::ROUTINES
  int ADDRESS = 0;  // its current instruction: for a caller, the call
  int FP = 0;       // frame base
  int STATIC = -1;  // index in the chain of the frame its static link
                    // names; -1 for the main program
};
std::vector<FRAMEINFO> FRAMESOF(const MACHINE& M);

// The index into PROGRAM::ROUTINES of the routine whose code holds
// ADDRESS; -1 outside the code.
int ROUTINEAT(const PROGRAM& PROG, int ADDRESS);

// The trace line of one instruction, laid out like a kestrin-dump line.
std::string TRACELINE(const PROGRAM& PROG, int INDEX);

}  // namespace KESTRIN::RUN
