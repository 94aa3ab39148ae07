// Test harness: runs the compiler on a source text in a fresh temporary
// folder and hands back everything the run produced: the console, the
// exit status, the listing, the object file parsed strictly into records,
// and the code image with its fix-ups applied, split into routines.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace KTEST {

using BYTEVEC = std::vector<int>;

// "181 0 0 5 128 8" -> {181, 0, 0, 5, 128, 8}. Blanks, tabs and line ends
// separate the numbers; anything else is a test failure.
BYTEVEC BYTES(const std::string& DECIMALS);

// Concatenation, so that tables can build code from named pieces.
BYTEVEC operator+(BYTEVEC A, const BYTEVEC& B);

// Bytes as the decimal text BYTES reads, for readable failure messages.
std::string SHOW(const BYTEVEC& B);

// One record of the object file.
struct RECORD {
  int LINE = 0;       // 1-based line of the object file
  std::string TAG;    // "P1", "P2", "P4" or "P9"
  BYTEVEC FIELDS;     // values between tag and checksum (P4: number only)
  std::string NAME;   // P4 only: the 8 name characters
};

// A routine as the loader sees it: its header and the code bytes from its
// start to the start of the next routine (or the end of the image).
struct ROUTINE {
  int NUMBER = 0;
  std::string NAME;   // 8 characters, blank padded
  size_t START = 0;   // code address of its first byte
  BYTEVEC CODE;
};

// An object file taken apart. PROBLEMS lists every violation of the
// record format, each starting with "line N: ".
struct OBJECTFILE {
  std::vector<std::string> PROBLEMS;
  std::vector<RECORD> RECORDS;
  BYTEVEC IMAGE;      // all P1 bytes in order, P2 fix-ups applied
  std::vector<ROUTINE> ROUTINES;  // in the order of their headers
  int P2COUNT = 0;
};

// Reads TEXT with the object file reader of the tools (strict on every
// field); never fails the test by itself.
OBJECTFILE PARSEOBJECT(const std::string& TEXT);

// One error report of the listing: line number as listed, the source text
// as copied, and the marks. POS is the caret column minus 4, which is the
// recorded position unless the caret had to follow an earlier number.
struct MARK {
  int POS = 0;
  int NMR = 0;
};
struct REPORT {
  int LINE = 0;
  std::string TEXT;
  std::vector<MARK> MARKS;
};
struct LISTINGFILE {
  std::vector<std::string> PROBLEMS;
  std::vector<REPORT> REPORTS;
  std::string SUMMARY;  // the last line
};

// Reads TEXT with the listing reader of the tools (layout of reports and
// the final summary line), and checks what the compiler promises beyond
// it: a final line end, source copies of at most 120 characters, mark
// lines without a blank at the end, at most ten numbers up to 401
// without leading zeros.
LISTINGFILE PARSELISTING(const std::string& TEXT);

enum class VIA { INPROCESS, EXECUTABLE };
void PrintTo(VIA HOW, std::ostream* OS);  // names the way in test listings

// What to run: the folder is prepared with FILES, DIRS and LINKS, then the
// compiler is started there with ARGS after the program name and STDIN as
// its standard input. BASE names the output files the run is expected to
// write (BASE.obp, BASE.err); they are parsed strictly when the run ends
// with status 0 and they exist.
struct RUN {
  std::vector<std::string> ARGS;
  std::string STDIN;
  std::vector<std::pair<std::string, std::string>> FILES;  // name, content
  std::vector<std::string> DIRS;
  std::vector<std::pair<std::string, std::string>> LINKS;  // name, target
  std::string BASE = "T";
  VIA HOW = VIA::INPROCESS;
  // When set, standard output or standard error goes to this file (for
  // example /dev/full) instead of being captured.
  std::string OUTTO, ERRTO;
  // When clear, BASE.obp is kept as text only: for object files beyond
  // what the object file reader takes (more than 65536 routines).
  bool READOBJECT = true;
};

struct RESULT {
  std::string CONSOLE;   // standard output
  std::string ERRTEXT;   // standard error
  int STATUS = -1;       // exit status; 128 + n when killed by signal n
  std::string DIR;       // the folder the run used (removed afterwards)
  std::vector<std::string> NAMES;               // entries left, sorted
  std::map<std::string, std::string> CONTENTS;  // regular files left

  bool HASOBJECT = false, HASLISTING = false;
  std::string OBJECT;    // raw text of BASE.obp
  std::string LISTING;   // raw text of BASE.err
  OBJECTFILE OBJ;
  LISTINGFILE LST;

  bool HAS(const std::string& NAME) const;
  // Every error number of the listing in report order.
  std::vector<int> ERRNUMS() const;
  // Code bytes of the routine with this number; a test failure and an
  // empty result when there is no such routine.
  BYTEVEC CODE(int NUMBER) const;
  BYTEVEC MAINCODE() const { return CODE(0); }
  // The console lines after the banner.
  std::vector<std::string> CONSOLELINES() const;
};

// Runs the compiler as RUN asks. Format violations in the outputs are
// reported as test failures (ADD_FAILURE) naming the file and line.
RESULT RUNCOMPILER(const RUN& R);

// Compiles SOURCE saved as T.PAS with the command line "kestrin T.PAS".
RESULT COMPILE(const std::string& SOURCE, VIA HOW = VIA::INPROCESS);

// The source of a main program whose statement part is BODY, with DECLS in
// front of it: "DECLS\nBEGIN BODY\nEND.\n".
std::string PROGRAM(const std::string& DECLS, const std::string& BODY);

// The code of a main program between its entry instruction and its RET:
// checks the 181 x y prefix and the 161 suffix.
BYTEVEC STATEMENTCODE(const RESULT& R);

// All marks of the listing as "line:pos:number", blank separated.
std::string MARKS(const RESULT& RES);

// "LOC:VAL" for every fix-up record, blank separated.
std::string FIXUPS(const RESULT& RES);

// Code as the dumper reads it, one instruction per line ("ENT 2",
// "STR2 0,8", "XJP 1..3"), for tests that state expected code as
// mnemonics rather than bytes.
std::vector<std::string> MNEMONICS(const BYTEVEC& CODE);

// ------------------------------------------------------ tables of bodies
// One case of a table of statement parts. BODY is compiled as the main
// program's statement part behind the table's declarations followed by the
// case's own DECLS. The listing must carry MARKS (as MARKS prints them), or
// read "No errors" when MARKS is empty, and the statement part must compile
// into CODE (as BYTES reads it).
struct BODYCASE {
  std::string BODY;
  std::string MARKS;
  std::string CODE;
  std::string DECLS = "";
};

// How a table frames its cases: the program made of the declarations and
// the body, and the statement code read back from the run.
struct BODYFRAME {
  std::string (*MAKE)(const std::string& DECLS, const std::string& BODY) = PROGRAM;
  BYTEVEC (*CODEOF)(const RESULT& RES) = STATEMENTCODE;
};

// Checks one case, or every case of a table; failures name the case.
void CHECKBODY(const std::string& DECLS, const BODYCASE& C, const BODYFRAME& FRAME = {});
void CHECKBODIES(const std::string& DECLS, const std::vector<BODYCASE>& CASES,
                 const BODYFRAME& FRAME = {});

// One case of a table of whole routines: SOURCE is compiled as it is, its
// listing must carry MARKS (or read "No errors" when MARKS is empty), and
// the routine numbered ROUTINE must compile into CODE, from ENT to RET.
struct ROUTINECASE {
  std::string SOURCE;
  int ROUTINE = 0;
  std::string MARKS;
  std::string CODE;
};
void CHECKROUTINE(const ROUTINECASE& C);
void CHECKROUTINES(const std::vector<ROUTINECASE>& CASES);

// Splits TEXT at '\n'; a final line end does not start another line.
std::vector<std::string> LINES(const std::string& TEXT);

}  // namespace KTEST
