// Outputs replaced whole or not at all: a run writes new files beside the
// old ones and renames them over the old names only when both are complete.
// A run that fails, is stopped by the nesting guard or is killed leaves the
// old object and listing byte for byte; links keep pointing where they did.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "core/CORE.h"
#include "driver/DRIVER.h"
#include "harness/HARNESS.h"

using namespace KTEST;
namespace fs = std::filesystem;

namespace {

const std::string OLDOBJECT = "P400OLD     00\nP9\n";
const std::string OLDLISTING = "No errors in OLD.PAS\n";

std::string READFILE(const fs::path& NAME) {
  std::ifstream IN(NAME, std::ios::binary);
  std::ostringstream S;
  S << IN.rdbuf();
  return S.str();
}

void WRITEFILE(const fs::path& NAME, const std::string& TEXT) {
  std::ofstream(NAME, std::ios::binary) << TEXT;
}

// The names in DIR and its folders, links under their own names.
std::vector<std::string> ENTRIES(const fs::path& DIR) {
  std::vector<std::string> NAMES;
  for (const auto& E : fs::recursive_directory_iterator(DIR))
    NAMES.push_back(E.path().lexically_relative(DIR).string());
  std::sort(NAMES.begin(), NAMES.end());
  return NAMES;
}

// A fresh folder of the test's own, removed at the end.
struct FOLDER {
  fs::path PATH;
  explicit FOLDER(const std::string& WHAT) {
    PATH = fs::path(::testing::TempDir()) /
           ("kestrin-" + WHAT + "-" + std::to_string(getpid()));
    fs::remove_all(PATH);
    fs::create_directories(PATH);
  }
  ~FOLDER() { fs::remove_all(PATH); }
};

// Starts `kestrin ARG` in DIR with standard output and error thrown away.
pid_t START(const fs::path& DIR, const std::string& ARG) {
  pid_t PID = fork();
  if (PID == 0) {
    int NUL = open("/dev/null", O_WRONLY);
    if (NUL < 0 || chdir(DIR.c_str()) != 0) _exit(126);
    dup2(NUL, 1);
    dup2(NUL, 2);
    execl(KESTRIN_EXE, "kestrin", ARG.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return PID;
}

int WAIT(pid_t PID) {
  int WS = 0;
  waitpid(PID, &WS, 0);
  return WIFEXITED(WS) ? WEXITSTATUS(WS) : 128 + WTERMSIG(WS);
}

std::string LONGPROGRAM(int STATEMENTS) {
  std::string S = "VAR X: INTEGER;\nBEGIN\n";
  for (int I = 0; I < STATEMENTS; I++) S += "X := X + 1;\n";
  return S + "END.\n";
}

// Runs that fail leave the old files exactly as they were, add no file,
// and say on standard error that nothing was replaced.
TEST(Replace, FailedRunsLeaveTheOldFiles) {
  // Each parenthesis nests two levels deep.
  const std::string DEEP = "BEGIN X := " + std::string(KESTRIN::MAXDEPTH / 2 + 10, '(');
  struct CASE {
    const char* WHAT;
    std::string SOURCE;
    std::vector<std::string> DIRS;
    std::vector<std::pair<std::string, std::string>> LINKS;
    int STATUS;
  } CASES[] = {
      {"listing name is a folder", "BEGIN END.\n", {"T.err"}, {}, 1},
      {"listing on a full device", "BEGIN END.\n", {}, {{"T.err", "/dev/full"}}, 1},
      {"object on a full device", "BEGIN END.\n", {}, {{"T.obp", "/dev/full"}}, 1},
      {"listing behind a loop of links", "BEGIN END.\n", {}, {{"T.err", "T.err"}}, 1},
      {"nesting guard", DEEP, {}, {}, KESTRIN::EXITTOODEEP},
  };
  for (const CASE& C : CASES) {
    for (VIA HOW : {VIA::INPROCESS, VIA::EXECUTABLE}) {
      RUN R;
      R.ARGS = {"T.PAS"};
      R.FILES = {{"T.PAS", C.SOURCE}};
      for (const char* NAME : {"T.obp", "T.err"}) {
        bool TAKEN = std::find(C.DIRS.begin(), C.DIRS.end(), NAME) != C.DIRS.end();
        for (const auto& L : C.LINKS) TAKEN = TAKEN || L.first == NAME;
        if (!TAKEN) R.FILES.push_back({NAME, NAME == std::string("T.obp") ? OLDOBJECT : OLDLISTING});
      }
      R.DIRS = C.DIRS;
      R.LINKS = C.LINKS;
      R.HOW = HOW;
      std::vector<std::string> MADE;
      for (const auto& F : R.FILES) MADE.push_back(F.first);
      for (const auto& D : C.DIRS) MADE.push_back(D + "/");
      for (const auto& L : C.LINKS) MADE.push_back(L.first);
      std::sort(MADE.begin(), MADE.end());
      RESULT RES = RUNCOMPILER(R);
      EXPECT_EQ(RES.STATUS, C.STATUS) << C.WHAT;
      EXPECT_TRUE(RES.ERRTEXT.ends_with("; nothing was replaced\n")) << C.WHAT << ": " << RES.ERRTEXT;
      EXPECT_EQ(RES.NAMES, MADE) << C.WHAT;
      for (const auto& [NAME, OLD] : {std::pair{"T.obp", OLDOBJECT}, {"T.err", OLDLISTING}}) {
        if (RES.CONTENTS.count(NAME)) {
          EXPECT_EQ(RES.CONTENTS[NAME], OLD) << C.WHAT;
        }
      }
    }
  }
}

// Through a link the new file takes the place of the link's target, in the
// target's folder; the link stays a link. A dangling link gets its target
// created. Nothing else is left behind in either folder.
TEST(Replace, KeepsLinksPointingWhereTheyDid) {
  const std::string OBJECT = "P400        FF\nP105B50000A1A4\nP9\n";
  RUN R;
  R.ARGS = {"src/T.PAS"};
  R.DIRS = {"src", "objs", "lists"};
  R.FILES = {{"src/T.PAS", "BEGIN END.\n"}, {"objs/real.obp", OLDOBJECT}};
  R.LINKS = {{"src/T.obp", "../objs/real.obp"}, {"src/T.err", "../lists/new.err"}};
  R.BASE = "src/T";
  RESULT RES = RUNCOMPILER(R);
  EXPECT_EQ(RES.STATUS, 0) << RES.ERRTEXT;
  EXPECT_EQ(RES.NAMES, (std::vector<std::string>{"lists/", "lists/new.err", "objs/",
                                                  "objs/real.obp", "src/", "src/T.PAS",
                                                  "src/T.err", "src/T.obp"}));
  EXPECT_EQ(RES.CONTENTS["objs/real.obp"], OBJECT);
  EXPECT_EQ(RES.CONTENTS["lists/new.err"], "No errors in src/T.PAS\n");
  EXPECT_EQ(RES.CONTENTS.count("src/T.obp"), 0u) << "the link was replaced by a file";
}

// A long compile killed at many points, SIGKILL among the signals, leaves
// either the old pair of files or the complete new pair. A signal the
// compiler can take leaves none of its new files behind.
TEST(Replace, KilledRunsLeaveTheOldFilesOrTheWholeNewOnes) {
  FOLDER DIR("killed");
  WRITEFILE(DIR.PATH / "T.PAS", LONGPROGRAM(200000));
  auto START_TIME = std::chrono::steady_clock::now();
  ASSERT_EQ(WAIT(START(DIR.PATH, "T.PAS")), 0);
  const double TAKES =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - START_TIME).count();
  const std::string NEWOBJECT = READFILE(DIR.PATH / "T.obp");
  const std::string NEWLISTING = READFILE(DIR.PATH / "T.err");
  ASSERT_TRUE(NEWOBJECT.ends_with("P9\n"));
  // Every other point is a SIGKILL.
  const int CAUGHT[] = {SIGTERM, SIGINT, SIGHUP, SIGXFSZ, SIGPIPE, SIGUSR1, SIGALRM};
  const int POINTS = 28;
  int STRUCKWHILEWRITING = 0;
  for (int P = 0; P < POINTS; P++) {
    int SIG = P % 2 ? CAUGHT[P / 2 % std::size(CAUGHT)] : SIGKILL;
    WRITEFILE(DIR.PATH / "T.obp", OLDOBJECT);
    WRITEFILE(DIR.PATH / "T.err", OLDLISTING);
    pid_t PID = START(DIR.PATH, "T.PAS");
    usleep(useconds_t(TAKES * 1.2e6 * P / POINTS));
    kill(PID, SIG);
    int STATUS = WAIT(PID);
    std::string WHAT = "signal " + std::to_string(SIG) + " after " + std::to_string(P) + "/" +
                       std::to_string(POINTS) + " of the run, status " + std::to_string(STATUS);
    std::string OBJECT = READFILE(DIR.PATH / "T.obp"), LISTING = READFILE(DIR.PATH / "T.err");
    bool OLD = OBJECT == OLDOBJECT && LISTING == OLDLISTING;
    bool NEW = OBJECT == NEWOBJECT && LISTING == NEWLISTING;
    EXPECT_TRUE(OLD || NEW || (SIG == SIGKILL && (OBJECT == NEWOBJECT || OBJECT == OLDOBJECT) &&
                               (LISTING == NEWLISTING || LISTING == OLDLISTING)))
        << WHAT << ": object of " << OBJECT.size() << " bytes, listing " << LISTING;
    if (STATUS == 0) {
      EXPECT_TRUE(NEW) << WHAT;
    }
    std::vector<std::string> LEFT = ENTRIES(DIR.PATH);
    if (SIG == SIGKILL) {
      STRUCKWHILEWRITING += LEFT.size() > 3;
      for (const std::string& N : LEFT)
        if (N.ends_with(".tmp")) fs::remove(DIR.PATH / N);
    } else {
      EXPECT_EQ(LEFT, (std::vector<std::string>{"T.PAS", "T.err", "T.obp"})) << WHAT;
    }
  }
  EXPECT_GE(STRUCKWHILEWRITING, 1) << "no SIGKILL came while the files were being written";
}

// Two runs whose sources share a base name, started together again and
// again: the pair of files left always comes whole from one of them.
TEST(Replace, ConcurrentRunsLeaveThePairOfOne) {
  FOLDER DIR("concurrent");
  WRITEFILE(DIR.PATH / "A.PAS", "PROGRAM FIRST;\n" + LONGPROGRAM(20000));
  WRITEFILE(DIR.PATH / "A.B.PAS", "PROGRAM SECOND;\n" + LONGPROGRAM(20001));
  std::map<std::string, std::pair<std::string, std::string>> PAIRS;
  for (const char* SOURCE : {"A.PAS", "A.B.PAS"}) {
    ASSERT_EQ(WAIT(START(DIR.PATH, SOURCE)), 0);
    PAIRS[READFILE(DIR.PATH / "A.err")] = {READFILE(DIR.PATH / "A.obp"), SOURCE};
  }
  ASSERT_EQ(PAIRS.size(), 2u);
  for (int ROUND = 0; ROUND < 20; ROUND++) {
    pid_t FIRST = START(DIR.PATH, "A.PAS"), SECOND = START(DIR.PATH, "A.B.PAS");
    EXPECT_EQ(WAIT(FIRST), 0);
    EXPECT_EQ(WAIT(SECOND), 0);
    std::string LISTING = READFILE(DIR.PATH / "A.err");
    auto P = PAIRS.find(LISTING);
    ASSERT_NE(P, PAIRS.end()) << "round " << ROUND << ": listing " << LISTING;
    EXPECT_EQ(READFILE(DIR.PATH / "A.obp"), P->second.first)
        << "round " << ROUND << ": the object is not the one of " << P->second.second;
    EXPECT_EQ(ENTRIES(DIR.PATH),
              (std::vector<std::string>{"A.B.PAS", "A.PAS", "A.err", "A.obp"}));
  }
}

}  // namespace
