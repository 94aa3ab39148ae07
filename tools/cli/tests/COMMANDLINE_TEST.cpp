// The command line shared by the tools: --help, --version, a bad option,
// no file and a missing file, with their exit statuses and messages, for
// every tool in one table; and kestrin-run's refusal of an object file
// whose listing reports errors.
#include <gtest/gtest.h>

#include <filesystem>

#include "SHELLFOLDER.h"

namespace FS = std::filesystem;

namespace {

using RAN = KTESTCLI::TOOLRUN;
using Tools = KTESTCLI::SHELLFOLDER;

TEST_F(Tools, HelpVersionBadOptionAndMissingFile) {
  struct ROW {
    const char* EXE;
    const char* NAME;
    const char* MISSING;       // a file that does not exist, as the tool is given it
    const char* MISSINGERROR;  // what the tool says about it
    int MISSINGSTATUS;
  };
  const ROW ROWS[] = {
      {KESTRIN_DUMP_EXE, "kestrin-dump", "NONE.obp", "kestrin-dump: NONE.obp: No such file or directory\n", 1},
      {KESTRIN_RUN_EXE, "kestrin-run", "NONE.obp", "kestrin-run: NONE.obp: No such file or directory\n", 1},
      {KESTRIN_ERRORS_EXE, "kestrin-errors", "NONE.PAS", "kestrin-errors: NONE.err: No such file or directory\n", 1},
  };
  for (const ROW& R : ROWS) {
    const std::string EXE = R.EXE, NAME = R.NAME;
    const std::string TRY = "Try '" + NAME + " --help' for more information.\n";
    struct CASE {
      std::string ARGS;
      int STATUS;
      std::string OUTSTART, ERRSTART;  // what standard output and error begin with
    };
    const CASE CASES[] = {
        {"--help", 0, "Usage: " + NAME + " [", ""},
        {"-h", 0, "Usage: " + NAME + " [", ""},
        {"--version", 0, NAME + " " + KESTRIN_VERSION + "\n", ""},
        {"--bogus X", 2, "", NAME + ": unknown option --bogus\nUsage: " + NAME + " ["},
        {"-Z X", 2, "", NAME + ": unknown option -Z\nUsage: " + NAME + " ["},
        {"", 2, "", NAME + ": one file expected\nUsage: " + NAME + " ["},
        {"A B", 2, "", NAME + ": too many files: B\nUsage: " + NAME + " ["},
        {R.MISSING, R.MISSINGSTATUS, "", R.MISSINGERROR},
    };
    for (const CASE& C : CASES) {
      RAN GOT = SH(EXE + " " + C.ARGS);
      EXPECT_EQ(GOT.STATUS, C.STATUS) << NAME << " " << C.ARGS;
      EXPECT_TRUE(GOT.OUT.starts_with(C.OUTSTART)) << NAME << " " << C.ARGS << ": " << GOT.OUT;
      EXPECT_TRUE(GOT.ERR.starts_with(C.ERRSTART)) << NAME << " " << C.ARGS << ": " << GOT.ERR;
      if (C.STATUS == 2) {
        EXPECT_TRUE(GOT.ERR.ends_with(TRY)) << NAME << " " << C.ARGS << ": " << GOT.ERR;
      }
      if (C.OUTSTART.empty()) {
        EXPECT_EQ(GOT.OUT, "") << NAME << " " << C.ARGS;
      }
      if (C.ERRSTART.empty() || C.STATUS == 1) {
        EXPECT_EQ(GOT.ERR, C.ERRSTART) << NAME << " " << C.ARGS;
      }
    }
  }
  // the compiler takes --help and --version alone; anything else is a file name
  const std::string K = KESTRIN_EXE;
  EXPECT_EQ(SH(K + " --version").OUT, std::string("kestrin ") + KESTRIN_VERSION + "\n");
  EXPECT_TRUE(SH(K + " --help").OUT.starts_with("Usage: kestrin"));
  RAN BOGUS = SH(K + " --bogus");
  EXPECT_EQ(BOGUS.STATUS, 0);
  EXPECT_NE(BOGUS.OUT.find("No such file"), std::string::npos) << BOGUS.OUT;
}

// A source name that leads to a device without end is refused once more
// has been read than any source holds, instead of growing memory for ever.
TEST_F(Tools, SourceWithoutEndIsRefused) {
  ASSERT_EQ(SH("ln -s /dev/zero ZERO.PAS").STATUS, 0);
  const std::string TOOLS[] = {KESTRIN_RUN_EXE, KESTRIN_DUMP_EXE};
  for (const std::string& EXE : TOOLS) {
    RAN GOT = SH("timeout 60 " + EXE + " ZERO.PAS");
    EXPECT_EQ(GOT.STATUS, 1) << EXE << ": " << GOT.ERR;
    EXPECT_NE(GOT.ERR.find("ZERO.PAS: larger than 256 MiB"), std::string::npos) << EXE << ": " << GOT.ERR;
  }
}

TEST_F(Tools, ValuesOfOptions) {
  WRITE("OK.PAS", "BEGIN WRITE('OK') END.\n");
  SH(std::string(KESTRIN_EXE) + " OK.PAS");
  const std::string RUN = KESTRIN_RUN_EXE;
  const std::pair<std::string, int> CASES[] = {
      {"--max-steps 100 OK.obp", 0}, {"--max-steps=100 OK.obp", 0}, {"OK.obp --max-steps 100", 0},
      {"--max-steps 1 OK.obp", 3},   {"--max-steps OK.obp", 2},     {"--max-steps -5 OK.obp", 2},
      {"OK.obp --max-steps", 2},     {"--trace=1 OK.obp", 2},
  };
  for (const auto& [ARGS, STATUS] : CASES) EXPECT_EQ(SH(RUN + " " + ARGS).STATUS, STATUS) << ARGS;
  EXPECT_TRUE(SH(RUN + " --trace=1 OK.obp").ERR.starts_with("kestrin-run: option --trace takes no value\n"));
  const std::string ERRORS = KESTRIN_ERRORS_EXE;
  EXPECT_EQ(SH(ERRORS + " --color=sometimes OK.PAS").STATUS, 2);
  EXPECT_EQ(SH(ERRORS + " --color=never OK.PAS").STATUS, 0);
}

TEST_F(Tools, RunRefusesAnObjectWhoseListingReportsErrors) {
  WRITE("BAD.PAS", "BEGIN WRITE('RAN'); X := 1 END.\n");
  SH(std::string(KESTRIN_EXE) + " BAD.PAS");
  const std::string RUN = KESTRIN_RUN_EXE;
  RAN R = SH(RUN + " BAD.obp");
  EXPECT_EQ(R.STATUS, 1);
  EXPECT_EQ(R.OUT, "");
  EXPECT_EQ(R.ERR, "kestrin-run: BAD.obp: not run: BAD.err reports errors in the compilation"
                   " (kestrin-errors BAD.err shows them; --force runs it anyway)\n");
  R = SH(RUN + " --force BAD.obp");
  EXPECT_EQ(R.STATUS, 0) << R.ERR;
  EXPECT_EQ(R.OUT, "RAN");

  // a clean listing, no listing, or a file that is no listing: it runs
  WRITE("GOOD.PAS", "BEGIN WRITE('RAN') END.\n");
  SH(std::string(KESTRIN_EXE) + " GOOD.PAS");
  EXPECT_EQ(SH(RUN + " GOOD.obp").OUT, "RAN");
  FS::remove(DIR + "/GOOD.err");
  EXPECT_EQ(SH(RUN + " GOOD.obp").OUT, "RAN");
  WRITE("GOOD.err", "notes\n");
  EXPECT_EQ(SH(RUN + " GOOD.obp").OUT, "RAN");
}

}  // namespace
