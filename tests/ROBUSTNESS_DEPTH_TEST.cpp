// Deep and large sources: 100,000 levels of every kind of nesting compile
// without errors, a source nested past the limit ends with status 2 and
// a message, and compile time grows linearly with the source.
//
// Every source here has a line end every few symbols: lines longer than
// 120 characters are split into pieces, which would cut words apart and
// turn the test into one of error recovery.
//
// The runs go through the executable, so that a crash shows as a status
// instead of ending the test program.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "core/CORE.h"
#include "driver/DRIVER.h"
#include "harness/HARNESS.h"

using namespace KTEST;

namespace {

constexpr int DEEP = 100000;

// N copies of PIECE, with a line end after every eighth.
std::string REPEAT(const std::string& PIECE, int N) {
  std::string OUT;
  OUT.reserve((PIECE.size() + 1) * size_t(N));
  for (int I = 1; I <= N; ++I) {
    OUT += PIECE;
    if (I % 8 == 0) OUT += '\n';
  }
  return OUT + '\n';
}

template <typename... PIECES>
std::string CAT(const PIECES&... P) {
  std::string OUT;
  (OUT.append(P), ...);
  return OUT;
}

// Compiled in order. A large program passes the target's limits, and
// those are all its listing may report: 252 once it has a routine
// numbered past 255, 253 once its code passes 32767 bytes.
void EXPECTCOMPILED(const RESULT& RES, const std::string& WHAT) {
  EXPECT_EQ(RES.STATUS, 0) << WHAT << "\n" << RES.ERRTEXT.substr(0, 600);
  std::vector<int> LIMITS;
  if (RES.OBJ.ROUTINES.size() > 256) LIMITS.push_back(252);
  if (RES.OBJ.IMAGE.size() > size_t(KESTRIN::MAXADDR) + 1) LIMITS.push_back(253);
  std::vector<int> NUMS = RES.ERRNUMS();
  std::sort(NUMS.begin(), NUMS.end());
  EXPECT_EQ(NUMS, LIMITS) << WHAT << "\n" << RES.LISTING.substr(0, 600);
  if (LIMITS.empty()) {
    EXPECT_EQ(RES.LISTING.substr(0, 600), "No errors in T.PAS\n") << WHAT;
  }
  EXPECT_TRUE(RES.OBJECT.ends_with("P9\n")) << WHAT;
}

struct DEEPCASE {
  const char* WHAT;
  std::string SOURCE;
  std::string SAMEAS;  // a flat program that must give the same main code; "" if none
};

TEST(RobustnessDepth, CompilesAHundredThousandLevelsOfEveryNesting) {
  const std::string VARS = "VAR I: INTEGER; B: BOOLEAN; S: SET OF 0..58;\n";
  const DEEPCASE CASES[] = {
      {"parentheses", PROGRAM(VARS, CAT("I := ", REPEAT("(", DEEP), "1", REPEAT(")", DEEP))),
       PROGRAM(VARS, "I := 1")},
      {"compound statements",
       PROGRAM(VARS, CAT(REPEAT("BEGIN ", DEEP), "I := 1", REPEAT(" END", DEEP))),
       PROGRAM(VARS, "I := 1")},
      {"IF statements", PROGRAM(VARS, CAT(REPEAT("IF B THEN ", DEEP), "I := 1")), ""},
      {"IF statements with ELSE",
       PROGRAM(VARS, CAT(REPEAT("IF B THEN I := 1 ELSE ", DEEP), "I := 2")), ""},
      {"WHILE statements", PROGRAM(VARS, CAT(REPEAT("WHILE B DO ", DEEP), "I := 1")), ""},
      {"array types",
       CAT("TYPE T = ", REPEAT("ARRAY [1..1] OF ", DEEP), "INTEGER;\n",
           PROGRAM("VAR V: T;", CAT("V", REPEAT("[1]", DEEP), " := 1"))),
       ""},
      {"set constructors",
       PROGRAM(VARS, CAT("S := ", REPEAT("[ORD(1 IN ", DEEP), "[1]", REPEAT(")]", DEEP))), ""},
      {"function calls", PROGRAM(VARS, CAT("I := ", REPEAT("ORD(", DEEP), "1", REPEAT(")", DEEP))),
       PROGRAM(VARS, "I := 1")},
      {"signs and NOT",
       PROGRAM(VARS, CAT("B := ", REPEAT("NOT ", DEEP), "B; I := ", REPEAT("-(", DEEP), "I",
                         REPEAT(")", DEEP))),
       ""},
      {"an expression of 100,000 terms",
       PROGRAM(VARS, CAT("I := I", REPEAT(" + I * 2 - 1", DEEP / 3))), ""},
      {"a statement sequence of 100,000 statements",
       PROGRAM(VARS, CAT("I := 0", REPEAT("; I := I + 1", DEEP))), ""},
  };
  for (const DEEPCASE& C : CASES) {
    RESULT RES = COMPILE(C.SOURCE, VIA::EXECUTABLE);
    EXPECTCOMPILED(RES, C.WHAT);
    if (!C.SAMEAS.empty() && RES.STATUS == 0) {
      EXPECT_EQ(SHOW(RES.MAINCODE()), SHOW(COMPILE(C.SAMEAS).MAINCODE())) << C.WHAT;
    }
  }
}

// Routines and records open a scope each, and scopes nest only as deep
// as the display allows: 100,000 levels are reported with error numbers
// and the run still ends in order.
TEST(RobustnessDepth, ReportsScopesNestedBeyondTheDisplay) {
  const std::pair<const char*, std::string> CASES[] = {
      {"routines", CAT(REPEAT("PROCEDURE P; ", DEEP), "BEGIN END.\n")},
      {"record types", CAT("TYPE T = ", REPEAT("RECORD F: ", DEEP), "INTEGER",
                           REPEAT(" END", DEEP), ";\nBEGIN END.\n")},
  };
  for (const auto& [WHAT, SOURCE] : CASES) {
    RESULT RES = COMPILE(SOURCE, VIA::EXECUTABLE);
    EXPECT_EQ(RES.STATUS, 0) << WHAT << "\n" << RES.ERRTEXT.substr(0, 600);
    EXPECT_EQ(RES.LST.SUMMARY, "Compiler errors in T.PAS") << WHAT;
    std::vector<int> NUMS = RES.ERRNUMS();
    EXPECT_NE(std::find(NUMS.begin(), NUMS.end(), 250), NUMS.end()) << WHAT;
    EXPECT_TRUE(RES.OBJECT.ends_with("P9\n")) << WHAT;
  }
}

// Past the nesting limit the run ends with status 2 and says why, on
// standard error, without a summary of success.
TEST(RobustnessDepth, RefusesSourcesNestedBeyondTheLimit) {
  const int PAST = KESTRIN::MAXDEPTH + 10;
  const std::pair<const char*, std::string> CASES[] = {
      {"compound statements", CAT("BEGIN\n", REPEAT("BEGIN ", PAST), REPEAT(" END", PAST), ".\n")},
      {"parentheses",
       PROGRAM("VAR I: INTEGER;", CAT("I := ", REPEAT("(", PAST / 2), "1", REPEAT(")", PAST / 2)))},
  };
  for (const auto& [WHAT, SOURCE] : CASES) {
    RESULT RES = COMPILE(SOURCE, VIA::EXECUTABLE);
    EXPECT_EQ(RES.STATUS, KESTRIN::EXITTOODEEP) << WHAT << "\n" << RES.ERRTEXT.substr(0, 600);
    EXPECT_NE(RES.ERRTEXT.find("T.PAS"), std::string::npos) << WHAT << ": " << RES.ERRTEXT;
    EXPECT_NE(RES.ERRTEXT.find("nested"), std::string::npos) << WHAT << ": " << RES.ERRTEXT;
    EXPECT_EQ(RES.CONSOLE.find("No errors in"), std::string::npos) << WHAT;
  }
}

// A source of many routines, each with its own name, declarations and a
// few statements: every name goes into the same scope.
std::string MANYROUTINES(size_t BYTES) {
  std::string S = "VAR G: INTEGER;\n";
  S.reserve(BYTES + 200);
  char NAME[16];
  for (int N = 0; S.size() < BYTES; ++N) {
    std::snprintf(NAME, sizeof NAME, "P%07d", N);
    S += "PROCEDURE ";
    S += NAME;
    S += "(X: INTEGER);\nVAR A, B: INTEGER;\n"
         "BEGIN A := X * 2; B := A - 1;\nIF A > B THEN G := A ELSE G := B { comment }\nEND;\n";
  }
  return S + "BEGIN P0000000(1)\nEND.\n";
}

// Wall time of compiling SOURCE, in seconds. Its object file, of far more
// routines than the object file reader takes, is checked for its end only;
// the listing may report the target's limits (252, 253) and nothing else.
double COMPILETIME(const std::string& SOURCE) {
  RUN R;
  R.FILES = {{"T.PAS", SOURCE}};
  R.ARGS = {"T.PAS"};
  R.HOW = VIA::EXECUTABLE;
  R.READOBJECT = false;
  auto START = std::chrono::steady_clock::now();
  RESULT RES = RUNCOMPILER(R);
  double T = std::chrono::duration<double>(std::chrono::steady_clock::now() - START).count();
  const std::string WHAT = std::to_string(SOURCE.size()) + " bytes";
  EXPECT_EQ(RES.STATUS, 0) << WHAT << "\n" << RES.ERRTEXT.substr(0, 600);
  for (int N : RES.ERRNUMS()) EXPECT_TRUE(N == 252 || N == 253) << WHAT << ": " << N;
  EXPECT_TRUE(RES.OBJECT.ends_with("P9\n")) << WHAT;
  return T;
}

// Ten times the source takes about ten times as long; anything well below
// quadratic growth passes, since the machine may be busy. Only measured in
// the optimised build without sanitizers, where the time means something.
TEST(RobustnessDepth, CompilesFiftyMegabytesInLinearTime) {
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "timed in the release build only";
#endif
  const double SMALL = COMPILETIME(MANYROUTINES(5u << 20));
  const double LARGE = COMPILETIME(MANYROUTINES(50u << 20));
  EXPECT_LT(LARGE, 30 * SMALL + 1.0) << "5 MB: " << SMALL << " s, 50 MB: " << LARGE << " s";
}

}  // namespace
