// Bad input never crashes or hangs the compiler: every run ends with its
// end record and summary. The large cases go through the executable so
// that a crash is reported as a status instead of ending the test run.
#include <gtest/gtest.h>

#include <cstdint>

#include "driver/DRIVER.h"
#include "harness/HARNESS.h"

using namespace KTEST;

namespace {

// A fixed pseudo-random sequence, so that every run sees the same input.
struct LCG {
  uint32_t STATE;
  uint32_t NEXT() { return STATE = STATE * 1664525u + 1013904223u; }
};

void EXPECTCLOSEDDOWN(const RESULT& RES, const char* WHY) {
  EXPECT_EQ(RES.STATUS, 0) << WHY << "\n" << RES.ERRTEXT.substr(0, 2000);
  EXPECT_EQ(RES.LST.SUMMARY, "Compiler errors in T.PAS") << WHY;
  std::string TAIL = RES.CONSOLE.substr(RES.CONSOLE.size() > 200 ? RES.CONSOLE.size() - 200 : 0);
  EXPECT_TRUE(TAIL.ends_with("Compiler errors in T.PAS see T.err\n")) << WHY << ": " << TAIL;
  EXPECT_TRUE(RES.OBJECT.ends_with("P9\n")) << WHY;
}

// A 1 MB line is split into 120-character pieces, each listed as a line.
TEST(Robustness, SplitsAOneMegabyteLine) {
  const size_t N = 1 << 20;
  RESULT RES = COMPILE("PROGRAM P " + std::string(N, 'x') + ";\nBEGIN END.\n");
  const size_t PIECES = (10 + N + 1 + 119) / 120;
  ASSERT_EQ(RES.LST.REPORTS.size(), PIECES);
  EXPECT_EQ(RES.LST.REPORTS.back().LINE, int(PIECES));
  EXPECT_EQ(RES.LST.REPORTS.back().TEXT, std::string(26, 'x') + ";");
  for (const auto& REP : RES.LST.REPORTS) {
    ASSERT_EQ(REP.MARKS.size(), 10u) << "line " << REP.LINE;
    EXPECT_EQ(REP.MARKS.back().NMR, 255) << "line " << REP.LINE;
  }
  EXPECT_EQ(RES.OBJECT, "P400P       CF\nP105B50000A1A4\nP9\n");
}

TEST(Robustness, SurvivesEveryByteValueInEveryContext) {
  std::string ALL;
  for (int C = 0; C < 256; ++C) ALL += char(C);
  const std::string SOURCES[] = {
      ALL,
      "PROGRAM P " + ALL + ";\nBEGIN END.\n",
      "VAR " + ALL + "\nBEGIN END.\n",
      "BEGIN " + ALL + " END.\n",
      "BEGIN WRITE('" + ALL + "') END.\n",
      "BEGIN { " + ALL + " } END.\n",
  };
  for (const std::string& S : SOURCES) {
    RESULT RES = COMPILE(S, VIA::EXECUTABLE);
    EXPECT_TRUE(RES.STATUS == 0) << "status " << RES.STATUS << " for a source of "
                                 << S.size() << " bytes";
    EXPECT_TRUE(RES.OBJECT.ends_with("P9\n"));
  }
}

TEST(Robustness, KeepsNulBytesInsideStrings) {
  RESULT RES = COMPILE(PROGRAM("", std::string("WRITE('A\0B')", 12)));
  EXPECT_TRUE(RES.ERRNUMS().empty()) << RES.LISTING;
  EXPECT_EQ(SHOW(STATEMENTCODE(RES)), "188 3 65 0 66 3 3 189 2");
}

TEST(Robustness, SurvivesTenMegabytesOfRandomBytes) {
  LCG R{12345};
  std::string S(10u << 20, '\0');
  for (char& C : S) C = char(R.NEXT() >> 24);
  EXPECTCLOSEDDOWN(COMPILE(S, VIA::EXECUTABLE), "random bytes");
}

// Pascal-like symbols in random order reach deeper into the parser than
// random bytes do.
TEST(Robustness, SurvivesASoupOfSymbols) {
  const char* WORDS[] = {
      "BEGIN", "END", ";", "(", ")", "[", "]", ":=", ":", ",", ".", "..", "^", "IF", "THEN",
      "ELSE", "WHILE", "DO", "REPEAT", "UNTIL", "FOR", "TO", "DOWNTO", "CASE", "OF", "VAR",
      "CONST", "TYPE", "PROCEDURE", "FUNCTION", "FORWARD", "EXTERN", "RECORD", "ARRAY", "SET",
      "PACKED", "NIL", "NOT", "AND", "OR", "DIV", "MOD", "IN", "+", "-", "*", "/", "=", "<>",
      "<", "<=", ">", ">=", "I", "J", "X", "INTEGER", "CHAR", "BOOLEAN", "TRUE", "WRITE",
      "WRITELN", "READ", "NEW", "ORD", "CHR", "ODD", "EOF", "'S'", "'STR'", "''", "1", "32767",
      "99999", "$FF", "\n", "\n", "\n"};
  const size_t NWORDS = sizeof WORDS / sizeof WORDS[0];
  for (uint32_t SEED : {1u, 2u, 3u}) {
    LCG R{SEED};
    std::string S;
    while (S.size() < (1u << 20)) {
      S += WORDS[(R.NEXT() >> 8) % NWORDS];
      S += ' ';
    }
    RESULT RES = COMPILE(S, VIA::EXECUTABLE);
    EXPECT_TRUE(RES.STATUS == 0 || RES.STATUS == KESTRIN::EXITTOODEEP)
        << "seed " << SEED << ": status " << RES.STATUS;
    EXPECT_TRUE(RES.OBJECT.ends_with("P9\n")) << "seed " << SEED;
  }
}

// Deep nesting must end in an orderly way: compiled, or refused with the
// compiler's own status for sources nested beyond its limit.
TEST(Robustness, SurvivesDeepNesting) {
  const int D = 100000;
  auto REP = [](const std::string& S, int N) {
    std::string OUT;
    for (int I = 0; I < N; ++I) OUT += S;
    return OUT;
  };
  const std::string SOURCES[] = {
      "VAR I: INTEGER;\nBEGIN I := " + REP("(", D) + "1" + REP(")", D) + " END.\n",
      "BEGIN " + REP("BEGIN ", D) + REP("END ", D) + "END.\n",
      "VAR I: INTEGER;\nBEGIN " + REP("IF TRUE THEN ", D) + "I := 1 END.\n",
      REP("PROCEDURE P; ", D) + "BEGIN END.\n",
      "TYPE T = " + REP("ARRAY [1..2] OF ", D) + "INTEGER;\nBEGIN END.\n",
      "VAR I: INTEGER;\nBEGIN I := " + REP("-", D) + "1 END.\n",
  };
  for (const std::string& S : SOURCES) {
    RESULT RES = COMPILE(S, VIA::EXECUTABLE);
    EXPECT_TRUE(RES.STATUS == 0 || RES.STATUS == KESTRIN::EXITTOODEEP)
        << S.substr(0, 40) << ": status " << RES.STATUS << "\n" << RES.ERRTEXT.substr(0, 600);
  }
}

}  // namespace
