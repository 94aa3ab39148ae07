// kestrin-errors: its meanings against docs/errors.md, the splitting of a
// source into the lines the compiler numbers, the reading of mark lines,
// and whole runs of the compiler followed by kestrin-errors.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../ERRORSDOC.h"
#include "LISTING.h"
#include "MEANINGS.h"

namespace K = KESTRIN::ERRORS;
namespace FS = std::filesystem;

namespace {

TEST(Meanings, AgreeWithTheErrorsPage) {
  auto PAGE = KESTRIN::ERRORSDOC::READPAGE(std::string(KESTRIN_SOURCE_DIR) + "/docs/errors.md");
  ASSERT_TRUE(PAGE.PROBLEMS.empty()) << PAGE.PROBLEMS[0];
  ASSERT_EQ(PAGE.ENTRIES.size(), K::MEANINGS().size());
  for (size_t I = 0; I < PAGE.ENTRIES.size(); I++) {
    EXPECT_EQ(PAGE.ENTRIES[I].NMR, K::MEANINGS()[I].NMR);
    EXPECT_EQ(PAGE.ENTRIES[I].MEANING, K::MEANINGS()[I].TEXT) << "error " << PAGE.ENTRIES[I].NMR;
  }
  EXPECT_EQ(K::MEANING(3), nullptr);
}

TEST(Pieces, NumberLinesAsTheCompilerDoes) {
  const std::string L120(120, 'A'), L121 = L120 + "B", L241 = L120 + L120 + "C";
  struct CASE {
    std::string SOURCE;
    std::vector<std::pair<long, long>> PIECES;  // file line, start column
  };
  const CASE CASES[] = {
      {"", {}},
      {"A\n", {{1, 1}}},
      {"A", {{1, 1}}},
      {"A\n\nB\n", {{1, 1}, {2, 1}, {3, 1}}},
      {"A\r\nB\rC\n", {{1, 1}, {2, 1}, {3, 1}}},
      {"\r\n\r\nB", {{1, 1}, {2, 1}, {3, 1}}},
      {L120 + "\nX\n", {{1, 1}, {2, 1}}},
      {L121 + "\nX\n", {{1, 1}, {1, 121}, {2, 1}}},
      {L241 + "\r\nX", {{1, 1}, {1, 121}, {1, 241}, {2, 1}}},
  };
  for (const CASE& C : CASES) {
    std::vector<std::pair<long, long>> GOT;
    for (const K::PIECE& P : K::PIECES(C.SOURCE)) GOT.push_back({P.FILELINE, P.STARTCOL});
    EXPECT_EQ(GOT, C.PIECES) << "source of " << C.SOURCE.size() << " characters";
  }
  EXPECT_EQ(K::PIECES(L121 + "\n")[1].TEXT, "B");
}

TEST(Listing, ReadsMarksAndTellsCrowdedCaretsApart) {
  struct CASE {
    std::string MARKLINE;
    std::vector<std::tuple<long, int, bool>> MARKS;  // position, number, exact
  };
  const CASE CASES[] = {
      {"****            ^203", {{13, 203, true}}},
      {"****^6", {{1, 6, true}}},
      // positions 9, 9 and 13: the third caret has to follow "104,59"
      {"****        ^104,59^6", {{9, 104, true}, {9, 59, true}, {16, 6, false}}},
      {"****   ^2 ^4", {{4, 2, true}, {7, 4, true}}},
      {"****   ^2^4,5", {{4, 2, true}, {6, 4, false}, {6, 5, false}}},
  };
  for (const CASE& C : CASES) {
    K::LISTING L = K::READLISTING("\n    5 BEGIN X := 1 END\n" + C.MARKLINE + "\nCompiler errors in T.PAS\n");
    ASSERT_EQ(L.PROBLEM, "") << C.MARKLINE;
    ASSERT_EQ(L.REPORTS.size(), 1u);
    EXPECT_EQ(L.REPORTS[0].LINE, 5);
    EXPECT_EQ(L.REPORTS[0].TEXT, "BEGIN X := 1 END");
    std::vector<std::tuple<long, int, bool>> GOT;
    for (const K::MARK& M : L.REPORTS[0].MARKS) GOT.push_back({M.POS, M.NMR, M.EXACT});
    EXPECT_EQ(GOT, C.MARKS) << C.MARKLINE;
  }
}

TEST(Listing, RejectsWhatIsNoListing) {
  const std::pair<std::string, std::string> CASES[] = {
      {"", "line 1: empty listing"},
      {"P9\n", "line 1: no summary line"},
      {"\n    1 X\nCompiler errors in T.PAS\n", "line 3: a line of marks was expected"},
      {"    1 X\n****^6\nCompiler errors in T.PAS\n", "line 1: an error report must begin with an empty line"},
      {"\n    1 X\n****^6\nNo errors in T.PAS\n", "line 4: errors under \"No errors\""},
      {"\n    1 X\n****^x\nCompiler errors in T.PAS\n", "line 3: a line of marks was expected"},
  };
  for (const auto& [TEXT, PROBLEM] : CASES) EXPECT_EQ(K::READLISTING(TEXT).PROBLEM, PROBLEM) << TEXT;
  EXPECT_TRUE(K::READLISTING("No errors in T.PAS\n").PROBLEM.empty());
}

TEST(Listing, BaseNameFollowsTheCompiler) {
  const std::pair<const char*, const char*> CASES[] = {
      {"DEMO.PAS", "DEMO"}, {"A.B.PAS", "A"}, {"./demo.pas", "./demo"},
      {"dir.v2/x.pas", "dir.v2/x"}, {"NODOT", "NODOT"}, {".\\PROG.PAS", ""},
  };
  for (const auto& [NAME, BASE] : CASES) EXPECT_EQ(K::BASENAME(NAME), BASE) << NAME;
}

// Whole runs in a fresh folder: the compiler, then kestrin-errors.
struct TOOLRUN {
  std::string OUT, ERR;
  int STATUS = -1;
};

class Runs : public ::testing::Test {
 protected:
  void SetUp() override {
    char T[] = "/tmp/kestrin-errors-XXXXXX";
    ASSERT_NE(mkdtemp(T), nullptr);
    DIR = T;
  }
  void TearDown() override { FS::remove_all(DIR); }
  void WRITE(const std::string& NAME, const std::string& TEXT) {
    std::ofstream(DIR + "/" + NAME, std::ios::binary) << TEXT;
  }
  std::string READ(const std::string& NAME) {
    std::ifstream IN(DIR + "/" + NAME, std::ios::binary);
    std::ostringstream S;
    S << IN.rdbuf();
    return S.str();
  }
  TOOLRUN SH(const std::string& COMMAND) {
    std::string LINE = "cd '" + DIR + "' && " + COMMAND + " >out.txt 2>err.txt </dev/null";
    int RC = std::system(LINE.c_str());
    TOOLRUN R;
    R.STATUS = WIFEXITED(RC) ? WEXITSTATUS(RC) : -1;
    R.OUT = READ("out.txt");
    R.ERR = READ("err.txt");
    return R;
  }
  TOOLRUN COMPILEANDLIST(const std::string& NAME, const std::string& SOURCE) {
    WRITE(NAME, SOURCE);
    SH(std::string(KESTRIN_EXE) + " '" + NAME + "'");
    return SH(std::string(KESTRIN_ERRORS_EXE) + " '" + NAME + "'");
  }
  std::string DIR;
};

std::string LINEFOR(const std::string& FILE, long LINE, long COL, int NMR) {
  return K::FORMAT(FILE, K::PLACE{LINE, COL, NMR, true}) + "\n";
}

TEST_F(Runs, PlacesErrorsInTheSourceFile) {
  struct CASE {
    const char* WHAT;
    std::string SOURCE;
    std::vector<std::tuple<long, long, int>> WANT;  // line, column, number
  };
  const std::string PAD(125, ' ');
  const CASE CASES[] = {
      {"one error", "BEGIN X := 1 END.\n", {{1, 8, 104}}},
      {"a missing semicolon is marked behind the next symbol",
       "VAR I: INTEGER\nBEGIN END.\n", {{2, 6, 14}}},
      {"empty lines count", "\n\nBEGIN\n\n  X := 1\nEND.\n", {{5, 4, 104}}},
      {"CR LF and lone CR line ends", "BEGIN\r\nY := 1;\rX := 1\r\nEND.\r\n",
       {{2, 2, 104}, {3, 2, 104}}},
      {"a long line is split, later lines keep their own numbers",
       "BEGIN" + PAD + "X := 1;\nY := 2\nEND.\n", {{1, 132, 104}, {2, 2, 104}}},
      {"a tab is one column", "BEGIN\n\tX := 1\nEND.\n", {{2, 3, 104}}},
  };
  for (const CASE& C : CASES) {
    TOOLRUN R = COMPILEANDLIST("T.PAS", C.SOURCE);
    std::string WANT;
    for (const auto& [L, COL, N] : C.WANT) WANT += LINEFOR("T.PAS", L, COL, N);
    EXPECT_EQ(R.OUT, WANT) << C.WHAT;
    EXPECT_EQ(R.ERR, "") << C.WHAT;
    EXPECT_EQ(R.STATUS, 1) << C.WHAT;
  }
}

TEST_F(Runs, ExitStatusAndMessages) {
  TOOLRUN OK = COMPILEANDLIST("GOOD.PAS", "BEGIN END.\n");
  EXPECT_EQ(OK.STATUS, 0);
  EXPECT_EQ(OK.OUT, "");

  TOOLRUN EARLY = COMPILEANDLIST("EARLY.PAS", "BEGIN\n");
  EXPECT_EQ(EARLY.STATUS, 1);
  EXPECT_EQ(EARLY.OUT, "EARLY.PAS: error: the compilation did not complete: the source ended"
                       " before the program's final \".\"\n");

  TOOLRUN NONE = SH(std::string(KESTRIN_ERRORS_EXE) + " MISSING.PAS");
  EXPECT_EQ(NONE.STATUS, 2);
  EXPECT_EQ(NONE.ERR, "kestrin-errors: cannot read MISSING.err\n");

  TOOLRUN ARGS = SH(std::string(KESTRIN_ERRORS_EXE));
  EXPECT_EQ(ARGS.STATUS, 2);

  WRITE("BAD.err", "P9\n");
  TOOLRUN BAD = SH(std::string(KESTRIN_ERRORS_EXE) + " BAD.PAS");
  EXPECT_EQ(BAD.STATUS, 2);
  EXPECT_EQ(BAD.ERR, "kestrin-errors: BAD.err is not a listing: line 1: no summary line\n");
}

TEST_F(Runs, FindsTheListingBesideTheSourceAndWarnsWhenTheSourceChanged) {
  FS::create_directory(DIR + "/dir.v2");
  TOOLRUN R = COMPILEANDLIST("dir.v2/A.B.PAS", "BEGIN X := 1 END.\n");
  EXPECT_EQ(R.OUT, LINEFOR("dir.v2/A.B.PAS", 1, 8, 104));
  EXPECT_TRUE(FS::exists(DIR + "/dir.v2/A.err"));

  WRITE("dir.v2/A.B.PAS", "BEGIN\n  X := 1 END.\n");
  TOOLRUN LATER = SH(std::string(KESTRIN_ERRORS_EXE) + " dir.v2/A.B.PAS");
  EXPECT_EQ(LATER.STATUS, 1);
  EXPECT_EQ(LATER.ERR, "kestrin-errors: dir.v2/A.B.PAS differs from the lines in dir.v2/A.err;"
                       " compile it again for exact positions\n");
}

}  // namespace
