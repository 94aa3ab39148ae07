/*
 * Runs the compiler in a fresh temporary folder and turns what it leaves behind into values a test
 * can compare. RUNCOMPILER drives a run: it prepares the folder, starts the compiler by a direct
 * call or as a child process, collects the files into memory, removes the folder, and then parses
 * the object file and the listing from the collected texts. The CHECK functions compile table
 * cases through it and compare listing and code as text. Trouble on the way is reported with
 * ADD_FAILURE, which lets the test go on, so a RESULT can come back partly filled.
 */
#include "harness/HARNESS.h"

#include "LISTING.h"
#include "objfile/OBJFILE.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "driver/DRIVER.h"

namespace fs = std::filesystem;

namespace KTEST {

// ------------------------------------------------------------ small helpers

BYTEVEC BYTES(const std::string& DECIMALS) {
  BYTEVEC OUT;
  size_t I = 0;
  while (I < DECIMALS.size()) {
    char C = DECIMALS[I];
    if (C == ' ' || C == '\t' || C == '\n') {
      ++I;
      continue;
    }
    // A sign is refused too. The numbers before the bad character are returned, and the test goes
    // on with the shorter vector.
    if (C < '0' || C > '9') {
      ADD_FAILURE() << "BYTES: unexpected '" << C << "' in \"" << DECIMALS << "\"";
      return OUT;
    }
    int V = 0;
    // Stops on the first character after the number and leaves it to the outer loop: in "12x" the
    // 12 is stored before the x is reported.
    while (I < DECIMALS.size() && DECIMALS[I] >= '0' && DECIMALS[I] <= '9') {
      V = V * 10 + (DECIMALS[I] - '0');
      ++I;
    }
    // The value is stored even so, which keeps the later numbers at their places in a comparison.
    if (V > 255) ADD_FAILURE() << "BYTES: " << V << " is not a byte in \"" << DECIMALS << "\"";
    OUT.push_back(V);
  }
  return OUT;
}

// A is taken by value, so the caller's left operand stays as it was and the copy becomes the
// result.
BYTEVEC operator+(BYTEVEC A, const BYTEVEC& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

std::string SHOW(const BYTEVEC& B) {
  std::string S;
  for (size_t I = 0; I < B.size(); ++I) {
    if (I) S += ' ';
    S += std::to_string(B[I]);
  }
  return S;
}

// "a\n\nb" gives "a", "" and "b"; "a\n" gives "a" alone, because START then equals the size and
// the loop ends. An empty text has no lines.
std::vector<std::string> LINES(const std::string& TEXT) {
  std::vector<std::string> OUT;
  size_t START = 0;
  while (START < TEXT.size()) {
    size_t END = TEXT.find('\n', START);
    if (END == std::string::npos) {
      OUT.push_back(TEXT.substr(START));
      break;
    }
    OUT.push_back(TEXT.substr(START, END - START));
    START = END + 1;
  }
  return OUT;
}

// A file that cannot be opened reads as "" without a failure. RUNEXECUTABLE relies on this when an
// output was sent elsewhere and ROOT holds no file for it.
static std::string READALL(const std::string& PATH) {
  std::ifstream IN(PATH, std::ios::binary);
  std::ostringstream S;
  S << IN.rdbuf();
  return S.str();
}

static void WRITEALL(const std::string& PATH, const std::string& TEXT) {
  std::ofstream OUT(PATH, std::ios::binary | std::ios::trunc);
  OUT.write(TEXT.data(), std::streamsize(TEXT.size()));
  if (!OUT) ADD_FAILURE() << "harness: cannot write " << PATH;
}

// ------------------------------------------------ object file and listing
// Both are read by the tools' own readers, so that the tests, the dumper,
// the runner and kestrin-errors agree on one reading. The harness adds
// only what the compiler promises beyond what those readers accept.

OBJECTFILE PARSEOBJECT(const std::string& TEXT) {
  KESTRIN::OBJFILE::OBJECT READ = KESTRIN::OBJFILE::READOBJECT(TEXT);
  OBJECTFILE OBJ;
  // Problems are only copied here, so that a test can parse broken text on purpose; RUNCOMPILER
  // turns them into failures.
  for (const KESTRIN::OBJFILE::PROBLEM& P : READ.PROBLEMS)
    OBJ.PROBLEMS.push_back("line " + std::to_string(P.LINE) + ": " + P.TEXT);
  for (const KESTRIN::OBJFILE::RECORD& R : READ.RECORDS) {
    // Records the reader marked invalid are left out, so an index into RECORDS is not a line
    // number; LINE keeps the place in the file.
    if (!R.VALID) continue;
    RECORD REC;
    REC.LINE = R.LINE;
    REC.TAG = std::string("P") + R.TAG;
    REC.FIELDS = R.FIELDS;
    REC.NAME = R.NAME;
    OBJ.RECORDS.push_back(REC);
  }
  OBJ.IMAGE.assign(READ.IMAGE.begin(), READ.IMAGE.end());
  OBJ.P2COUNT = int(READ.FIXUPS.size());
  for (const KESTRIN::OBJFILE::ROUTINE& R : READ.ROUTINES) {
    ROUTINE RT;
    RT.NUMBER = R.NUMBER;
    RT.NAME = R.NAME;
    RT.START = size_t(R.START);
    // START is included and END is not: 10 and 25 give 15 bytes. IMAGE must be filled before this
    // loop, since the code is cut from it.
    RT.CODE.assign(OBJ.IMAGE.begin() + R.START, OBJ.IMAGE.begin() + R.END);
    OBJ.ROUTINES.push_back(RT);
  }
  return OBJ;
}

namespace {
// What the compiler promises of a mark line beyond the reader: no blank at
// its end, numbers without leading zeros up to 401, at most ten marks.
std::string MARKLINEFAULT(const std::string& L, const std::vector<MARK>& MARKS) {
  if (!L.empty() && L.back() == ' ') return "a blank at the end of a mark line";
  // A zero right after '^' or ',' begins a number, so "^0" and "^12,03" are faults, while in "^10"
  // the zero follows a digit and passes.
  for (size_t I = 1; I < L.size(); I++)
    if (L[I] == '0' && (L[I - 1] == '^' || L[I - 1] == ',')) return "a number with a leading zero";
  if (MARKS.size() > 10) return "more than ten marks";
  for (const MARK& M : MARKS)
    if (M.NMR > 401) return "error number " + std::to_string(M.NMR);
  return "";
}
}  // namespace

LISTINGFILE PARSELISTING(const std::string& TEXT) {
  LISTINGFILE LST;
  std::vector<std::string> LS = LINES(TEXT);
  auto PROBLEM = [&LST](size_t LINE, const std::string& WHAT) {
    LST.PROBLEMS.push_back("line " + std::to_string(LINE) + ": " + WHAT);
  };
  if (TEXT.empty() || TEXT.back() != '\n') PROBLEM(LS.size(), "listing does not end with a line end");
  KESTRIN::ERRORS::LISTING READ = KESTRIN::ERRORS::READLISTING(TEXT);
  // The steps below index LS by the report layout, so they are reached only for a text the reader
  // accepted. Otherwise SUMMARY and REPORTS stay empty.
  if (!READ.PROBLEM.empty()) {
    LST.PROBLEMS.push_back(READ.PROBLEM);
    return LST;
  }
  LST.SUMMARY = LS.back();
  for (size_t I = 0; I < READ.REPORTS.size(); I++) {
    const KESTRIN::ERRORS::REPORT& R = READ.REPORTS[I];
    REPORT REP;
    REP.LINE = int(R.LINE);
    REP.TEXT = R.TEXT;
    for (const KESTRIN::ERRORS::MARK& M : R.MARKS) REP.MARKS.push_back({int(M.POS), M.NMR});
    // Report I stands on lines 3 I + 1 .. 3 I + 3 of the listing.
    if (REP.TEXT.size() > 120)
      PROBLEM(3 * I + 2, "source copy holds " + std::to_string(REP.TEXT.size()) + " characters");
    std::string FAULT = MARKLINEFAULT(LS[3 * I + 2], REP.MARKS);
    if (!FAULT.empty()) PROBLEM(3 * I + 3, FAULT + ": \"" + LS[3 * I + 2] + "\"");
    LST.REPORTS.push_back(REP);
  }
  return LST;
}

// ------------------------------------------------------------- the runs

void PrintTo(VIA HOW, std::ostream* OS) {
  *OS << (HOW == VIA::INPROCESS ? "in-process" : "executable");
}

// The match is exact, and COLLECT stores a folder with a slash at its end, so a folder SUB is
// asked for as "SUB/".
bool RESULT::HAS(const std::string& NAME) const {
  for (const auto& N : NAMES)
    if (N == NAME) return true;
  return false;
}

std::vector<int> RESULT::ERRNUMS() const {
  std::vector<int> OUT;
  for (const auto& REP : LST.REPORTS)
    for (const auto& M : REP.MARKS) OUT.push_back(M.NMR);
  return OUT;
}

BYTEVEC RESULT::CODE(int NUMBER) const {
  for (const auto& RT : OBJ.ROUTINES)
    if (RT.NUMBER == NUMBER) return RT.CODE;
  ADD_FAILURE() << "no routine number " << NUMBER << " in the object file:\n" << OBJECT;
  return {};
}

std::vector<std::string> RESULT::CONSOLELINES() const {
  std::vector<std::string> LS = LINES(CONSOLE);
  // The first line is dropped unseen as the banner. The test for empty is needed because erasing
  // from an empty vector is undefined.
  if (!LS.empty()) LS.erase(LS.begin());
  return LS;
}

static std::string MAKEROOT() {
  const char* T = std::getenv("TMPDIR");
  std::string TEMPLATE = std::string(T && *T ? T : "/tmp") + "/kestrin-test-XXXXXX";
  // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer that ends
  // in a zero byte.
  std::vector<char> BUF(TEMPLATE.begin(), TEMPLATE.end());
  BUF.push_back('\0');
  if (!mkdtemp(BUF.data())) {
    ADD_FAILURE() << "harness: mkdtemp failed: " << std::strerror(errno);
    return "";
  }
  return BUF.data();
}

// The order matters: folders come first so that FILES can lie inside them, and links last. A
// link's target need not exist. ROOT must, as create_directory makes a single level.
static void PREPARE(const RUN& R, const std::string& WORK) {
  fs::create_directory(WORK);
  for (const auto& D : R.DIRS) fs::create_directories(WORK + "/" + D);
  for (const auto& [NAME, TEXT] : R.FILES) WRITEALL(WORK + "/" + NAME, TEXT);
  for (const auto& [NAME, TARGET] : R.LINKS) {
    if (symlink(TARGET.c_str(), (WORK + "/" + NAME).c_str()) != 0)
      ADD_FAILURE() << "harness: symlink " << NAME << ": " << std::strerror(errno);
  }
}

// The pointers borrow the strings in R.ARGS, so R must outlive the vector. The null at the end is
// what execv stops at; it is not part of the argument count.
static std::vector<const char*> ARGV(const RUN& R) {
  std::vector<const char*> A{"kestrin"};
  for (const auto& S : R.ARGS) A.push_back(S.c_str());
  A.push_back(nullptr);
  return A;
}

// The compiler shares the test's process here: a crash in it ends the test program, and the change
// of folder holds for the whole process until it is undone.
static void RUNINPROCESS(const RUN& R, const std::string& ROOT, const std::string& WORK,
                         RESULT& RES) {
  // Kept in ROOT beside WORK, so that COLLECT does not list it among the files of the run.
  WRITEALL(ROOT + "/stdin", R.STDIN);
  FILE* IN = std::fopen((ROOT + "/stdin").c_str(), "rb");
  char* OUTBUF = nullptr;
  char* ERRBUF = nullptr;
  size_t OUTLEN = 0, ERRLEN = 0;
  // Opened before chdir, so a relative OUTTO or ERRTO is taken from the caller's folder, as in
  // RUNEXECUTABLE.
  FILE* OUT = R.OUTTO.empty() ? open_memstream(&OUTBUF, &OUTLEN) : std::fopen(R.OUTTO.c_str(), "w");
  FILE* ERR = R.ERRTO.empty() ? open_memstream(&ERRBUF, &ERRLEN) : std::fopen(R.ERRTO.c_str(), "w");
  char OLD[4096];
  if (!IN || !OUT || !ERR || !getcwd(OLD, sizeof OLD) || chdir(WORK.c_str()) != 0) {
    ADD_FAILURE() << "harness: cannot set up the console: " << std::strerror(errno);
    return;
  }
  std::vector<const char*> A = ARGV(R);
  RES.STATUS = KESTRIN::COMPILE(int(A.size()) - 1, A.data(), KESTRIN::CONSOLE{IN, OUT, ERR});
  // Must happen before CLEANUP removes WORK, or the process would be left in a folder that is
  // gone.
  if (chdir(OLD) != 0) ADD_FAILURE() << "harness: cannot return to " << OLD;
  std::fclose(IN);
  // The buffer and length of a memory stream are up to date only after a flush or close, so both
  // streams are closed before OUTBUF and ERRBUF are read.
  std::fclose(OUT);
  std::fclose(ERR);
  if (OUTBUF) RES.CONSOLE.assign(OUTBUF, OUTLEN);
  if (ERRBUF) RES.ERRTEXT.assign(ERRBUF, ERRLEN);
  // The buffers of open_memstream belong to the caller. They are still null when the output went
  // to a named file, and free accepts that.
  std::free(OUTBUF);
  std::free(ERRBUF);
}

static void RUNEXECUTABLE(const RUN& R, const std::string& ROOT, const std::string& WORK,
                          RESULT& RES) {
  WRITEALL(ROOT + "/stdin", R.STDIN);
  std::vector<const char*> A = ARGV(R);
  pid_t PID = fork();
  if (PID < 0) {
    ADD_FAILURE() << "harness: fork failed";
    return;
  }
  if (PID == 0) {
    int IN = open((ROOT + "/stdin").c_str(), O_RDONLY);
    std::string OUTNAME = R.OUTTO.empty() ? ROOT + "/stdout" : R.OUTTO;
    std::string ERRNAME = R.ERRTO.empty() ? ROOT + "/stderr" : R.ERRTO;
    int OUT = open(OUTNAME.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int ERR = open(ERRNAME.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child leaves with _exit so that it neither runs the test program's exit handlers nor
    // flushes its copied stream buffers. Status 126 means the setup failed, 127 that execv did.
    if (IN < 0 || OUT < 0 || ERR < 0 || chdir(WORK.c_str()) != 0) _exit(126);
    dup2(IN, 0);
    dup2(OUT, 1);
    dup2(ERR, 2);
    // The limit counts processor seconds, not elapsed time, and stays in force across execv.
    struct rlimit CPU = {60, 60};  // a hanging compiler is killed, not waited for
    setrlimit(RLIMIT_CPU, &CPU);
    execv(KESTRIN_EXE, const_cast<char* const*>(A.data()));
    _exit(127);
  }
  int WS = 0;
  waitpid(PID, &WS, 0);
  // A child killed by signal 11 gives 139.
  RES.STATUS = WIFEXITED(WS) ? WEXITSTATUS(WS) : 128 + WTERMSIG(WS);
  RES.CONSOLE = READALL(ROOT + "/stdout");
  RES.ERRTEXT = READALL(ROOT + "/stderr");
}

// An error while walking ends the loop quietly, and the entries found so far are kept.
static void COLLECT(const std::string& WORK, RESULT& RES) {
  std::error_code EC;
  for (auto IT = fs::recursive_directory_iterator(WORK, EC); !EC && IT != fs::end(IT);
       IT.increment(EC)) {
    // Lexically: a link is listed under its own name, not its target's.
    std::string NAME = IT->path().lexically_relative(WORK).string();
    // Asked first, because is_directory and is_regular_file follow links. A link therefore appears
    // in NAMES but not in CONTENTS, whatever it leads to.
    if (IT->is_symlink()) {
      RES.NAMES.push_back(NAME);
    } else if (IT->is_directory()) {
      RES.NAMES.push_back(NAME + "/");
    } else {
      RES.NAMES.push_back(NAME);
      if (IT->is_regular_file()) RES.CONTENTS[NAME] = READALL(IT->path().string());
    }
  }
  // The walk has no defined order; sorting lets tests compare NAMES as a whole.
  std::sort(RES.NAMES.begin(), RES.NAMES.end());
}

static void CLEANUP(const std::string& ROOT) {
  // Being set is enough to keep the folder, even with an empty value.
  if (std::getenv("KESTRIN_KEEP_TMP")) return;
  std::error_code EC;
  for (auto IT = fs::recursive_directory_iterator(ROOT, EC); !EC && IT != fs::end(IT);
       IT.increment(EC)) {
    // A test may leave folders without access rights. The mode is restored before increment enters
    // the folder, so the walk and remove_all can get in. Links are skipped because chmod would
    // change their target.
    if (!IT->is_symlink()) chmod(IT->path().c_str(), 0755);
  }
  fs::remove_all(ROOT, EC);
}

RESULT RUNCOMPILER(const RUN& R) {
  RESULT RES;
  std::string ROOT = MAKEROOT();
  if (ROOT.empty()) return RES;
  std::string WORK = ROOT + "/work";
  RES.DIR = WORK;
  PREPARE(R, WORK);
  if (R.HOW == VIA::INPROCESS)
    RUNINPROCESS(R, ROOT, WORK, RES);
  else
    RUNEXECUTABLE(R, ROOT, WORK, RES);
  // CONTENTS must be filled before CLEANUP, as everything below works from memory.
  COLLECT(WORK, RES);
  CLEANUP(ROOT);

  auto OBJ = RES.CONTENTS.find(R.BASE + ".obp");
  auto LST = RES.CONTENTS.find(R.BASE + ".err");
  RES.HASOBJECT = OBJ != RES.CONTENTS.end();
  RES.HASLISTING = LST != RES.CONTENTS.end();
  if (RES.HASOBJECT) {
    RES.OBJECT = OBJ->second;
    if (R.READOBJECT) RES.OBJ = PARSEOBJECT(RES.OBJECT);
  }
  if (RES.HASLISTING) {
    RES.LISTING = LST->second;
    RES.LST = PARSELISTING(RES.LISTING);
  }
  // Both files are parsed whatever the status, but violations fail the test only after status 0;
  // otherwise they just stay in PROBLEMS.
  if (RES.STATUS == 0) {
    for (const auto& P : RES.OBJ.PROBLEMS) ADD_FAILURE() << R.BASE << ".obp " << P;
    for (const auto& P : RES.LST.PROBLEMS) ADD_FAILURE() << R.BASE << ".err " << P;
  }
  return RES;
}

// The name T.PAS fits the default BASE "T" and the text "No errors in T.PAS" that the CHECK
// functions expect.
RESULT COMPILE(const std::string& SOURCE, VIA HOW) {
  RUN R;
  R.ARGS = {"T.PAS"};
  R.FILES = {{"T.PAS", SOURCE}};
  R.HOW = HOW;
  return RUNCOMPILER(R);
}

std::string PROGRAM(const std::string& DECLS, const std::string& BODY) {
  return DECLS + "\nBEGIN " + BODY + "\nEND.\n";
}

BYTEVEC STATEMENTCODE(const RESULT& R) {
  BYTEVEC C = R.MAINCODE();
  // The size is tested first, since back() on an empty vector is undefined.
  if (C.size() < 4 || C[0] != 181 || C.back() != 161) {
    ADD_FAILURE() << "main program code is not ENT ... RET: " << SHOW(C);
    return C;
  }
  // Three entry bytes and the final one are cut: 181 0 2 5 161 leaves 5.
  return BYTEVEC(C.begin() + 3, C.end() - 1);
}

std::string MARKS(const RESULT& RES) {
  std::string S;
  for (const REPORT& REP : RES.LST.REPORTS)
    for (const MARK& M : REP.MARKS) {
      if (!S.empty()) S += ' ';
      S += std::to_string(REP.LINE) + ":" + std::to_string(M.POS) + ":" + std::to_string(M.NMR);
    }
  return S;
}

std::string FIXUPS(const RESULT& RES) {
  std::string S;
  for (const auto& REC : RES.OBJ.RECORDS)
    if (REC.TAG == "P2" && REC.FIELDS.size() == 4) {
      if (!S.empty()) S += ' ';
      // Both numbers are stored high byte first: the fields 1 2 0 5 print as "258:5".
      S += std::to_string(REC.FIELDS[0] * 256 + REC.FIELDS[1]) + ":" +
           std::to_string(REC.FIELDS[2] * 256 + REC.FIELDS[3]);
    }
  return S;
}

std::vector<std::string> MNEMONICS(const BYTEVEC& CODE) {
  return KESTRIN::OBJFILE::MNEMONICLINES(CODE);
}

void CHECKBODY(const std::string& DECLS, const BODYCASE& C, const BODYFRAME& FRAME) {
  // The two DECLS are joined with nothing between them, so any blank or line end needed there must
  // be in the texts.
  RESULT RES = COMPILE(FRAME.MAKE(DECLS + C.DECLS, C.BODY));
  const std::string WHAT = C.DECLS.empty() ? C.BODY : C.DECLS + " / " + C.BODY;
  if (C.MARKS.empty())
    EXPECT_EQ(RES.LISTING, "No errors in T.PAS\n") << WHAT;
  else
    EXPECT_EQ(MARKS(RES), C.MARKS) << WHAT;
  // The expected code goes through BYTES and SHOW, so spacing in the table does not matter. It is
  // compared for cases with marks as well.
  EXPECT_EQ(SHOW(FRAME.CODEOF(RES)), SHOW(BYTES(C.CODE))) << WHAT;
}

void CHECKBODIES(const std::string& DECLS, const std::vector<BODYCASE>& CASES,
                 const BODYFRAME& FRAME) {
  for (const BODYCASE& C : CASES) CHECKBODY(DECLS, C, FRAME);
}

void CHECKROUTINE(const ROUTINECASE& C) {
  RESULT RES = COMPILE(C.SOURCE);
  if (C.MARKS.empty())
    EXPECT_EQ(RES.LISTING, "No errors in T.PAS\n") << C.SOURCE;
  else
    EXPECT_EQ(MARKS(RES), C.MARKS) << C.SOURCE;
  // The whole routine is compared, entry and return instructions included, where STATEMENTCODE
  // would cut them off.
  EXPECT_EQ(SHOW(RES.CODE(C.ROUTINE)), SHOW(BYTES(C.CODE))) << C.SOURCE;
}

void CHECKROUTINES(const std::vector<ROUTINECASE>& CASES) {
  for (const ROUTINECASE& C : CASES) CHECKROUTINE(C);
}

}  // namespace KTEST
