// kestrin-dbg's sessions: a program compiled from its source with its map,
// run on the machine in stretches between stops, and the commands (named
// as gdb names them) that set the stops and look at the program's state.
#pragma once

#include <csignal>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "dbg/VALUES.h"

namespace KESTRIN::DBG {

struct BREAKPOINT {
  int NUMBER = 0;
  int ADDRESS = 0;
  int LINE = 0;
  int ROUTINE = -1;        // the map's routine of the address
  bool TEMPORARY = false;
  long HITS = 0;
};

struct WATCH {
  int NUMBER = 0;
  std::string TEXT;        // the designator as given
  int ADDRESS = 0, TYPE = -1;
  std::vector<uint8_t> BYTES;  // the value when last looked at
  std::string SHOWN;           // and as it was shown
  size_t FRAMEFROMBOTTOM = 0;  // the frame that holds it, counted from the main program's
  long HITS = 0;
};

struct SHOWING {
  int NUMBER = 0;
  std::string TEXT;
};

enum class RUNSTATE { NOTSTARTED, STOPPED, ENDED, FAILED };

struct SESSION {
  SOURCELEVEL::SOURCEPROGRAM P;
  RUN::MACHINEHANDLE M;               // the run, nil before the first
  std::unique_ptr<std::istream> FILEINPUT;  // "run < FILE"
  std::istream* TERMINAL = nullptr;   // the program's input without "< FILE"
  std::ostream* PROGRAMOUT = nullptr; // where the program writes
  RUNSTATE STATE = RUNSTATE::NOTSTARTED;
  std::vector<BREAKPOINT> BREAKS;
  std::vector<WATCH> WATCHES;
  std::vector<SHOWING> DISPLAYS;
  int NEXTNUMBER = 1;                 // of breakpoints and watchpoints
  int NEXTDISPLAY = 1;
  size_t FRAME = 0;                   // the selected frame, 0 the innermost
  int LISTNEXT = 0;                   // the first line "list" shows next, 0: around the stop
  long long MAXSTEPS = -1;            // of each run, < 0 for none
  volatile std::sig_atomic_t* INTERRUPTED = nullptr;  // set by an interrupt: stop the run
  bool FILEINPUTS = true;             // "run < FILE" may open FILE
};

// Makes a session for the source NAME with the text TEXT; false, with the
// diagnostics or the reason written to ERR, when it cannot be debugged.
bool OPENSESSION(SESSION& S, const std::string& NAME, const std::string& TEXT, std::ostream& ERR);

// Carries out one command line; false when it was "quit".
bool EXECUTE(SESSION& S, const std::string& LINE, std::ostream& OUT);

// The names of the commands, for completion and for "help".
std::vector<std::string> COMMANDNAMES();

// The words that may complete PREFIX at the start of a command line
// (FIRSTWORD: the commands), or behind it: the program's routines and
// the names of its variables and constants.
std::vector<std::string> COMPLETIONS(const SESSION& S, const std::string& PREFIX, bool FIRSTWORD);

}  // namespace KESTRIN::DBG
