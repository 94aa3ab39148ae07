#include "driver/DRIVER.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "codegen/CODEGEN.h"
#include "declarations/DECLARATIONS.h"
#include "lexer/LEXER.h"
#include "objectcode/OBJECTCODE.h"
#include "source/SOURCE.h"
#include "symbols/SYMBOLS.h"

namespace KESTRIN {

namespace {
std::string INPUTFILENAME, FILENAMEPART, OUTPUTFILENAME, ERRORFILENAME;

// Every piece of compile state back to its starting value, and the
// records of an earlier run released.
void INITIALISE() {
  RELEASEALL();
  INITSYMBOLS();
  INITFORWARD();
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
std::string SOURCENAME(int ARGC, const char* const* ARGV, CONSOLE CON) {
  if (ARGC > 1) return ARGV[1];
  std::fputs("Pascal file to compile> ", CON.OUT);
  std::fflush(CON.OUT);
  std::string NAME;
  int C;
  while ((C = std::fgetc(CON.IN)) != EOF && C != '\n') NAME += char(C);
  if (!NAME.empty() && NAME.back() == '\r' && C == '\n') NAME.pop_back();
  return NAME;
}

// The base name: the last component of the path up to its first ".",
// behind the folder part kept whole.
std::string BASENAME(const std::string& NAME) {
  size_t SLASH = NAME.rfind('/');
  size_t START = SLASH == std::string::npos ? 0 : SLASH + 1;
  size_t DOT = NAME.find('.', START);
  return DOT == std::string::npos ? NAME : NAME.substr(0, DOT);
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
    return false;
  }
}

void SUMMARY(bool COMPLETE, CONSOLE CON) {
  if (ERRFLAG || !COMPLETE) {
    TTYOUT();
    PUTSTR(ERRORFILE, "Compiler errors in " + INPUTFILENAME);
    PUTLN(ERRORFILE);
    FLUSHFILE(ERRORFILE);
    std::fprintf(CON.OUT, "Compiler errors in %s see %s\n", INPUTFILENAME.c_str(),
                 ERRORFILENAME.c_str());
  } else {
    PUTSTR(ERRORFILE, "No errors in " + INPUTFILENAME);
    PUTLN(ERRORFILE);
    FLUSHFILE(ERRORFILE);
    std::fprintf(CON.OUT, "No errors in %s\n", INPUTFILENAME.c_str());
  }
}

// The files of a run that cannot finish are closed as far as written.
void ABANDON() {
  CLOSESOURCE();
  DISCARDFILE(OUTPUTFILE);
  DISCARDFILE(ERRORFILE);
}

int RUN(int ARGC, const char* const* ARGV, CONSOLE CON) {
  SETHSP();
  SETHSR();
  INITIALISE();
  CONSOLEOUT = CON.OUT;
  STANDARDENVIRONMENT();
  std::fputs("Kestrin cross compiler V1.0\n", CON.OUT);
  INPUTFILENAME = SOURCENAME(ARGC, ARGV, CON);
  struct stat ST;
  if (stat(INPUTFILENAME.c_str(), &ST) != 0) {
    std::fputs("No such file\n", CON.OUT);
    return EXITOK;
  }
  try {
    OPENSOURCE(INPUTFILENAME);
    FILENAMEPART = BASENAME(INPUTFILENAME);
    OUTPUTFILENAME = FILENAMEPART + ".obp";
    CREATEFILE(OUTPUTFILE, OUTPUTFILENAME);
    ERRORFILENAME = FILENAMEPART + ".err";
    CREATEFILE(ERRORFILE, ERRORFILENAME);
    bool COMPLETE = COMPILEPROGRAM();
    ENDLINE();
    WRITEOUT();
    WRITEEND();
    FLUSHFILE(OUTPUTFILE);
    SUMMARY(COMPLETE, CON);
    CLOSESOURCE();
    CLOSEFILE(OUTPUTFILE);
    CLOSEFILE(ERRORFILE);
    return EXITOK;
  } catch (IOFAILURE&) {
    std::fprintf(CON.ERR, "kestrin: %s\n", IOMESSAGE.c_str());
    ABANDON();
    return EXITIOFAILURE;
  } catch (TOODEEP&) {
    std::fprintf(CON.ERR,
                 "kestrin: %s: line %ld: the program is nested more than %d levels deep\n",
                 INPUTFILENAME.c_str(), long(LINECOUNT), MAXDEPTH);
    ABANDON();
    return EXITTOODEEP;
  }
}

// The compilation runs on a thread of its own with a large stack, so that
// deeply nested source is bounded by the nesting guard, not by the stack.
struct RUNARGS {
  int ARGC;
  const char* const* ARGV;
  CONSOLE CON;
  int STATUS;
};

void* RUNTHREAD(void* P) {
  RUNARGS* A = static_cast<RUNARGS*>(P);
  A->STATUS = RUN(A->ARGC, A->ARGV, A->CON);
  return nullptr;
}

constexpr size_t COMPILESTACK = size_t(4) << 30;
}  // namespace

int COMPILE(int ARGC, const char* const* ARGV, CONSOLE CON) {
  RUNARGS A{ARGC, ARGV, CON, EXITOK};
  pthread_attr_t ATTRS;
  pthread_t THREAD;
  bool STARTED = pthread_attr_init(&ATTRS) == 0 &&
                 pthread_attr_setstacksize(&ATTRS, COMPILESTACK) == 0 &&
                 pthread_create(&THREAD, &ATTRS, RUNTHREAD, &A) == 0;
  pthread_attr_destroy(&ATTRS);
  if (STARTED)
    pthread_join(THREAD, nullptr);
  else
    RUNTHREAD(&A);
  RELEASEALL();
  INITSYMBOLS();
  std::fflush(CON.OUT);
  return A.STATUS;
}

namespace {
void CUTANDEND(int SIG) {
  CUTOUTPUTFILES();
  raise(SIG);  // delivered on return, with the default action restored
}
}  // namespace

void CUTFILESONSIGNALS() {
  for (int SIG : {SIGINT, SIGHUP, SIGQUIT, SIGTERM, SIGPIPE}) {
    struct sigaction OLD;
    if (sigaction(SIG, nullptr, &OLD) != 0 || OLD.sa_handler != SIG_DFL) continue;
    struct sigaction A = {};
    A.sa_handler = CUTANDEND;
    sigemptyset(&A.sa_mask);
    A.sa_flags = SA_RESETHAND;
    sigaction(SIG, &A, nullptr);
  }
}

}  // namespace KESTRIN
