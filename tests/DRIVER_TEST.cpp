// The run from start to end: banner, source name from the command line or
// the prompt, output file names, the program heading, the summary, and the
// exit status after file failures.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "harness/HARNESS.h"

using namespace KTEST;

namespace {

const std::string BANNER = "Kestrin cross compiler V1.0\n";
const std::string DEMO = "PROGRAM DEMO;\nVAR I: INTEGER;\nBEGIN I := 5; WRITELN(I)\nEND.\n";

class ThroughBoth : public ::testing::TestWithParam<VIA> {};

TEST_P(ThroughBoth, CompilesTheDemoProgram) {
  RUN R;
  R.ARGS = {"DEMO.PAS"};
  R.FILES = {{"DEMO.PAS", DEMO}};
  R.BASE = "DEMO";
  R.HOW = GetParam();
  RESULT RES = RUNCOMPILER(R);
  EXPECT_EQ(RES.STATUS, 0);
  EXPECT_EQ(RES.CONSOLE, BANNER + "No errors in DEMO.PAS\n");
  EXPECT_EQ(RES.ERRTEXT, "");
  EXPECT_EQ(RES.OBJECT, "P400DEMO    5A\nP10FB50002058008600806BD00BD06A11D\nP9\n");
  EXPECT_EQ(RES.LISTING, "No errors in DEMO.PAS\n");
  EXPECT_EQ(RES.NAMES, (std::vector<std::string>{"DEMO.PAS", "DEMO.err", "DEMO.obp"}));
}

TEST_P(ThroughBoth, ReportsAMissingFileAndCreatesNothing) {
  for (bool PROMPTED : {false, true}) {
    RUN R;
    if (PROMPTED)
      R.STDIN = "NOPE.PAS\n";
    else
      R.ARGS = {"NOPE.PAS"};
    R.BASE = "NOPE";
    R.HOW = GetParam();
    RESULT RES = RUNCOMPILER(R);
    EXPECT_EQ(RES.STATUS, 0);
    EXPECT_EQ(RES.CONSOLE, BANNER + (PROMPTED ? "Pascal file to compile> " : "") + "No such file\n");
    EXPECT_TRUE(RES.NAMES.empty()) << RES.NAMES[0];
  }
}

TEST_P(ThroughBoth, SummarisesErrorsOnConsoleAndListing) {
  RUN R;
  R.ARGS = {"T.PAS"};
  R.FILES = {{"T.PAS", "PROGRAM 7;\nBEGIN END.\n"}};
  R.HOW = GetParam();
  RESULT RES = RUNCOMPILER(R);
  EXPECT_EQ(RES.STATUS, 0);
  EXPECT_EQ(RES.CONSOLE, BANNER + "Compiler errors in T.PAS see T.err\n");
  EXPECT_EQ(RES.LISTING,
            "\n    1 PROGRAM 7;\n****         ^2\nCompiler errors in T.PAS\n");
  // The heading's name stays blank and the program is compiled as usual.
  EXPECT_EQ(RES.OBJECT, "P400        FF\nP105B50000A1A4\nP9\n");
}

INSTANTIATE_TEST_SUITE_P(Driver, ThroughBoth, ::testing::Values(VIA::INPROCESS, VIA::EXECUTABLE),
                         [](const auto& I) {
                           return I.param == VIA::INPROCESS ? "InProcess" : "Executable";
                         });

// The prompt has no line end; the typed line loses only its line end.
TEST(Driver, TakesTheNameFromThePrompt) {
  struct CASE {
    std::string TYPED, FILE, BASE;
  } CASES[] = {
      {"MY PROG.PAS\n", "MY PROG.PAS", "MY PROG"},
      {" LEAD.PAS\n", " LEAD.PAS", " LEAD"},
      {"CRLF.PAS\r\n", "CRLF.PAS", "CRLF"},
      {"NOEND.PAS", "NOEND.PAS", "NOEND"},
  };
  for (const CASE& C : CASES) {
    RUN R;
    R.STDIN = C.TYPED;
    R.FILES = {{C.FILE, "BEGIN END.\n"}};
    R.BASE = C.BASE;
    RESULT RES = RUNCOMPILER(R);
    EXPECT_EQ(RES.CONSOLE, BANNER + "Pascal file to compile> No errors in " + C.FILE + "\n")
        << C.FILE;
    EXPECT_TRUE(RES.HASOBJECT && RES.HASLISTING) << C.FILE;
    EXPECT_EQ(RES.LISTING, "No errors in " + C.FILE + "\n");
  }
}

// The base name is the last path component up to its first '.', with the
// directory part kept whole.
TEST(Driver, NamesTheOutputFilesAfterTheBaseName) {
  struct CASE {
    std::string SOURCE, BASE;
    std::vector<std::string> DIRS;
  } CASES[] = {
      {"DEMO.PAS", "DEMO", {}},
      {"A.B.PAS", "A", {}},
      {"./demo.pas", "demo", {}},
      {"dir.v2/x.pas", "dir.v2/x", {"dir.v2"}},
      {".\\PROG.PAS", "", {}},
      {"PROG", "PROG", {}},
      {"lower.Pas", "lower", {}},
  };
  for (const CASE& C : CASES) {
    RUN R;
    R.ARGS = {C.SOURCE};
    R.DIRS = C.DIRS;
    R.FILES = {{C.SOURCE, "BEGIN END.\n"}};
    R.BASE = C.BASE;
    RESULT RES = RUNCOMPILER(R);
    EXPECT_EQ(RES.STATUS, 0) << C.SOURCE;
    EXPECT_TRUE(RES.HASOBJECT) << C.SOURCE << ": no " << C.BASE << ".obp";
    EXPECT_TRUE(RES.HASLISTING) << C.SOURCE << ": no " << C.BASE << ".err";
    EXPECT_EQ(RES.CONSOLE, BANNER + "No errors in " + C.SOURCE + "\n");
    size_t OUTPUTS = 0;
    for (const auto& N : RES.NAMES) OUTPUTS += N.ends_with(".obp") || N.ends_with(".err");
    EXPECT_EQ(OUTPUTS, 2u) << C.SOURCE;
  }
}

TEST(Driver, UsesOnlyTheFirstArgumentAndReplacesOldOutputs) {
  RUN R;
  R.ARGS = {"T.PAS", "U.PAS", "-x"};
  R.FILES = {{"T.PAS", "BEGIN END.\n"}, {"U.PAS", "garbage"}, {"T.obp", "old"}, {"T.err", "old"}};
  RESULT RES = RUNCOMPILER(R);
  EXPECT_EQ(RES.CONSOLE, BANNER + "No errors in T.PAS\n");
  EXPECT_EQ(RES.OBJECT, "P400        FF\nP105B50000A1A4\nP9\n");
  EXPECT_EQ(RES.LISTING, "No errors in T.PAS\n");
  EXPECT_FALSE(RES.HAS("U.obp"));
}

// Old outputs longer than the new ones are replaced whole: nothing of them
// is left behind. A run that cannot create the listing leaves the old
// object as it was.
TEST(Driver, LeavesNothingOfLongerOldOutputs) {
  const std::string OLD(100000, 'Z');
  for (VIA HOW : {VIA::INPROCESS, VIA::EXECUTABLE}) {
    RUN R;
    R.ARGS = {"T.PAS"};
    R.FILES = {{"T.PAS", "BEGIN END.\n"}, {"T.obp", OLD}, {"T.err", OLD}};
    R.HOW = HOW;
    RESULT RES = RUNCOMPILER(R);
    EXPECT_EQ(RES.STATUS, 0);
    EXPECT_EQ(RES.OBJECT, "P400        FF\nP105B50000A1A4\nP9\n");
    EXPECT_EQ(RES.LISTING, "No errors in T.PAS\n");

    RUN FAILS;
    FAILS.ARGS = {"T.PAS"};
    FAILS.FILES = {{"T.PAS", "BEGIN END.\n"}, {"T.obp", OLD}};
    FAILS.DIRS = {"T.err"};
    FAILS.HOW = HOW;
    RES = RUNCOMPILER(FAILS);
    EXPECT_EQ(RES.STATUS, 1);
    EXPECT_EQ(RES.CONTENTS["T.obp"], OLD);
    EXPECT_EQ(RES.NAMES, (std::vector<std::string>{"T.PAS", "T.err/", "T.obp"}));
  }
}

// The heading names routine 0 in its P4 record; everything up to the next
// semicolon is passed over unchecked.
TEST(Driver, ReadsTheProgramHeading) {
  struct CASE {
    std::string SOURCE, HEADER;
    std::vector<int> ERRORS;
  } CASES[] = {
      {"BEGIN END.\n", "P400        FF", {}},
      {"PROGRAM DEMO;\nBEGIN END.\n", "P400DEMO    5A", {}},
      {"PROGRAM TESTPROGRAM;\nBEGIN END.\n", "P400TESTPROG87", {}},
      {"PROGRAM EXAMPLE(INPUT, OUTPUT);\nBEGIN END.\n", "P400EXAMPLE D3", {}},
      {"PROGRAM 7;\nBEGIN END.\n", "P400        FF", {2}},
      {"PROGRAM P\nCONST C = 1;\nBEGIN END.\n", "P400P       CF", {}},
      {"PROGRAM P (X, Y: 1 .. $FF [ + ] := 'Q' ;\nBEGIN END.\n", "P400P       CF", {}},
  };
  for (const CASE& C : CASES) {
    RESULT RES = COMPILE(C.SOURCE);
    EXPECT_EQ(RES.ERRNUMS(), C.ERRORS) << C.SOURCE;
    EXPECT_EQ(RES.OBJECT, C.HEADER + "\nP105B50000A1A4\nP9\n") << C.SOURCE;
  }
}

TEST(Driver, ShipsTheDemoProgramAsTheSample) {
  std::FILE* F = std::fopen(KESTRIN_SOURCE_DIR "/examples/DEMO.PAS", "rb");
  ASSERT_NE(F, nullptr);
  std::string TEXT;
  for (int C; (C = std::fgetc(F)) != EOF;) TEXT += char(C);
  std::fclose(F);
  EXPECT_EQ(TEXT, DEMO);
}

TEST(Driver, NeverReadsBeyondTheFinalPeriod) {
  RESULT RES = COMPILE("BEGIN END.\nthis is not pascal 99999 'unclosed\n{\n");
  EXPECT_EQ(RES.LISTING, "No errors in T.PAS\n");
  EXPECT_EQ(RES.CONSOLE, BANNER + "No errors in T.PAS\n");
}

// One process may compile many times: every run starts from fresh state.
TEST(Driver, StartsEveryRunFromFreshState) {
  RESULT FIRST = COMPILE(DEMO);
  RESULT BAD = COMPILE("PROGRAM 7;\nVAR I: INTEGER;\nBEGIN I := 5 END.\n");
  RESULT AGAIN = COMPILE(DEMO);
  EXPECT_EQ(BAD.LST.SUMMARY, "Compiler errors in T.PAS");
  EXPECT_EQ(AGAIN.CONSOLE, FIRST.CONSOLE);
  EXPECT_EQ(AGAIN.OBJECT, FIRST.OBJECT);
  EXPECT_EQ(AGAIN.LISTING, "No errors in T.PAS\n");
}

// Files that exist but cannot be read, or outputs that cannot be created or
// written: a message on standard error and exit status 1. The cases are
// built so that they fail for root too.
TEST(Driver, FailsWithStatusOneWhenAFileOperationFails) {
  struct CASE {
    const char* WHAT;
    RUN R;
    std::string NAMED;  // the file the message should name
  };
  auto SOURCE = [](RUN R) {
    R.ARGS = {"T.PAS"};
    R.FILES.push_back({"T.PAS", "BEGIN END.\n"});
    return R;
  };
  RUN FOLDER;
  FOLDER.ARGS = {"D.PAS"};
  FOLDER.DIRS = {"D.PAS"};
  FOLDER.BASE = "D";
  RUN OBJDIR;
  OBJDIR.DIRS = {"T.obp"};
  RUN ERRDIR;
  ERRDIR.DIRS = {"T.err"};
  RUN OBJFULL;
  OBJFULL.LINKS = {{"T.obp", "/dev/full"}};
  RUN ERRFULL;
  ERRFULL.LINKS = {{"T.err", "/dev/full"}};
  CASE CASES[] = {
      {"source is a folder", FOLDER, "D.PAS"},
      {"object file is a folder", SOURCE(OBJDIR), "T.obp"},
      {"listing file is a folder", SOURCE(ERRDIR), "T.err"},
      {"object file cannot be written", SOURCE(OBJFULL), "T.obp"},
      {"listing file cannot be written", SOURCE(ERRFULL), "T.err"},
  };
  for (CASE& C : CASES) {
    for (VIA HOW : {VIA::INPROCESS, VIA::EXECUTABLE}) {
      C.R.HOW = HOW;
      RESULT RES = RUNCOMPILER(C.R);
      EXPECT_EQ(RES.STATUS, 1) << C.WHAT;
      EXPECT_NE(RES.ERRTEXT.find(C.NAMED), std::string::npos)
          << C.WHAT << ": stderr does not name " << C.NAMED << ": " << RES.ERRTEXT;
      EXPECT_TRUE(!RES.ERRTEXT.empty() && RES.ERRTEXT.back() == '\n') << C.WHAT;
    }
  }
}

TEST(Driver, FailsWithStatusOneOnAnUnreadableSource) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads files of any mode";
  // The source lies outside the run's folder, locked, and is named through a link.
  std::string LOCKED = ::testing::TempDir() + "kestrin-locked.PAS";
  FILE* F = std::fopen(LOCKED.c_str(), "w");
  ASSERT_NE(F, nullptr);
  std::fputs("BEGIN END.\n", F);
  std::fclose(F);
  chmod(LOCKED.c_str(), 0);
  RUN R;
  R.ARGS = {"L.PAS"};
  R.LINKS = {{"L.PAS", LOCKED}};
  R.BASE = "L";
  RESULT RES = RUNCOMPILER(R);
  unlink(LOCKED.c_str());
  EXPECT_EQ(RES.STATUS, 1);
  EXPECT_NE(RES.ERRTEXT.find("L.PAS"), std::string::npos) << RES.ERRTEXT;
}

// An output name that is the source itself, under its own name or through
// a link: the run stops with status 1 before it creates or changes any
// file, so the source stays intact.
TEST(Driver, RefusesToReplaceItsOwnSource) {
  const std::string SOURCE = "BEGIN END.\n";
  struct CASE {
    std::string ARG, NAMED;
    std::vector<std::pair<std::string, std::string>> LINKS;
  } CASES[] = {
      {"X.obp", "X.obp", {}},
      {"X.err", "X.err", {}},
      {"X.PAS", "X.obp", {{"X.obp", "X.PAS"}}},
      {"X.PAS", "X.err", {{"X.err", "X.PAS"}}},
      {"L.PAS", "L.err", {{"L.PAS", "X.PAS"}, {"L.err", "X.PAS"}}},
  };
  for (const CASE& C : CASES) {
    for (VIA HOW : {VIA::INPROCESS, VIA::EXECUTABLE}) {
      RUN R;
      R.ARGS = {C.ARG};
      R.FILES = {{C.ARG.starts_with("X.") ? C.ARG : "X.PAS", SOURCE}};
      R.LINKS = C.LINKS;
      R.BASE = C.ARG.substr(0, 1);
      R.HOW = HOW;
      RESULT RES = RUNCOMPILER(R);
      std::vector<std::string> MADE;
      for (const auto& F : R.FILES) MADE.push_back(F.first);
      for (const auto& L : R.LINKS) MADE.push_back(L.first);
      std::sort(MADE.begin(), MADE.end());
      EXPECT_EQ(RES.STATUS, 1) << C.ARG << " " << C.NAMED;
      EXPECT_EQ(RES.ERRTEXT.find("kestrin: " + C.NAMED + ": "), 0u) << RES.ERRTEXT;
      EXPECT_EQ(RES.NAMES, MADE) << C.ARG << " " << C.NAMED;
      EXPECT_EQ(RES.CONTENTS[R.FILES[0].first], SOURCE) << C.ARG;
      EXPECT_EQ(RES.CONSOLE, BANNER) << C.ARG;
    }
  }
}

// Where standard output and standard error are one stream, as in a build
// log, the banner still comes before the report of a failed run.
TEST(Driver, WritesTheBannerBeforeTheReportOnOneStream) {
  namespace fs = std::filesystem;
  fs::path DIR = fs::path(::testing::TempDir()) / ("kestrin-onestream-" + std::to_string(getpid()));
  fs::create_directories(DIR);
  FILE* F = std::fopen((DIR / "X.obp").c_str(), "w");
  ASSERT_NE(F, nullptr);
  std::fputs("BEGIN END.\n", F);
  std::fclose(F);
  std::string COMMAND = "cd '" + DIR.string() + "' && '" KESTRIN_EXE "' X.obp 2>&1";
  FILE* P = popen(COMMAND.c_str(), "r");
  ASSERT_NE(P, nullptr);
  std::string OUT;
  char BUF[256];
  for (size_t N; (N = std::fread(BUF, 1, sizeof BUF, P)) > 0;) OUT.append(BUF, N);
  int STATUS = pclose(P);
  fs::remove_all(DIR);
  EXPECT_EQ(OUT, BANNER + "kestrin: X.obp: is the source file being compiled; nothing was replaced\n");
  EXPECT_TRUE(WIFEXITED(STATUS) && WEXITSTATUS(STATUS) == 1) << STATUS;
}

// The single argument --help or --version is answered on standard output
// without the banner or any file; every other command line names a file.
TEST(Driver, AnswersHelpAndVersionAsTheOnlyArgument) {
  struct CASE {
    std::vector<std::string> ARGS;
    std::string STDIN, CONSOLESTART;
    std::vector<std::string> NAMES;
  } CASES[] = {
      {{"--help"}, "", "Usage: kestrin [FILE]\n", {"--help"}},
      {{"--version"}, "", "kestrin " KESTRIN_VERSION "\n", {"--help"}},
      {{"./--help"}, "", BANNER + "No errors in ./--help\n", {"--help", "--help.err", "--help.obp"}},
      {{"--help", "--version"}, "", BANNER + "No errors in --help\n",
       {"--help", "--help.err", "--help.obp"}},
      {{"--HELP"}, "", BANNER + "No such file\n", {"--help"}},
      {{"-h"}, "", BANNER + "No such file\n", {"--help"}},
      {{}, "--version\n", BANNER + "Pascal file to compile> No such file\n", {"--help"}},
  };
  for (const CASE& C : CASES) {
    for (VIA HOW : {VIA::INPROCESS, VIA::EXECUTABLE}) {
      RUN R;
      R.ARGS = C.ARGS;
      R.STDIN = C.STDIN;
      R.FILES = {{"--help", "BEGIN END.\n"}};
      R.BASE = "--help";
      R.HOW = HOW;
      RESULT RES = RUNCOMPILER(R);
      std::string WHAT = C.ARGS.empty() ? "prompted " + C.STDIN : C.ARGS[0];
      EXPECT_EQ(RES.STATUS, 0) << WHAT;
      EXPECT_TRUE(RES.CONSOLE.starts_with(C.CONSOLESTART)) << WHAT << ": " << RES.CONSOLE;
      EXPECT_EQ(RES.ERRTEXT, "") << WHAT;
      EXPECT_EQ(RES.NAMES, C.NAMES) << WHAT;
    }
  }
  RUN HELP;
  HELP.ARGS = {"--help"};
  RESULT RES = RUNCOMPILER(HELP);
  EXPECT_NE(RES.CONSOLE.find("--version"), std::string::npos) << RES.CONSOLE;
  EXPECT_TRUE(RES.CONSOLE.ends_with(".\n")) << RES.CONSOLE;
}

}  // namespace
