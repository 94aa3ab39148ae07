/*
 * Puts text into files of a folder, runs the compiler or the interpreter there through the shell,
 * and hands back the exit status and both output streams as strings. COMPILEANDRUN chains the
 * steps: a fresh folder, COMPILE, EXECUTE on the object file, then removal of the folder. Object
 * text can also be assembled by hand, and a loaded program can be run in process by three
 * interpreter loops whose results must match.
 */
#include "RUNHELP.h"

#include "run/MACHINE.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace RUNTEST {

std::string TEMPFOLDER() {
  // mkdtemp replaces the trailing XXXXXX in this very buffer, so PATTERN must be a writable string
  // and holds the real path afterwards.
  std::string PATTERN = (std::filesystem::temp_directory_path() / "kestrin-run-XXXXXX").string();
  if (!mkdtemp(PATTERN.data())) ADD_FAILURE() << "cannot make a temporary folder";
  return PATTERN;
}

std::string READFILE(const std::string& PATH) {
  std::ifstream IN(PATH, std::ios::binary);
  std::ostringstream S;
  S << IN.rdbuf();
  return S.str();
}

void WRITEFILE(const std::string& PATH, const std::string& TEXT) {
  std::ofstream OUT(PATH, std::ios::binary);
  OUT << TEXT;
}

RUN EXECUTE(const std::string& FOLDER, const std::string& EXE, const std::string& ARGS,
            const std::string& INPUT) {
  WRITEFILE(FOLDER + "/stdin", INPUT);
  std::string CMD = "cd '" + FOLDER + "' && '" + EXE + "' " + ARGS +
                    " <stdin >stdout 2>stderr";
  int RAW = std::system(CMD.c_str());
  RUN R;
  // A shell reports a child killed by signal 11 as exit status 139; the second arm gives the same
  // number when the shell itself is killed.
  R.STATUS = WIFEXITED(RAW) ? WEXITSTATUS(RAW) : 128 + WTERMSIG(RAW);
  R.OUT = READFILE(FOLDER + "/stdout");
  R.ERR = READFILE(FOLDER + "/stderr");
  return R;
}

std::string COMPILE(const std::string& FOLDER, const std::string& NAME,
                    const std::string& SOURCE, std::string* COMPILERTEXT) {
  WRITEFILE(FOLDER + "/" + NAME + ".PAS", SOURCE);
  RUN C = EXECUTE(FOLDER, KESTRIN_EXE, NAME + ".PAS");
  if (COMPILERTEXT) *COMPILERTEXT = C.OUT + READFILE(FOLDER + "/" + NAME + ".err");
  // Both signs of success are required, and the empty string is the failure mark that callers test
  // for.
  if (C.STATUS != 0 || C.OUT.find("No errors in") == std::string::npos) return "";
  return READFILE(FOLDER + "/" + NAME + ".obp");
}

RUN COMPILEANDRUN(const std::string& SOURCE, const std::string& INPUT,
                  const std::string& ARGS) {
  std::string FOLDER = TEMPFOLDER();
  std::string WHY;
  if (COMPILE(FOLDER, "T", SOURCE, &WHY).empty()) {
    ADD_FAILURE() << "the program does not compile:\n" << WHY;
    std::filesystem::remove_all(FOLDER);
    return {};
  }
  RUN R = EXECUTE(FOLDER, KESTRIN_RUN_EXE, ARGS + " T.obp", INPUT);
  std::filesystem::remove_all(FOLDER);
  return R;
}

namespace {
std::string HEX(int V) {
  char B[4];
  std::snprintf(B, sizeof B, "%02X", V & 255);
  return B;
}
}  // namespace

// Each checksum is 255 minus the low byte of the sum. For routine 1 the padded name "R1" plus six
// spaces sums to 323, the number makes it 324, 324 % 256 is 68, and 255 - 68 = 187 gives the
// header P401, the name, BB.
std::string OBJECTTEXT(const std::vector<ROUTINEBYTES>& ROUTINES) {
  std::string T;
  for (const auto& [NUMBER, CODE] : ROUTINES) {
    std::string NAME = "R" + std::to_string(NUMBER);
    NAME.resize(8, ' ');
    int SUM = NUMBER;
    for (char C : NAME) SUM += C;
    T += "P4" + HEX(NUMBER) + NAME + HEX(255 - SUM % 256) + "\n";
    // 70 code bytes become records of 30, 30 and 10. The length field counts the checksum byte
    // too, so a full record says 1F.
    for (size_t AT = 0; AT < CODE.size(); AT += 30) {
      size_t N = std::min<size_t>(30, CODE.size() - AT);
      SUM = int(N) + 1;
      T += "P1" + HEX(int(N) + 1);
      for (size_t K = 0; K < N; K++) {
        T += HEX(CODE[AT + K]);
        SUM += CODE[AT + K] & 255;
      }
      T += HEX(255 - SUM % 256) + "\n";
    }
  }
  return T + "P9\n";
}

namespace K = KESTRIN::RUN;

struct LOOPRUN {
  K::RESULT R;
  std::string OUT;
};

static LOOPRUN RUNWITH(const K::PROGRAM& PROG, const std::string& INPUT, K::LOOP USE, long long MAXSTEPS) {
  std::istringstream IN(INPUT);
  std::ostringstream OUT;
  K::OPTIONS OPT;
  OPT.USE = USE;
  OPT.MAXSTEPS = MAXSTEPS;
  LOOPRUN X;
  X.R = K::EXECUTE(PROG, IN, OUT, OPT);
  X.OUT = OUT.str();
  return X;
}

// Runs PROG with each loop and compares with the reference; returns the
// reference's step count.
long long LOOPSAGREE(const K::PROGRAM& PROG, const std::string& INPUT, long long MAXSTEPS,
                const std::string& WHAT) {
  // The same step limit goes to each loop, so a run that is cut short must stop at the same step
  // and address as the reference.
  LOOPRUN REF = RUNWITH(PROG, INPUT, K::LOOP::REFERENCE, MAXSTEPS);
  for (K::LOOP USE : {K::LOOP::FAST, K::LOOP::PORTABLE}) {
    LOOPRUN X = RUNWITH(PROG, INPUT, USE, MAXSTEPS);
    std::string NAME = WHAT + (USE == K::LOOP::FAST ? " fast" : " portable") +
                       " max " + std::to_string(MAXSTEPS);
    EXPECT_EQ(int(X.R.END), int(REF.R.END)) << NAME;
    EXPECT_EQ(X.R.MESSAGE, REF.R.MESSAGE) << NAME;
    EXPECT_EQ(X.R.ADDRESS, REF.R.ADDRESS) << NAME;
    EXPECT_EQ(X.R.ROUTINE, REF.R.ROUTINE) << NAME;
    EXPECT_EQ(X.R.STEPS, REF.R.STEPS) << NAME;
    EXPECT_EQ(X.OUT, REF.OUT) << NAME;
  }
  return REF.R.STEPS;
}

}  // namespace RUNTEST
