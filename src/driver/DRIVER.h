// The compiler's run from start to end: one call compiles one source file.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace KESTRIN {

struct SOURCEMAP;

// The console of a run: the prompt's answer is read from IN, the banner,
// messages and summary go to OUT, reports of failed file operations to ERR.
struct CONSOLE {
  FILE* IN;
  FILE* OUT;
  FILE* ERR;
};

// Exit statuses of a run.
constexpr int EXITOK = 0;        // the normal end, with or without errors
constexpr int EXITIOFAILURE = 1; // a file could not be opened, created or written
constexpr int EXITTOODEEP = 2;   // the source is nested beyond the compiler's limit

// Runs one whole compilation as the command line ARGV asks and returns the
// exit status. It never ends the process and may be called again and again:
// every call starts from fresh compile state and releases what it allocated.
int COMPILE(int ARGC, const char* const* ARGV, CONSOLE CON);

// COMPILE for the executable: once the output files are closed and checked
// and the console is flushed, the compiling thread ends the process with
// the exit status, leaving the records, tables and its own stack to the
// process's exit instead of freeing them one by one.
[[noreturn]] void COMPILEANDEXIT(int ARGC, const char* const* ARGV, CONSOLE CON);

// What a compilation held in memory produced.
struct COMPILEOUTPUT {
  std::string CONSOLE;  // exactly what `kestrin` would print on standard output
  std::string ERRTEXT;  // and on standard error (the nesting guard's report)
  std::string LISTING;  // the text of BASE.err
  std::string OBJECT;   // the text of BASE.obp
  bool ERRORS = false;  // the summary reads "Compiler errors in ...", or the
                        // nesting guard stopped the run
  int STATUS = EXITOK;  // the exit status `kestrin` would give
};

// Compiles TEXT as if it were the file SOURCENAME, touching no file. MAP,
// when not null, receives the source map collected during the same pass.
// Every call starts from fresh compile state; calls from several threads
// take turns. A run stopped by the nesting guard yields no listing and no
// object, as `kestrin` then replaces no file.
COMPILEOUTPUT COMPILETEXT(const std::string& SOURCENAME, std::string_view TEXT,
                          SOURCEMAP* MAP = nullptr);

// For a process that runs COMPILE: an interrupt, hangup, quit, termination,
// broken pipe, alarm, user signal or exceeded limit that would end the
// process first removes the run's new output files, so that the files they
// were to replace stay as they were. Signals the process ignores stay
// ignored.
void DISCARDOUTPUTSONSIGNALS();

}  // namespace KESTRIN
