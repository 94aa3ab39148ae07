// The source level of the tools: a program compiled from its source in
// memory with its source map, and the lookups that connect its code to the
// source -- the statement and routine of a code address, the code of a
// line, the frames of a running machine with their source lines. Used by
// kestrin-run, kestrin-dump and kestrin-dbg.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "DIAGNOSTICS.h"
#include "driver/DRIVER.h"
#include "run/MACHINE.h"
#include "sourcemap/SOURCEMAP.h"

namespace KESTRIN::SOURCELEVEL {

struct SOURCEPROGRAM {
  std::string NAME;                // the source file's name as given
  std::string TEXT;
  std::vector<std::string> LINES;  // the file's lines: LINES[0] is line 1
  COMPILEOUTPUT OUT;
  SOURCEMAP MAP;
  ERRORS::DIAGNOSTICS DIAGNOSTICS; // of the listing, when it reports errors
  RUN::PROGRAM PROG;               // loaded when there were no errors
  std::vector<int> STATEMENTAT;    // per code address: the first statement
                                   // starting there, -1 for none
};

enum class BUILT { OK, ERRORS, UNLOADABLE };

// Compiles TEXT as the source NAME, touching no file, and loads the object
// when it has no errors. UNLOADABLE comes with the loader's reasons in
// PROBLEMS (a fault of the tool chain, not of the program).
BUILT BUILD(const std::string& NAME, const std::string& TEXT, SOURCEPROGRAM& P,
            std::vector<std::string>& PROBLEMS);

// The diagnostics as kestrin-errors shows them: each as
// FILE:LINE:COL: error: TEXT [N], the source line, a caret; then the count.
void PRINTDIAGNOSTICS(const SOURCEPROGRAM& P, std::ostream& OUT);

// The line's text without its line end; empty outside the file.
std::string LINETEXT(const SOURCEPROGRAM& P, int LINE);

// The statement whose code holds ADDRESS: the innermost one started last
// at or before it within the same routine; -1 when there is none.
int STATEMENTOF(const SOURCEMAP& MAP, int ADDRESS);

// The routine whose code holds ADDRESS; -1 outside every routine.
int ROUTINEOF(const SOURCEMAP& MAP, int ADDRESS);

// The line of the code at ADDRESS: its statement's, or else its routine's
// heading; 0 when unknown.
int LINEOF(const SOURCEMAP& MAP, int ADDRESS);

// The statements that start on LINE, in address order.
std::vector<int> STATEMENTSON(const SOURCEMAP& MAP, int LINE);

// The routines named NAME (upper case, at most 8 characters kept).
std::vector<int> ROUTINESNAMED(const SOURCEMAP& MAP, const std::string& NAME);

// The first statement of the routine's statement part, -1 if none.
int FIRSTSTATEMENT(const SOURCEMAP& MAP, int ROUTINE);

// A name as the compiler keeps it: upper case, its first 8 characters.
std::string COMPILERNAME(const std::string& NAME);

// One frame line of a traceback: "#N ROUTINE at FILE:LINE: text".
std::string FRAMELINE(const SOURCEPROGRAM& P, int N, const RUN::FRAMEINFO& F);

// The traceback of a stopped machine, innermost frame first, one a line.
// Of a deep chain (a runaway recursion) the innermost and the outermost
// frames are shown, and a line says how many between them are not.
void PRINTTRACEBACK(const SOURCEPROGRAM& P, const RUN::MACHINE& M, std::ostream& OUT);

// The frames of a traceback that are shown: all of a short chain, else the
// TRACEINNER innermost, an elision (-1) and the TRACEOUTER outermost.
constexpr size_t TRACEINNER = 20, TRACEOUTER = 5;
std::vector<long> SHOWNFRAMES(size_t COUNT);

}  // namespace KESTRIN::SOURCELEVEL
