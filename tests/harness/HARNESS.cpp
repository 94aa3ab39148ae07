#include "harness/HARNESS.h"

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
    if (C < '0' || C > '9') {
      ADD_FAILURE() << "BYTES: unexpected '" << C << "' in \"" << DECIMALS << "\"";
      return OUT;
    }
    int V = 0;
    while (I < DECIMALS.size() && DECIMALS[I] >= '0' && DECIMALS[I] <= '9') {
      V = V * 10 + (DECIMALS[I] - '0');
      ++I;
    }
    if (V > 255) ADD_FAILURE() << "BYTES: " << V << " is not a byte in \"" << DECIMALS << "\"";
    OUT.push_back(V);
  }
  return OUT;
}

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

// ------------------------------------------------------ object file parser

static int HEXDIGIT(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;  // lower case is rejected on purpose
}

// Reads the hex pairs of L from FROM to the end into OUT; false on a
// character that is not an upper-case hex digit or an odd count.
static bool HEXPAIRS(const std::string& L, size_t FROM, BYTEVEC& OUT) {
  if ((L.size() - FROM) % 2 != 0) return false;
  for (size_t I = FROM; I < L.size(); I += 2) {
    int H = HEXDIGIT(L[I]), LO = HEXDIGIT(L[I + 1]);
    if (H < 0 || LO < 0) return false;
    OUT.push_back(H * 16 + LO);
  }
  return true;
}

OBJECTFILE PARSEOBJECT(const std::string& TEXT) {
  OBJECTFILE OBJ;
  auto PROBLEM = [&OBJ](int LINE, const std::string& WHAT) {
    OBJ.PROBLEMS.push_back("line " + std::to_string(LINE) + ": " + WHAT);
  };
  std::vector<std::string> LS = LINES(TEXT);
  if (!TEXT.empty() && TEXT.back() != '\n') PROBLEM(int(LS.size()), "no line end after the last record");
  bool SEENP9 = false;
  for (size_t IX = 0; IX < LS.size(); ++IX) {
    const std::string& L = LS[IX];
    int N = int(IX) + 1;
    RECORD REC;
    REC.LINE = N;
    if (SEENP9) {
      PROBLEM(N, "record after P9");
      break;
    }
    if (L.find('\r') != std::string::npos) {
      PROBLEM(N, "carriage return in the record");
      continue;
    }
    REC.TAG = L.substr(0, 2);
    if (REC.TAG == "P9") {
      if (L != "P9") PROBLEM(N, "P9 is not alone on its line: \"" + L + "\"");
      SEENP9 = true;
      OBJ.RECORDS.push_back(REC);
      continue;
    }
    int SUM = 0;
    BYTEVEC ALL;
    if (REC.TAG == "P4") {
      if (L.size() != 14) {
        PROBLEM(N, "P4 record is not 14 characters: \"" + L + "\"");
        continue;
      }
      BYTEVEC NUM, CHECK;
      REC.NAME = L.substr(4, 8);
      if (!HEXPAIRS(L.substr(0, 4), 2, NUM) || !HEXPAIRS(L.substr(0, 14), 12, CHECK)) {
        PROBLEM(N, "P4 number or checksum is not upper-case hex: \"" + L + "\"");
        continue;
      }
      for (char C : REC.NAME) {
        bool OK = (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == ' ';
        if (!OK) PROBLEM(N, "P4 name holds a character other than A-Z, 0-9, blank");
        SUM += (unsigned char)C;
      }
      REC.FIELDS = NUM;
      SUM += NUM[0];
      if ((SUM + CHECK[0]) % 256 != 255) PROBLEM(N, "P4 checksum wrong: \"" + L + "\"");
      ROUTINE RT;
      RT.NUMBER = NUM[0];
      RT.NAME = REC.NAME;
      RT.START = OBJ.IMAGE.size();
      OBJ.ROUTINES.push_back(RT);
      OBJ.RECORDS.push_back(REC);
      continue;
    }
    if (REC.TAG != "P1" && REC.TAG != "P2") {
      PROBLEM(N, "unknown record \"" + L + "\"");
      continue;
    }
    if (L.size() < 2 || !HEXPAIRS(L, 2, ALL)) {
      PROBLEM(N, "fields are not pairs of upper-case hex digits: \"" + L + "\"");
      continue;
    }
    if (ALL.size() < 2) {
      PROBLEM(N, "record too short: \"" + L + "\"");
      continue;
    }
    for (size_t I = 0; I + 1 < ALL.size(); ++I) SUM += ALL[I];
    if ((SUM + ALL.back()) % 256 != 255) PROBLEM(N, "checksum wrong: \"" + L + "\"");
    REC.FIELDS.assign(ALL.begin(), ALL.end() - 1);
    if (REC.TAG == "P1") {
      int COUNT = REC.FIELDS[0];
      int NBYTES = int(REC.FIELDS.size()) - 1;
      if (COUNT != NBYTES + 1) PROBLEM(N, "P1 count field does not match its bytes: \"" + L + "\"");
      if (NBYTES < 1 || NBYTES > 30) PROBLEM(N, "P1 holds " + std::to_string(NBYTES) + " bytes");
      if (OBJ.ROUTINES.empty()) PROBLEM(N, "code before any P4 routine header");
      OBJ.IMAGE.insert(OBJ.IMAGE.end(), REC.FIELDS.begin() + 1, REC.FIELDS.end());
    } else {
      OBJ.P2COUNT++;
      if (REC.FIELDS.size() != 4) {
        PROBLEM(N, "P2 record does not hold 4 fields: \"" + L + "\"");
        continue;
      }
      size_t LOC = size_t(REC.FIELDS[0]) * 256 + size_t(REC.FIELDS[1]);
      if (LOC + 1 >= OBJ.IMAGE.size()) {
        PROBLEM(N, "P2 patches address " + std::to_string(LOC) + " not yet loaded (image has " +
                       std::to_string(OBJ.IMAGE.size()) + " bytes)");
        continue;
      }
      OBJ.IMAGE[LOC] = REC.FIELDS[2];
      OBJ.IMAGE[LOC + 1] = REC.FIELDS[3];
    }
    OBJ.RECORDS.push_back(REC);
  }
  if (!SEENP9) PROBLEM(int(LS.size()), "no P9 end record");
  for (size_t I = 0; I < OBJ.ROUTINES.size(); ++I) {
    size_t END = I + 1 < OBJ.ROUTINES.size() ? OBJ.ROUTINES[I + 1].START : OBJ.IMAGE.size();
    OBJ.ROUTINES[I].CODE.assign(OBJ.IMAGE.begin() + long(OBJ.ROUTINES[I].START),
                                OBJ.IMAGE.begin() + long(END));
  }
  return OBJ;
}

// ---------------------------------------------------------- listing parser

static bool PARSEMARKS(const std::string& L, std::vector<MARK>& OUT) {
  if (L.compare(0, 4, "****") != 0) return false;
  size_t I = 4;
  int LASTPOS = -1;
  while (I < L.size()) {
    while (I < L.size() && L[I] == ' ') ++I;
    if (I >= L.size()) return false;  // trailing blanks are never written
    int POS;
    if (L[I] == '^') {
      POS = int(I) - 3;
    } else if (L[I] == ',' && LASTPOS >= 0) {
      POS = LASTPOS;
    } else {
      return false;
    }
    ++I;
    if (I >= L.size() || L[I] < '1' || L[I] > '9') return false;
    int V = 0;
    while (I < L.size() && L[I] >= '0' && L[I] <= '9') V = V * 10 + (L[I++] - '0');
    if (V > 401) return false;
    OUT.push_back({POS, V});
    LASTPOS = POS;
  }
  return !OUT.empty() && OUT.size() <= 10;
}

LISTINGFILE PARSELISTING(const std::string& TEXT) {
  LISTINGFILE LST;
  auto PROBLEM = [&LST](size_t LINE, const std::string& WHAT) {
    LST.PROBLEMS.push_back("line " + std::to_string(LINE) + ": " + WHAT);
  };
  std::vector<std::string> LS = LINES(TEXT);
  if (TEXT.empty() || TEXT.back() != '\n') PROBLEM(LS.size(), "listing does not end with a line end");
  if (LS.empty()) {
    PROBLEM(0, "listing is empty");
    return LST;
  }
  LST.SUMMARY = LS.back();
  if (LST.SUMMARY.rfind("No errors in ", 0) != 0 && LST.SUMMARY.rfind("Compiler errors in ", 0) != 0)
    PROBLEM(LS.size(), "last line is no summary: \"" + LST.SUMMARY + "\"");
  size_t I = 0;
  while (I + 1 < LS.size()) {
    if (!LS[I].empty()) {
      PROBLEM(I + 1, "an error report must start with an empty line");
      return LST;
    }
    if (I + 3 >= LS.size()) {
      PROBLEM(I + 1, "incomplete error report");
      return LST;
    }
    const std::string& SRC = LS[I + 1];
    REPORT REP;
    size_t J = 1;
    while (J < SRC.size() && SRC[J] == ' ') ++J;
    size_t DIGITS = J;
    while (J < SRC.size() && SRC[J] >= '0' && SRC[J] <= '9') ++J;
    bool NUMBEROK = SRC.size() > 0 && SRC[0] == ' ' && J > DIGITS && J < SRC.size() &&
                    SRC[J] == ' ' && (J == 5 || (J > 5 && DIGITS == 1));
    if (!NUMBEROK) {
      PROBLEM(I + 2, "line number is not \" \" + 4 columns + \" \": \"" + SRC + "\"");
      return LST;
    }
    REP.LINE = std::stoi(SRC.substr(DIGITS, J - DIGITS));
    REP.TEXT = SRC.substr(J + 1);
    if (REP.TEXT.empty() || REP.TEXT.size() > 120)
      PROBLEM(I + 2, "source copy holds " + std::to_string(REP.TEXT.size()) + " characters");
    if (!PARSEMARKS(LS[I + 2], REP.MARKS)) {
      PROBLEM(I + 3, "malformed mark line: \"" + LS[I + 2] + "\"");
      return LST;
    }
    LST.REPORTS.push_back(REP);
    I += 3;
  }
  return LST;
}

// ------------------------------------------------------------- the runs

void PrintTo(VIA HOW, std::ostream* OS) {
  *OS << (HOW == VIA::INPROCESS ? "in-process" : "executable");
}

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
  if (!LS.empty()) LS.erase(LS.begin());
  return LS;
}

static std::string MAKEROOT() {
  const char* T = std::getenv("TMPDIR");
  std::string TEMPLATE = std::string(T && *T ? T : "/tmp") + "/kestrin-test-XXXXXX";
  std::vector<char> BUF(TEMPLATE.begin(), TEMPLATE.end());
  BUF.push_back('\0');
  if (!mkdtemp(BUF.data())) {
    ADD_FAILURE() << "harness: mkdtemp failed: " << std::strerror(errno);
    return "";
  }
  return BUF.data();
}

static void PREPARE(const RUN& R, const std::string& WORK) {
  fs::create_directory(WORK);
  for (const auto& D : R.DIRS) fs::create_directories(WORK + "/" + D);
  for (const auto& [NAME, TEXT] : R.FILES) WRITEALL(WORK + "/" + NAME, TEXT);
  for (const auto& [NAME, TARGET] : R.LINKS) {
    if (symlink(TARGET.c_str(), (WORK + "/" + NAME).c_str()) != 0)
      ADD_FAILURE() << "harness: symlink " << NAME << ": " << std::strerror(errno);
  }
}

static std::vector<const char*> ARGV(const RUN& R) {
  std::vector<const char*> A{"kestrin"};
  for (const auto& S : R.ARGS) A.push_back(S.c_str());
  A.push_back(nullptr);
  return A;
}

static void RUNINPROCESS(const RUN& R, const std::string& ROOT, const std::string& WORK,
                         RESULT& RES) {
  WRITEALL(ROOT + "/stdin", R.STDIN);
  FILE* IN = std::fopen((ROOT + "/stdin").c_str(), "rb");
  char* OUTBUF = nullptr;
  char* ERRBUF = nullptr;
  size_t OUTLEN = 0, ERRLEN = 0;
  FILE* OUT = R.OUTTO.empty() ? open_memstream(&OUTBUF, &OUTLEN) : std::fopen(R.OUTTO.c_str(), "w");
  FILE* ERR = R.ERRTO.empty() ? open_memstream(&ERRBUF, &ERRLEN) : std::fopen(R.ERRTO.c_str(), "w");
  char OLD[4096];
  if (!IN || !OUT || !ERR || !getcwd(OLD, sizeof OLD) || chdir(WORK.c_str()) != 0) {
    ADD_FAILURE() << "harness: cannot set up the console: " << std::strerror(errno);
    return;
  }
  std::vector<const char*> A = ARGV(R);
  RES.STATUS = KESTRIN::COMPILE(int(A.size()) - 1, A.data(), KESTRIN::CONSOLE{IN, OUT, ERR});
  if (chdir(OLD) != 0) ADD_FAILURE() << "harness: cannot return to " << OLD;
  std::fclose(IN);
  std::fclose(OUT);
  std::fclose(ERR);
  if (OUTBUF) RES.CONSOLE.assign(OUTBUF, OUTLEN);
  if (ERRBUF) RES.ERRTEXT.assign(ERRBUF, ERRLEN);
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
    if (IN < 0 || OUT < 0 || ERR < 0 || chdir(WORK.c_str()) != 0) _exit(126);
    dup2(IN, 0);
    dup2(OUT, 1);
    dup2(ERR, 2);
    struct rlimit CPU = {60, 60};  // a hanging compiler is killed, not waited for
    setrlimit(RLIMIT_CPU, &CPU);
    execv(KESTRIN_EXE, const_cast<char* const*>(A.data()));
    _exit(127);
  }
  int WS = 0;
  waitpid(PID, &WS, 0);
  RES.STATUS = WIFEXITED(WS) ? WEXITSTATUS(WS) : 128 + WTERMSIG(WS);
  RES.CONSOLE = READALL(ROOT + "/stdout");
  RES.ERRTEXT = READALL(ROOT + "/stderr");
}

static void COLLECT(const std::string& WORK, RESULT& RES) {
  std::error_code EC;
  for (auto IT = fs::recursive_directory_iterator(WORK, EC); !EC && IT != fs::end(IT);
       IT.increment(EC)) {
    // Lexically: a link is listed under its own name, not its target's.
    std::string NAME = IT->path().lexically_relative(WORK).string();
    if (IT->is_symlink()) {
      RES.NAMES.push_back(NAME);
    } else if (IT->is_directory()) {
      RES.NAMES.push_back(NAME + "/");
    } else {
      RES.NAMES.push_back(NAME);
      if (IT->is_regular_file()) RES.CONTENTS[NAME] = READALL(IT->path().string());
    }
  }
  std::sort(RES.NAMES.begin(), RES.NAMES.end());
}

static void CLEANUP(const std::string& ROOT) {
  if (std::getenv("KESTRIN_KEEP_TMP")) return;
  std::error_code EC;
  for (auto IT = fs::recursive_directory_iterator(ROOT, EC); !EC && IT != fs::end(IT);
       IT.increment(EC)) {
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
  COLLECT(WORK, RES);
  CLEANUP(ROOT);

  auto OBJ = RES.CONTENTS.find(R.BASE + ".obp");
  auto LST = RES.CONTENTS.find(R.BASE + ".err");
  RES.HASOBJECT = OBJ != RES.CONTENTS.end();
  RES.HASLISTING = LST != RES.CONTENTS.end();
  if (RES.HASOBJECT) {
    RES.OBJECT = OBJ->second;
    RES.OBJ = PARSEOBJECT(RES.OBJECT);
  }
  if (RES.HASLISTING) {
    RES.LISTING = LST->second;
    RES.LST = PARSELISTING(RES.LISTING);
  }
  if (RES.STATUS == 0) {
    for (const auto& P : RES.OBJ.PROBLEMS) ADD_FAILURE() << R.BASE << ".obp " << P;
    for (const auto& P : RES.LST.PROBLEMS) ADD_FAILURE() << R.BASE << ".err " << P;
  }
  return RES;
}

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
  if (C.size() < 4 || C[0] != 181 || C.back() != 161) {
    ADD_FAILURE() << "main program code is not ENT ... RET: " << SHOW(C);
    return C;
  }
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
      S += std::to_string(REC.FIELDS[0] * 256 + REC.FIELDS[1]) + ":" +
           std::to_string(REC.FIELDS[2] * 256 + REC.FIELDS[3]);
    }
  return S;
}

std::vector<std::string> MNEMONICS(const BYTEVEC& CODE) {
  return KESTRIN::OBJFILE::MNEMONICLINES(CODE);
}

}  // namespace KTEST
