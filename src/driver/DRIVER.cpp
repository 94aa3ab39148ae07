#include "driver/DRIVER.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "codegen/CODEGEN.h"
#include "declarations/DECLARATIONS.h"
#include "driver/BASENAME.h"
#include "lexer/LEXER.h"
#include "objectcode/OBJECTCODE.h"
#include "source/SOURCE.h"
#include "sourcemap/SOURCEMAP.h"
#include "symbols/SYMBOLS.h"

namespace KESTRIN {

namespace {
std::string INPUTFILENAME, FILENAMEPART, OUTPUTFILENAME, ERRORFILENAME;

// Every piece of compile state back to its starting value, and the
// records of an earlier run released.
void INITIALISE() {
  RELEASEALL();
  RESETARENAPEAK();
  INITSYMBOLS();
  INITFORWARD();
  INITCOMPTYPES();
  INITCORESTATE();
  INITSOURCESTATE();
  LCMAX = 0;
  FILLSYMBOLSETS();
  FILLLEXTABLES();
}

// The standard names live in scope 0, the program's in scope 1.
void STANDARDENVIRONMENT() {
  LEVEL = 0;
  TOP = 0;
  DISPLAY[0] = nullptr;
  ENTERSTDTYPES();
  STDNAMES();
  ENTERSTNAMES();
  ENTERUNDECL();
  TOP = 1;
  LEVEL = 1;
  SAVETOP = 1;
  DISPLAY[1] = nullptr;
}

// The first command-line argument, or one line typed at the prompt
// without its line end.
std::string SOURCENAME(int ARGC, const char* const* ARGV, FILE* IN) {
  if (ARGC > 1) return ARGV[1];
  PUTCONSOLE("Pascal file to compile> ");
  FLUSHFILE(CONSOLEFILE);
  std::string NAME;
  int C;
  while ((C = std::fgetc(IN)) != EOF && C != '\n') NAME += char(C);
  if (std::ferror(IN)) IOFAIL("standard input", errno);
  if (!NAME.empty() && NAME.back() == '\r' && C == '\n') NAME.pop_back();
  return NAME;
}

// PROGRAM identifier [ file list ] ";" -- passed over up to the semicolon
void PROGRAMHEADING() {
  if (SY != PROGSY) return;
  INSYMBOL();
  if (SY != IDENT)
    ERROR(2);
  else
    PROGPTR->NAME = ID;
  while (SY != SEMICOLON) INSYMBOL();
  INSYMBOL();
}

// From the first line to the program's final period; false when the
// source ended first.
bool COMPILEPROGRAM() {
  try {
    BEGINLINE();
    INSYMBOL();
    PROGPTR = NEWIDENTIFIER(BLANKALPHA, PROC, nullptr);
    PROGPTR->PFDECKIND = DECLARED;
    PROGPTR->PFNAME = 0;
    PROGRAMHEADING();
    BLOCK(BLOCKBEGSYS + STATBEGSYS, PERIOD, PROGPTR);
    return true;
  } catch (ENDOFSOURCE&) {
    SOURCEENDED();
    return false;
  }
}

// Writes the summary; true when it reports errors.
bool SUMMARY(bool COMPLETE) {
  bool ERRORS = ERRFLAG || !COMPLETE;
  if (ERRORS) TTYOUT();
  PUTSTR(ERRORFILE, (ERRORS ? "Compiler errors in " : "No errors in ") + INPUTFILENAME);
  PUTLN(ERRORFILE);
  FLUSHFILE(ERRORFILE);
  if (ERRORS)
    PUTCONSOLE("Compiler errors in " + INPUTFILENAME + " see " + ERRORFILENAME + "\n");
  else
    PUTCONSOLE("No errors in " + INPUTFILENAME + "\n");
  return ERRORS;
}

// A run that cannot finish replaces nothing.
void ABANDON() {
  CLOSESOURCE();
  DISCARDOUTPUTS();
}

// How a run ended: the exit status, the line for standard error, and
// whether the program was found in error.
struct OUTCOME {
  int STATUS = EXITOK;
  std::string REPORT;
  bool ERRORS = false;
};

// The run from the banner on, the console being set up: the source's name
// from GETNAME, the source opened, the two output files created, the
// program compiled and summarised, the files closed. Whatever fails on the
// way, the console included, fails before anything is replaced.
template <typename NAMEGIVER>
OUTCOME COMPILERUN(NAMEGIVER GETNAME) {
  OUTCOME R;
  try {
    SETHSP();
    SETHSR();
    STANDARDENVIRONMENT();
    PUTCONSOLE("Kestrin cross compiler V1.0\n");
    INPUTFILENAME = GETNAME();
    if (!SOURCEEXISTS(INPUTFILENAME)) {
      PUTCONSOLE("No such file\n");
      FLUSHFILE(CONSOLEFILE);
      return R;
    }
    OPENSOURCE(INPUTFILENAME);
    FILENAMEPART = BASENAME(INPUTFILENAME);
    OUTPUTFILENAME = FILENAMEPART + ".obp";
    ERRORFILENAME = FILENAMEPART + ".err";
    CREATEOUTPUTS(OUTPUTFILENAME, ERRORFILENAME);
    bool COMPLETE = COMPILEPROGRAM();
    ENDLINE();
    WRITEOUT();
    WRITEEND();
    FLUSHFILE(OUTPUTFILE);
    R.ERRORS = SUMMARY(COMPLETE);
    FLUSHFILE(CONSOLEFILE);
    CLOSESOURCE();
    CLOSEOUTPUTS();
  } catch (IOFAILURE&) {
    R = {EXITIOFAILURE, "kestrin: " + IOMESSAGE + "\n", true};
    ABANDON();
  } catch (TOODEEP&) {
    R = {EXITTOODEEP,
         "kestrin: " + INPUTFILENAME + ": line " + std::to_string(LINECOUNT) +
             ": the program is nested more than " + std::to_string(MAXDEPTH) +
             " levels deep; nothing was replaced\n",
         true};
    ABANDON();
  }
  return R;
}

// Writes TEXT on the stream ERR; false when it cannot be written.
bool WRITEREPORT(const std::string& TEXT, FILE* ERR) {
  return TEXT.empty() || (std::fputs(TEXT.c_str(), ERR) != EOF && std::fflush(ERR) == 0);
}

int RUN(int ARGC, const char* const* ARGV, CONSOLE CON) {
  INITIALISE();
  USEFILES(CON.OUT);
  OUTCOME R = COMPILERUN([&] { return SOURCENAME(ARGC, ARGV, CON.IN); });
  // The banner goes out before the report, also where both streams are one.
  if (!R.REPORT.empty()) std::fflush(CON.OUT);
  // A report that cannot be written is a failure of its own.
  return WRITEREPORT(R.REPORT, CON.ERR) ? R.STATUS : EXITIOFAILURE;
}

// The compilation runs on a thread of its own with a large stack, so that
// deeply nested source is bounded by the nesting guard, not by the stack.
// Without threads it runs on the caller's stack.
[[maybe_unused]] constexpr size_t COMPILESTACK = size_t(4) << 30;

// The signals whose default action ends the process and that a run may
// take first to remove its new files.
constexpr int ENDINGSIGNALS[] = {SIGINT,  SIGHUP,    SIGQUIT, SIGTERM, SIGPIPE, SIGALRM,
                                 SIGUSR1, SIGUSR2,   SIGXCPU, SIGXFSZ, SIGPROF, SIGVTALRM};

// The signals that end the run are taken by the compiling thread alone:
// the calling thread blocks them while it waits, so that a handler never
// runs beside the compilation's renaming of its outputs.
template <typename BODY>
void ONLARGESTACK(BODY& B) {
#ifndef KESTRIN_NO_THREADS
  struct START {
    BODY* B;
    sigset_t CALLERMASK;
  } S{&B, {}};
  sigset_t ENDING;
  sigemptyset(&ENDING);
  for (int SIG : ENDINGSIGNALS) sigaddset(&ENDING, SIG);
  pthread_sigmask(SIG_BLOCK, &ENDING, &S.CALLERMASK);
  auto CALL = [](void* P) -> void* {
    START* S = static_cast<START*>(P);
    pthread_sigmask(SIG_SETMASK, &S->CALLERMASK, nullptr);
    (*S->B)();
    return nullptr;
  };
  pthread_attr_t ATTRS;
  pthread_t THREAD;
  bool STARTED = pthread_attr_init(&ATTRS) == 0 &&
                 pthread_attr_setstacksize(&ATTRS, COMPILESTACK) == 0 &&
                 pthread_create(&THREAD, &ATTRS, CALL, &S) == 0;
  pthread_attr_destroy(&ATTRS);
  if (STARTED) pthread_join(THREAD, nullptr);
  pthread_sigmask(SIG_SETMASK, &S.CALLERMASK, nullptr);
  if (STARTED) return;
#endif
  B();
}

// The compile state is one for the process: runs take turns.
std::mutex COMPILING;

// The records of the last run released.
void ENDRUN() {
  RELEASEALL();
  FREESYMBOLS();
}
}  // namespace

namespace {
const char USAGE[] =
    "Usage: kestrin [FILE]\n"
    "Compiles the Pascal program FILE into the object file BASE.obp and the\n"
    "listing BASE.err beside it, BASE being FILE up to the first \".\" of its\n"
    "last component. Without FILE the name is read from standard input.\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Exit status: 0 when the run ended, with or without errors in the program;\n"
    "1 when a file could not be read or written; 2 when the program is nested\n"
    "too deeply.\n";

// The answer to a command line of the single argument --help or --version,
// or null for any other command line.
const char* INFORMATION(int ARGC, const char* const* ARGV) {
  if (ARGC != 2) return nullptr;
  if (std::strcmp(ARGV[1], "--help") == 0) return USAGE;
  if (std::strcmp(ARGV[1], "--version") == 0) return "kestrin " KESTRIN_VERSION "\n";
  return nullptr;
}

// The console that cannot take what was written to it is a file failure.
int CONSOLEFAILURE(CONSOLE CON) {
  WRITEREPORT(std::string("kestrin: standard output: ") + std::strerror(errno) + "\n", CON.ERR);
  return EXITIOFAILURE;
}
}  // namespace

int COMPILE(int ARGC, const char* const* ARGV, CONSOLE CON) {
  if (const char* TEXT = INFORMATION(ARGC, ARGV)) {
    if (std::fputs(TEXT, CON.OUT) == EOF || std::fflush(CON.OUT) != 0) return CONSOLEFAILURE(CON);
    return EXITOK;
  }
  std::lock_guard<std::mutex> TURN(COMPILING);
  int STATUS = EXITOK;
  auto BODY = [&] { STATUS = RUN(ARGC, ARGV, CON); };
  ONLARGESTACK(BODY);
  ENDRUN();
  if (std::fflush(CON.OUT) != 0 && STATUS == EXITOK) return CONSOLEFAILURE(CON);
  return STATUS;
}

void COMPILEANDEXIT(int ARGC, const char* const* ARGV, CONSOLE CON) {
#if defined(KESTRIN_PROFILE_GENERATE) || defined(__SANITIZE_ADDRESS__)
  // A build that records a profile or looks for leaks ends the usual way,
  // since its exit handlers do that work.
  std::exit(COMPILE(ARGC, ARGV, CON));
#else
  if (INFORMATION(ARGC, ARGV)) std::_Exit(COMPILE(ARGC, ARGV, CON));
  auto BODY = [&] {
    int STATUS = RUN(ARGC, ARGV, CON);
    std::fflush(CON.OUT);
    std::fflush(CON.ERR);
    std::_Exit(STATUS);
  };
  ONLARGESTACK(BODY);
  std::_Exit(EXITOK);  // not reached: the body ends the process
#endif
}

COMPILEOUTPUT COMPILETEXT(const std::string& SOURCENAME, std::string_view TEXT,
                          SOURCEMAP* MAP) {
  std::lock_guard<std::mutex> TURN(COMPILING);
  COMPILEOUTPUT OUT;
  COLLECTMAP(MAP);
  auto BODY = [&] {
    INITIALISE();
    USEMEMORY({TEXT, &OUT.CONSOLE, &OUT.OBJECT, &OUT.LISTING});
    OUTCOME R = COMPILERUN([&] { return SOURCENAME; });
    OUT.ERRTEXT = R.REPORT;
    OUT.ERRORS = R.ERRORS;
    OUT.STATUS = R.STATUS;
  };
  ONLARGESTACK(BODY);
  ENDRUN();
  USEFILES(stdout);
  COLLECTMAP(nullptr);
  if (OUT.STATUS != EXITOK) {
    OUT.OBJECT.clear();
    OUT.LISTING.clear();
  }
  return OUT;
}

namespace {
void DISCARDANDEND(int SIG) {
  REMOVETEMPORARIES();
  raise(SIG);  // delivered on return, with the default action restored
}
}  // namespace

void DISCARDOUTPUTSONSIGNALS() {
  for (int SIG : ENDINGSIGNALS) {
    struct sigaction OLD;
    if (sigaction(SIG, nullptr, &OLD) != 0 || OLD.sa_handler != SIG_DFL) continue;
    struct sigaction A = {};
    A.sa_handler = DISCARDANDEND;
    sigemptyset(&A.sa_mask);
    A.sa_flags = SA_RESETHAND;
    sigaction(SIG, &A, nullptr);
  }
}

}  // namespace KESTRIN
