// The dump texts against golden files, and the kestrin-dump command line.
//
// To regenerate the golden texts after a deliberate change of the output,
// run the tests with KESTRIN_UPDATE_GOLDEN=1 in the environment and review
// the diff (see golden/README.md).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "objfile/OBJFILE.h"

namespace {

using namespace KESTRIN::OBJFILE;

const std::string GOLDEN = KESTRIN_GOLDEN_DIR;

std::string READ(const std::string& PATH) {
  std::ifstream IN(PATH, std::ios::binary);
  std::ostringstream S;
  S << IN.rdbuf();
  return S.str();
}

void WRITE(const std::string& PATH, const std::string& TEXT) {
  std::ofstream(PATH, std::ios::binary) << TEXT;
}

// Compares TEXT with the golden file, or rewrites the file when asked to.
void MATCHESGOLDEN(const std::string& TEXT, const std::string& FILE) {
  std::string PATH = GOLDEN + "/" + FILE;
  if (std::getenv("KESTRIN_UPDATE_GOLDEN")) {
    WRITE(PATH, TEXT);
    return;
  }
  std::ifstream PROBE(PATH);
  ASSERT_TRUE(PROBE.good()) << PATH << " is missing; run with KESTRIN_UPDATE_GOLDEN=1";
  EXPECT_EQ(TEXT, READ(PATH)) << "differs from " << PATH;
}

// DEMO.obp: the three lines of the compiled demo program. MIXED.obp: made by
// MIXED.py, with three routines, fix-ups, CASE with ELSE, FOR, WHILE, a
// string, a set, CUP, CUPS and CXP calls and one ambiguous size byte.
// TOUR.obp: the compiled TOUR.PAS (nested routines, every statement kind,
// CASE with ELSE, sets, strings, CUPS and CXP); the compiler's tests check
// that TOUR.PAS still compiles to it.
class Golden : public testing::TestWithParam<const char*> {};

TEST_P(Golden, DumpRecordsAndSummary) {
  std::string NAME = GetParam();
  OBJECT O = READOBJECT(READ(GOLDEN + "/" + NAME + ".obp"));
  ASSERT_TRUE(O.OK()) << DUMPPROBLEMS(O, NAME + ".obp");
  MATCHESGOLDEN(DUMPPROGRAM(O, NAME + ".obp"), NAME + ".dump");
  MATCHESGOLDEN(DUMPRECORDS(O), NAME + ".records");
  MATCHESGOLDEN(DUMPSUMMARY(O), NAME + ".summary");
}

INSTANTIATE_TEST_SUITE_P(Files, Golden, testing::Values("DEMO", "MIXED", "TOUR"));

TEST(Dump, DemoFileIsExactlyTheDesignedThreeLines) {
  EXPECT_EQ(READ(GOLDEN + "/DEMO.obp"),
            "P400DEMO    5A\nP10FB50002058008600806BD00BD06A11D\nP9\n");
}

TEST(Dump, FixedUpOperandsAreMarked) {
  // ENT's frame size and a UJP target set by fix-ups after their record
  std::string T = "P400M       D2\nP107B50000B2000091\nP200010003FB\nP200040006F5\nP102A15C\nP9\n";
  OBJECT O = READOBJECT(T);
  ASSERT_TRUE(O.OK()) << DUMPPROBLEMS(O, "T.obp");
  std::string D = DUMPPROGRAM(O, "T.obp");
  EXPECT_NE(D.find("     0  181   0*  3*          ENT 3"), std::string::npos) << D;
  EXPECT_NE(D.find("fixed up by line 3"), std::string::npos) << D;
  EXPECT_NE(D.find("     3  178   0*  6*          UJP 6"), std::string::npos) << D;
  EXPECT_NE(D.find("fixed up by line 4"), std::string::npos) << D;
  EXPECT_NE(D.find("     6  161                   RET\n"), std::string::npos) << D;
}

TEST(Dump, RoutinesThatDoNotDecodeCleanlyAreSaidToBeSo) {
  // a routine without RET whose CUP has no MST, and one with a stray byte
  std::string T = "P401A       DD\nP106B50000BE0284\nP400B       DD\nP106B5000094A10F\nP9\n";
  OBJECT O = READOBJECT(T);
  ASSERT_TRUE(O.OK()) << DUMPPROBLEMS(O, "T.obp");
  std::string D = DUMPPROGRAM(O, "T.obp");
  EXPECT_NE(D.find("its calls do not pair up"), std::string::npos) << D;
  EXPECT_NE(D.find("does not end with RET"), std::string::npos) << D;
  EXPECT_NE(D.find("decoded front to back"), std::string::npos) << D;
  EXPECT_NE(D.find(".BYTE 148"), std::string::npos) << D;
}

// ---------------------------------------------------------- command line

struct RAN {
  int STATUS = -1;
  std::string OUT, ERR;
};

// kestrin-dump with ARGS; run in FOLDER, when one is given, so that the
// names it prints are short.
RAN RUN(const std::string& ARGS, const std::string& FOLDER = "") {
  std::string BASE = testing::TempDir() + "/kestrin-dump-" + std::to_string(getpid());
  std::string CMD = (FOLDER.empty() ? "" : "cd '" + FOLDER + "' && ") + KESTRIN_DUMP_EXE + " " +
                    ARGS + " >" + BASE + ".out 2>" + BASE + ".err";
  int W = std::system(CMD.c_str());
  RAN R;
  R.STATUS = WIFEXITED(W) ? WEXITSTATUS(W) : -1;
  R.OUT = READ(BASE + ".out");
  R.ERR = READ(BASE + ".err");
  std::remove((BASE + ".out").c_str());
  std::remove((BASE + ".err").c_str());
  return R;
}

TEST(CommandLine, ViewsOfAGoodFile) {
  std::string F = GOLDEN + "/MIXED.obp";
  OBJECT O = READOBJECT(READ(F));
  RAN R = RUN(F);
  EXPECT_EQ(R.STATUS, 0) << R.ERR;
  EXPECT_EQ(R.OUT, DUMPPROGRAM(O, F));
  EXPECT_EQ(R.ERR, "");
  R = RUN("--summary " + F);
  EXPECT_EQ(R.STATUS, 0);
  EXPECT_EQ(R.OUT, DUMPSUMMARY(O));
  R = RUN(F + " --summary --records");
  EXPECT_EQ(R.STATUS, 0);
  EXPECT_EQ(R.OUT, DUMPRECORDS(O) + "\n" + DUMPSUMMARY(O));
}

TEST(CommandLine, ABadFileIsReportedNotDumped) {
  std::string F = testing::TempDir() + "/kestrin-dump-bad.obp";
  WRITE(F, "P400DEMO    5A\nP10FB50002058008600806BD00BD06A11C\nP9\nP9\n");
  RAN R = RUN(F);
  EXPECT_EQ(R.STATUS, 1);
  EXPECT_EQ(R.OUT, "");
  EXPECT_EQ(R.ERR, F + ":2: checksum 1C is wrong, the fields call for 1D\n" + F +
                       ":4: line after the end record \"P9\"\nkestrin-dump: " + F +
                       ": not a valid object file (2 problems)\n");
  R = RUN("--records " + F);
  EXPECT_EQ(R.STATUS, 1);
  EXPECT_NE(R.OUT.find("check 1C bad (1D)"), std::string::npos) << R.OUT;
  EXPECT_NE(R.OUT.find("! line after the end record"), std::string::npos) << R.OUT;
  std::remove(F.c_str());
}

TEST(CommandLine, UsageAndArgumentErrors) {
  RAN R = RUN("--help");
  EXPECT_EQ(R.STATUS, 0);
  EXPECT_EQ(R.OUT.rfind("Usage: kestrin-dump", 0), 0u) << R.OUT;
  EXPECT_EQ(RUN("").STATUS, 2);
  EXPECT_EQ(RUN("--bogus " + GOLDEN + "/DEMO.obp").STATUS, 2);
  EXPECT_EQ(RUN(GOLDEN + "/DEMO.obp " + GOLDEN + "/DEMO.obp").STATUS, 2);
  R = RUN(GOLDEN + "/NO-SUCH-FILE.obp");
  EXPECT_EQ(R.STATUS, 1);
  EXPECT_EQ(R.ERR, "kestrin-dump: " + GOLDEN + "/NO-SUCH-FILE.obp: No such file or directory\n");
  std::string EMPTY = testing::TempDir() + "/kestrin-dump-empty.obp";
  WRITE(EMPTY, "");
  R = RUN(EMPTY);
  EXPECT_EQ(R.STATUS, 1);
  EXPECT_NE(R.ERR.find(":1: empty file"), std::string::npos) << R.ERR;
  std::remove(EMPTY.c_str());
}

// Damaged copies of a real file: every text must still come out.
TEST(Dump, NeverFailsOnDamagedFiles) {
  const std::string GOOD = READ(GOLDEN + "/MIXED.obp");
  const std::string ALPHABET = "P0123456789ABCDEFabcf \r\nG";
  std::mt19937 RNG(1);
  for (int ROUND = 0; ROUND < 400; ROUND++) {
    std::string T = GOOD;
    for (int K = 1 + RNG() % 4; K > 0; K--) {
      size_t AT = RNG() % T.size();
      switch (RNG() % 3) {
        case 0: T[AT] = ALPHABET[RNG() % ALPHABET.size()]; break;
        case 1: T.erase(AT, 1 + RNG() % 3); break;
        case 2: T.insert(AT, 1, ALPHABET[RNG() % ALPHABET.size()]); break;
      }
      if (T.empty()) T = "P";
    }
    OBJECT O = READOBJECT(T);
    ASSERT_EQ(O.IMAGE.size(), O.PATCHEDBY.size());
    DUMPPROGRAM(O, "T.obp");
    DUMPRECORDS(O);
    DUMPSUMMARY(O);
  }
}

}  // namespace

namespace {

// TOUR.PAS dumped from its source: each line in front of its code. The
// object file TOUR.obp with --source gives the same lines.
TEST(SourceDump, SourceLinesInFrontOfTheirInstructions) {
  RAN R = RUN("TOUR.PAS", GOLDEN);
  EXPECT_EQ(R.STATUS, 0) << R.ERR;
  EXPECT_EQ(R.ERR, "");
  MATCHESGOLDEN(R.OUT, "TOUR.source");
  RAN S = RUN("--source TOUR.PAS TOUR.obp", GOLDEN);
  EXPECT_EQ(S.STATUS, 0) << S.ERR;
  std::string FIRST = "Object file TOUR.PAS (compiled in memory):";
  ASSERT_EQ(R.OUT.rfind(FIRST, 0), 0u) << R.OUT.substr(0, 80);
  EXPECT_EQ(S.OUT, "Object file TOUR.obp:" + R.OUT.substr(FIRST.size()));
}

TEST(SourceDump, ObjectOfAnotherSourceOrASourceWithErrors) {
  RAN R = RUN("--source TOUR.PAS DEMO.obp", GOLDEN);
  EXPECT_EQ(R.STATUS, 0);
  EXPECT_EQ(R.ERR, "kestrin-dump: DEMO.obp: not compiled from TOUR.PAS as it is now; dumped without it\n");
  EXPECT_EQ(R.OUT, READ(GOLDEN + "/DEMO.dump"));

  std::string F = testing::TempDir() + "/kestrin-dump-src-" + std::to_string(getpid());
  std::system(("mkdir -p '" + F + "'").c_str());
  WRITE(F + "/BAD.PAS", "PROGRAM B; BEGIN X := 1 END.\n");
  R = RUN("BAD.PAS", F);
  EXPECT_EQ(R.STATUS, 1);
  EXPECT_EQ(R.OUT, "");
  EXPECT_EQ(R.ERR.rfind("BAD.PAS:1:18: error: 'X' is not declared [104]\n", 0), 0u) << R.ERR;
  EXPECT_EQ(RUN("--source BAD.PAS BAD.PAS", F).STATUS, 2);
  EXPECT_EQ(RUN("NONE.PAS", F).ERR, "kestrin-dump: NONE.PAS: No such file or directory\n");
  std::system(("rm -rf '" + F + "'").c_str());
}

}  // namespace
