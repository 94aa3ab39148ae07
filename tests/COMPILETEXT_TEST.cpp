// The compilation held in memory: the same console, listing, object and
// exit status as `kestrin` on a file of that text, and no file touched.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/CORE.h"
#include "driver/DRIVER.h"
#include "harness/HARNESS.h"

using namespace KTEST;
namespace fs = std::filesystem;

namespace {

std::string READFILE(const fs::path& NAME) {
  std::ifstream IN(NAME, std::ios::binary);
  std::ostringstream S;
  S << IN.rdbuf();
  return S.str();
}

// The texts `kestrin NAME` leaves, from the executable, beside those of
// COMPILETEXT for the same name and text.
void EXPECTSAMEASEXECUTABLE(const std::string& NAME, const std::string& TEXT,
                            const std::string& WHAT) {
  RUN R;
  R.ARGS = {NAME};
  R.FILES = {{NAME, TEXT}};
  R.BASE = NAME.substr(0, NAME.find('.'));
  R.HOW = VIA::EXECUTABLE;
  RESULT FILES = RUNCOMPILER(R);
  KESTRIN::COMPILEOUTPUT MEM = KESTRIN::COMPILETEXT(NAME, TEXT);
  EXPECT_EQ(MEM.STATUS, FILES.STATUS) << WHAT;
  EXPECT_EQ(MEM.CONSOLE, FILES.CONSOLE) << WHAT;
  EXPECT_EQ(MEM.ERRTEXT, FILES.ERRTEXT) << WHAT;
  EXPECT_EQ(MEM.OBJECT, FILES.OBJECT) << WHAT;
  EXPECT_EQ(MEM.LISTING, FILES.LISTING) << WHAT;
  EXPECT_EQ(MEM.ERRORS, FILES.LST.SUMMARY.starts_with("Compiler errors in")) << WHAT;
}

TEST(CompileText, GivesWhatTheExecutableWritesForTheShippedPrograms) {
  std::vector<fs::path> NAMES;
  for (const char* DIR : {"/examples", "/tests/programs", "/fuzz/corpus/source"})
    for (const auto& E : fs::directory_iterator(std::string(KESTRIN_SOURCE_DIR) + DIR))
      if (E.path().extension() == ".PAS") NAMES.push_back(E.path());
  std::sort(NAMES.begin(), NAMES.end());
  ASSERT_GE(NAMES.size(), 8u);
  for (const fs::path& P : NAMES) EXPECTSAMEASEXECUTABLE("P.PAS", READFILE(P), P.string());
}

// The paths through the run that write to the console or end early.
TEST(CompileText, GivesWhatTheExecutableWritesOnEveryWayOut) {
  const std::pair<const char*, std::string> CASES[] = {
      {"errors", "PROGRAM 7;\nVAR I: INTEGER;\nBEGIN I := 'A' END.\n"},
      {"premature end", "PROGRAM P;\nBEGIN\n"},
      {"empty source", ""},
      {"forward types listed on the console",
       "TYPE P = ^UNKNOWN; Q = ^OTHER;\nBEGIN END.\n"},
      {"line ends of every kind and a last line without one", "BEGIN\r\nEND\r.\n\n"},
      {"a line longer than the reader takes at once", "BEGIN" + std::string(300, ' ') + "END."},
      {"a source past the reader's block", PROGRAM("VAR I: INTEGER;",
                                                  [] {
                                                    std::string B = "I := 0";
                                                    for (int N = 0; N < 30000; N++)
                                                      B += ";\nI := I + 1";
                                                    return B;
                                                  }())},
  };
  for (const auto& [WHAT, TEXT] : CASES) EXPECTSAMEASEXECUTABLE("T.PAS", TEXT, WHAT);
}

// Each call starts afresh, whatever the one before left, a stop by the
// nesting guard included; the source named is never opened and nothing is
// created, even where files of those names exist.
TEST(CompileText, StartsAfreshAndTouchesNoFile) {
  fs::path DIR = fs::path(::testing::TempDir()) / ("kestrin-text-" + std::to_string(getpid()));
  fs::create_directories(DIR);
  std::ofstream(DIR / "T.PAS") << "garbage";
  fs::path HERE = fs::current_path();
  fs::current_path(DIR);
  const std::string DEMO = "PROGRAM DEMO;\nVAR I: INTEGER;\nBEGIN I := 5; WRITELN(I)\nEND.\n";
  KESTRIN::COMPILEOUTPUT FIRST = KESTRIN::COMPILETEXT("T.PAS", DEMO);
  // Each parenthesis nests two levels deep.
  const std::string DEEP = "BEGIN X := " + std::string(KESTRIN::MAXDEPTH / 2 + 10, '(');
  KESTRIN::COMPILEOUTPUT STOPPED = KESTRIN::COMPILETEXT("T.PAS", DEEP);
  KESTRIN::COMPILETEXT("T.PAS", "PROGRAM 7; TYPE P = ^Q; BEGIN\n");
  KESTRIN::COMPILEOUTPUT AGAIN = KESTRIN::COMPILETEXT("T.PAS", DEMO);
  std::vector<std::string> LEFT;
  for (const auto& E : fs::directory_iterator(DIR)) LEFT.push_back(E.path().filename());
  fs::current_path(HERE);
  fs::remove_all(DIR);
  EXPECT_EQ(STOPPED.STATUS, KESTRIN::EXITTOODEEP);
  EXPECT_TRUE(STOPPED.ERRORS);
  EXPECT_EQ(STOPPED.CONSOLE, "Kestrin cross compiler V1.0\n");
  EXPECT_TRUE(STOPPED.ERRTEXT.starts_with("kestrin: T.PAS: line ")) << STOPPED.ERRTEXT;
  EXPECT_NE(STOPPED.ERRTEXT.find("nested more than"), std::string::npos) << STOPPED.ERRTEXT;
  EXPECT_EQ(STOPPED.OBJECT + STOPPED.LISTING, "");
  EXPECT_EQ(FIRST.CONSOLE, "Kestrin cross compiler V1.0\nNo errors in T.PAS\n");
  EXPECT_EQ(FIRST.OBJECT, "P400DEMO    5A\nP10FB50002058008600806BD00BD06A11D\nP9\n");
  EXPECT_FALSE(FIRST.ERRORS);
  EXPECT_EQ(AGAIN.CONSOLE, FIRST.CONSOLE);
  EXPECT_EQ(AGAIN.OBJECT, FIRST.OBJECT);
  EXPECT_EQ(AGAIN.LISTING, FIRST.LISTING);
  EXPECT_EQ(LEFT, std::vector<std::string>{"T.PAS"});
}

}  // namespace
