// The harness is the gate every other test passes through: the object and
// listing readers it takes from the tools, with its own checks beside
// them, must accept exactly the formats the compiler promises and reject
// every deviation. The records worked out by hand pin the format apart
// from any reader.
#include <gtest/gtest.h>

#include "harness/HARNESS.h"

using namespace KTEST;

namespace {

TEST(Harness, ParsesTheDemoObjectIntoOneRoutine) {
  OBJECTFILE O = PARSEOBJECT("P400DEMO    5A\nP10FB50002058008600806BD00BD06A11D\nP9\n");
  EXPECT_TRUE(O.PROBLEMS.empty()) << O.PROBLEMS[0];
  ASSERT_EQ(O.ROUTINES.size(), 1u);
  EXPECT_EQ(O.ROUTINES[0].NUMBER, 0);
  EXPECT_EQ(O.ROUTINES[0].NAME, "DEMO    ");
  EXPECT_EQ(O.ROUTINES[0].CODE, BYTES("181 0 2 5 128 8 96 8 6 189 0 189 6 161"));
}

// Three records worked out by hand, each
// placed where it may legally stand.
TEST(Harness, AcceptsTheWorkedRecordsAndAppliesTheFixUp) {
  std::string TEXT =
      "P401INIT    4A\n"
      "P104B5000046\n"
      "P11FB5000001800802800803800804800805800806800807800808800809800836\n"
      "P200120105E7\n"
      "P9\n";
  OBJECTFILE O = PARSEOBJECT(TEXT);
  ASSERT_TRUE(O.PROBLEMS.empty()) << O.PROBLEMS[0];
  ASSERT_EQ(O.ROUTINES.size(), 1u);
  EXPECT_EQ(O.ROUTINES[0].NUMBER, 1);
  EXPECT_EQ(O.ROUTINES[0].NAME, "INIT    ");
  ASSERT_EQ(O.IMAGE.size(), 33u);
  EXPECT_EQ(O.IMAGE[18], 1);
  EXPECT_EQ(O.IMAGE[19], 5);
  EXPECT_EQ(O.P2COUNT, 1);
}

TEST(Harness, SplitsTheImageAtEachRoutineHeader) {
  OBJECTFILE O = PARSEOBJECT("P401INIT    4A\nP104B5000046\nP400        FF\nP105B50000A1A4\nP9\n");
  ASSERT_TRUE(O.PROBLEMS.empty()) << O.PROBLEMS[0];
  ASSERT_EQ(O.ROUTINES.size(), 2u);
  EXPECT_EQ(O.ROUTINES[0].CODE, BYTES("181 0 0"));
  EXPECT_EQ(O.ROUTINES[1].START, 3u);
  EXPECT_EQ(O.ROUTINES[1].CODE, BYTES("181 0 0 161"));
}

TEST(Harness, RejectsEveryMalformedObjectFile) {
  struct CASE {
    const char* WHY;
    std::string TEXT;
  };
  const std::string HEAD = "P400        FF\n";
  const CASE CASES[] = {
      {"lower-case hex", HEAD + "P105b50000a1a4\nP9\n"},
      {"wrong checksum", HEAD + "P105B50000A1A5\nP9\n"},
      {"count not N+1", HEAD + "P106B50000A1A3\nP9\n"},
      {"odd digit count", HEAD + "P105B50000A1A\nP9\n"},
      {"blank inside a record", HEAD + "P105B5 0000A1A4\nP9\n"},
      {"P9 missing", HEAD + "P105B50000A1A4\n"},
      {"P9 not last", "P9\n" + HEAD},
      {"P9 with more on its line", HEAD + "P9 \n"},
      {"no final line end", HEAD + "P9"},
      {"carriage return", HEAD + "P105B50000A1A4\r\nP9\n"},
      {"code before any header", "P105B50000A1A4\n" + HEAD + "P9\n"},
      {"fix-up beyond the loaded code", HEAD + "P104B5000046\nP200020002FB\nP9\n"},
      {"unknown tag", HEAD + "P3000000FF\nP9\n"},
      {"P4 name in lower case", "P400demo    DA\nP9\n"},
      {"P4 too long", "P400DEMO     5A\nP9\n"},
      {"31 bytes in one P1",
       HEAD + "P120" + std::string(62, '0') + "DF\nP9\n"},
  };
  for (const CASE& C : CASES) EXPECT_FALSE(PARSEOBJECT(C.TEXT).PROBLEMS.empty()) << C.WHY;
}

TEST(Harness, ParsesListingReportsAndSharedCarets) {
  std::string TEXT =
      "\n"
      "    5 ABCDEFGHIJKLM\n"
      "****        ^104,59^6\n"
      "\n"
      " 12345 X\n"
      "**** ^399\n"
      "Compiler errors in T.PAS\n";
  LISTINGFILE L = PARSELISTING(TEXT);
  ASSERT_TRUE(L.PROBLEMS.empty()) << L.PROBLEMS[0];
  ASSERT_EQ(L.REPORTS.size(), 2u);
  EXPECT_EQ(L.REPORTS[0].LINE, 5);
  EXPECT_EQ(L.REPORTS[0].TEXT, "ABCDEFGHIJKLM");
  ASSERT_EQ(L.REPORTS[0].MARKS.size(), 3u);
  EXPECT_EQ(L.REPORTS[0].MARKS[0].POS, 9);
  EXPECT_EQ(L.REPORTS[0].MARKS[1].POS, 9);
  EXPECT_EQ(L.REPORTS[0].MARKS[1].NMR, 59);
  EXPECT_EQ(L.REPORTS[1].LINE, 12345);
  EXPECT_EQ(L.SUMMARY, "Compiler errors in T.PAS");
}

TEST(Harness, RejectsMalformedListings) {
  const char* CASES[] = {
      "No errors in T.PAS",                                 // no line end
      "",                                                   // empty
      "    5 X\n**** ^6\nCompiler errors in T.PAS\n",       // no empty line first
      "\n   5 X\n**** ^6\nCompiler errors in T.PAS\n",       // number in 3 columns
      "\n    5 X\n*** ^6\nCompiler errors in T.PAS\n",       // three asterisks
      "\n    5 X\n**** ^06\nCompiler errors in T.PAS\n",     // leading zero
      "\n    5 X\n**** ^6 \nCompiler errors in T.PAS\n",     // trailing blank
      "\n    5 X\n**** ^6\nsomething else\n",                 // no summary
  };
  for (const char* C : CASES) EXPECT_FALSE(PARSELISTING(C).PROBLEMS.empty()) << C;
}

}  // namespace

// The dumper's reading of compiled code, as tests may state it.
TEST(Harness, ReadsCompiledCodeAsMnemonics) {
  KTEST::RESULT R = KTEST::COMPILE("VAR I: INTEGER;\nBEGIN I := 5\nEND.\n");
  std::vector<std::string> M = KTEST::MNEMONICS(R.MAINCODE());
  ASSERT_EQ(M.size(), 4u);
  EXPECT_EQ(M[0], "ENT 2");
  EXPECT_EQ(M[3], "RET");
}
