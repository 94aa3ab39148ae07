// Files that fail, and runs that must agree.
//
// A file that cannot be read, created or written ends the run with one
// line on standard error naming it, and status 1; the console never shows
// a summary of success, and files already written stay. The tests run as
// root, so every failure is built from something root cannot do either: a
// source whose reading fails, a folder of /proc, a file system mounted
// read-only or filled up (in a mount namespace of the test's own), a link
// to /dev/full.
//
// The same source gives byte-identical files on every run, in a fresh
// process or after other compilations in the same one.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "harness/HARNESS.h"

using namespace KTEST;
namespace fs = std::filesystem;

namespace {

void EXPECTFAILURE(const RESULT& RES, const std::string& NAMED, const std::string& WHAT) {
  EXPECT_EQ(RES.STATUS, 1) << WHAT << ": " << RES.ERRTEXT;
  EXPECT_NE(RES.ERRTEXT.find(NAMED), std::string::npos)
      << WHAT << ": standard error does not name " << NAMED << ": " << RES.ERRTEXT;
  EXPECT_TRUE(RES.ERRTEXT.ends_with("\n")) << WHAT;
  EXPECT_EQ(std::count(RES.ERRTEXT.begin(), RES.ERRTEXT.end(), '\n'), 1) << WHAT << ": "
                                                                         << RES.ERRTEXT;
  EXPECT_EQ(RES.CONSOLE.find("No errors in"), std::string::npos) << WHAT << ": " << RES.CONSOLE;
}

std::string READFILE(const std::string& NAME) {
  std::ifstream IN(NAME, std::ios::binary);
  std::ostringstream S;
  S << IN.rdbuf();
  return S.str();
}

// The test process's own mount namespace, with no mount shared back to
// the machine's: whatever the test mounts is seen by it and its children
// only, and goes away with them. False where it cannot have one.
bool PRIVATEMOUNTS() {
  static const bool OK = unshare(CLONE_NEWNS) == 0 &&
                         mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return OK;
}

// A small tmpfs of its own in a private mount namespace, unmounted at the
// end; empty PATH when this machine does not let the tests mount there.
struct SCRATCHFS {
  std::string PATH;
  explicit SCRATCHFS(const std::string& OPTIONS) {
    if (!PRIVATEMOUNTS()) return;
    std::string TEMPLATE = ::testing::TempDir() + "kestrin-mount-XXXXXX";
    if (!mkdtemp(TEMPLATE.data())) return;
    if (mount("tmpfs", TEMPLATE.c_str(), "tmpfs", 0, OPTIONS.c_str()) != 0) {
      rmdir(TEMPLATE.c_str());
      return;
    }
    PATH = TEMPLATE;
  }
  bool READONLY() {
    return mount("tmpfs", PATH.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  ~SCRATCHFS() {
    if (PATH.empty()) return;
    umount2(PATH.c_str(), MNT_DETACH);
    rmdir(PATH.c_str());
  }
};

void WRITEFILE(const std::string& NAME, const std::string& TEXT) {
  std::ofstream OUT(NAME, std::ios::binary);
  OUT << TEXT;
}

const VIA BOTHWAYS[] = {VIA::INPROCESS, VIA::EXECUTABLE};

// Reading fails after the source was opened: /proc/self/mem opens for
// anyone and fails on the first read at address 0.
TEST(RobustnessIO, ReportsASourceThatCannotBeRead) {
  for (VIA HOW : BOTHWAYS) {
    RUN R;
    R.ARGS = {"L.PAS"};
    R.LINKS = {{"L.PAS", "/proc/self/mem"}};
    R.BASE = "L";
    R.HOW = HOW;
    EXPECTFAILURE(RUNCOMPILER(R), "L.PAS", "unreadable source");
  }
}

// /proc takes no new files, not even from root.
TEST(RobustnessIO, ReportsAFolderThatTakesNoNewFiles) {
  for (VIA HOW : BOTHWAYS) {
    RUN R;
    R.ARGS = {"/proc/version"};
    R.HOW = HOW;
    EXPECTFAILURE(RUNCOMPILER(R), "/proc/version.obp", "output folder in /proc");
  }
}

TEST(RobustnessIO, ReportsAReadOnlyFileSystem) {
  SCRATCHFS FS("size=1m");
  if (FS.PATH.empty()) GTEST_SKIP() << "no private mount namespace to mount a file system in";
  WRITEFILE(FS.PATH + "/T.PAS", "BEGIN END.\n");
  ASSERT_TRUE(FS.READONLY());
  for (VIA HOW : BOTHWAYS) {
    RUN R;
    R.ARGS = {FS.PATH + "/T.PAS"};
    R.HOW = HOW;
    EXPECTFAILURE(RUNCOMPILER(R), FS.PATH + "/T.obp", "read-only file system");
  }
}

// The object file fills the disk while the program is being compiled.
TEST(RobustnessIO, ReportsADiskThatFillsUpDuringTheRun) {
  SCRATCHFS FS("size=48k");
  if (FS.PATH.empty()) GTEST_SKIP() << "no private mount namespace to mount a file system in";
  // 20 kB of source for 80 kB of object file.
  std::string BODY = "I := 0";
  for (int N = 0; N < 700; ++N) BODY += ";\nWRITE(I, I, I, I, I, I, I, I, I, I)";
  WRITEFILE(FS.PATH + "/T.PAS", PROGRAM("VAR I: INTEGER;", BODY));
  for (VIA HOW : BOTHWAYS) {
    RUN R;
    R.ARGS = {FS.PATH + "/T.PAS"};
    R.HOW = HOW;
    EXPECTFAILURE(RUNCOMPILER(R), FS.PATH + "/T.obp", "full disk");
  }
}

// Writing to /dev/full fails at the first flush. A listing that cannot be
// written leaves the old object file as it was, though the new one was
// complete.
TEST(RobustnessIO, ReportsAFullDeviceAndReplacesNothing) {
  const std::string SOURCES[] = {"BEGIN END.\n", "BEGIN I := 1 END.\n", "BEGIN\n"};
  for (const std::string& SOURCE : SOURCES) {
    for (VIA HOW : BOTHWAYS) {
      RUN OBJ;
      OBJ.ARGS = {"T.PAS"};
      OBJ.FILES = {{"T.PAS", SOURCE}, {"T.err", "old listing"}};
      OBJ.LINKS = {{"T.obp", "/dev/full"}};
      OBJ.HOW = HOW;
      RESULT RES = RUNCOMPILER(OBJ);
      EXPECTFAILURE(RES, "T.obp", "object file on /dev/full: " + SOURCE);
      EXPECT_EQ(RES.CONTENTS["T.err"], "old listing") << SOURCE;

      RUN LST = OBJ;
      LST.FILES = {{"T.PAS", SOURCE}, {"T.obp", "old object"}};
      LST.LINKS = {{"T.err", "/dev/full"}};
      RES = RUNCOMPILER(LST);
      EXPECTFAILURE(RES, "T.err", "listing on /dev/full: " + SOURCE);
      EXPECT_EQ(RES.CONTENTS["T.obp"], "old object") << SOURCE;
      EXPECT_EQ(RES.NAMES, (std::vector<std::string>{"T.PAS", "T.err", "T.obp"})) << SOURCE;
    }
  }
}

// Standard output or standard error that cannot be written is a file
// failure too: status 1, a message on standard error when that can still
// be written, and the old files left as they were.
TEST(RobustnessIO, ReportsAConsoleThatCannotBeWritten) {
  struct CASE {
    const char* WHAT;
    std::vector<std::string> ARGS;
    std::string STDIN;
    bool OUTFULL, ERRFULL;
    std::vector<std::string> DIRS;
  } CASES[] = {
      {"summary", {"T.PAS"}, "", true, false, {}},
      {"prompt", {}, "T.PAS\n", true, false, {}},
      {"no such file", {"NOPE.PAS"}, "", true, false, {}},
      {"usage", {"--help"}, "", true, false, {}},
      {"version", {"--version"}, "", true, false, {}},
      {"report of a failure", {"T.PAS"}, "", false, true, {"T.err"}},
      {"both", {"T.PAS"}, "", true, true, {}},
  };
  for (const CASE& C : CASES) {
    for (VIA HOW : BOTHWAYS) {
      RUN R;
      R.ARGS = C.ARGS;
      R.STDIN = C.STDIN;
      R.FILES = {{"T.PAS", "BEGIN END.\n"}, {"T.obp", "old object"}};
      if (C.DIRS.empty()) R.FILES.push_back({"T.err", "old listing"});
      R.DIRS = C.DIRS;
      if (C.OUTFULL) R.OUTTO = "/dev/full";
      if (C.ERRFULL) R.ERRTO = "/dev/full";
      R.HOW = HOW;
      RESULT RES = RUNCOMPILER(R);
      EXPECT_EQ(RES.STATUS, 1) << C.WHAT;
      if (!C.ERRFULL) {
        EXPECT_TRUE(RES.ERRTEXT.starts_with("kestrin: standard output: No space left on device"))
            << C.WHAT << ": " << RES.ERRTEXT;
        EXPECT_EQ(std::count(RES.ERRTEXT.begin(), RES.ERRTEXT.end(), '\n'), 1) << C.WHAT;
      }
      EXPECT_EQ(RES.CONTENTS["T.obp"], "old object") << C.WHAT;
      if (C.DIRS.empty()) {
        EXPECT_EQ(RES.CONTENTS["T.err"], "old listing") << C.WHAT;
      }
    }
  }
}

// "No such file" (status 0) is for a name of which nothing exists on its
// path; a name that cannot be looked at for another reason is a file
// failure with the system's reason.
TEST(RobustnessIO, SaysNoSuchFileOnlyForMissingNames) {
  struct CASE {
    const char* WHAT;
    std::string ARG;
    std::vector<std::pair<std::string, std::string>> LINKS;
    std::string REASON;  // empty: "No such file"
  } CASES[] = {
      {"missing file", "NOPE.PAS", {}, ""},
      {"missing folder", "NODIR/X.PAS", {}, ""},
      {"a file taken for a folder", "T.PAS/X.PAS", {}, ""},
      {"dangling link", "L.PAS", {{"L.PAS", "NOPE.PAS"}}, ""},
      {"empty name", "", {}, ""},
      {"loop of links", "L.PAS", {{"L.PAS", "M.PAS"}, {"M.PAS", "L.PAS"}}, "Too many levels of symbolic links"},
      {"name too long", std::string(5000, 'A') + ".PAS", {}, "File name too long"},
      {"component too long", std::string(300, 'A') + ".PAS", {}, "File name too long"},
  };
  for (const CASE& C : CASES) {
    for (VIA HOW : BOTHWAYS) {
      RUN R;
      R.ARGS = {C.ARG};
      R.FILES = {{"T.PAS", "BEGIN END.\n"}};
      R.LINKS = C.LINKS;
      R.HOW = HOW;
      RESULT RES = RUNCOMPILER(R);
      if (C.REASON.empty()) {
        EXPECT_EQ(RES.STATUS, 0) << C.WHAT;
        EXPECT_EQ(RES.CONSOLELINES(), std::vector<std::string>{"No such file"}) << C.WHAT;
        EXPECT_EQ(RES.ERRTEXT, "") << C.WHAT;
      } else {
        EXPECTFAILURE(RES, C.REASON, C.WHAT);
        EXPECT_EQ(RES.ERRTEXT.find("kestrin: " + C.ARG.substr(0, 50)), 0u) << C.WHAT;
      }
    }
  }
}

// The source lies in a locked folder outside the run's, reached by a link.
TEST(RobustnessIO, FailsOnAFolderThatMayNotBeSearched) {
  if (geteuid() == 0) GTEST_SKIP() << "root searches folders of any mode";
  std::string LOCKED = ::testing::TempDir() + "kestrin-locked-" + std::to_string(getpid());
  fs::create_directories(LOCKED);
  WRITEFILE(LOCKED + "/T.PAS", "BEGIN END.\n");
  chmod(LOCKED.c_str(), 0);
  RUN R;
  R.ARGS = {"L/T.PAS"};
  R.LINKS = {{"L", LOCKED}};
  RESULT RES = RUNCOMPILER(R);
  chmod(LOCKED.c_str(), 0755);
  fs::remove_all(LOCKED);
  EXPECTFAILURE(RES, "Permission denied", "folder that may not be searched");
}

// ------------------------------------------------------------ determinism

struct LCG {
  uint32_t STATE;
  uint32_t NEXT() { return STATE = STATE * 1664525u + 1013904223u; }
};

std::string RANDOMBYTES(uint32_t SEED, size_t N) {
  LCG R{SEED};
  std::string S(N, '\0');
  for (char& C : S) C = char(R.NEXT() >> 24);
  return S;
}

std::string SEEDFILE(const char* NAME) {
  return READFILE(std::string(KESTRIN_SOURCE_DIR "/fuzz/corpus/source/") + NAME);
}

// Everything a run leaves that a user can see.
std::string OUTPUTS(const RESULT& R) {
  return "status " + std::to_string(R.STATUS) + "\n--- console\n" + R.CONSOLE +
         "--- stderr\n" + R.ERRTEXT + "--- obp\n" + R.OBJECT + "--- err\n" + R.LISTING;
}

TEST(RobustnessDeterminism, GivesTheSameFilesOnEveryRun) {
  const std::pair<const char*, std::string> SOURCES[] = {
      {"declarations and statements", SEEDFILE("DECLS.PAS")},
      {"routines", SEEDFILE("ROUTINES.PAS")},
      {"errors everywhere", SEEDFILE("ERRORS.PAS")},
      {"premature end", SEEDFILE("PREMATURE1.PAS")},
      {"random bytes", RANDOMBYTES(99, 20000)},
  };
  for (const auto& [WHAT, SOURCE] : SOURCES) {
    ASSERT_FALSE(SOURCE.empty()) << WHAT;
    const std::string FIRST = OUTPUTS(COMPILE(SOURCE, VIA::EXECUTABLE));
    EXPECT_EQ(OUTPUTS(COMPILE(SOURCE, VIA::EXECUTABLE)), FIRST) << WHAT;
    EXPECT_EQ(OUTPUTS(COMPILE(SOURCE)), FIRST) << WHAT;
    // After every other source, in the same process.
    for (const auto& [OTHER, TEXT] : SOURCES) COMPILE(TEXT);
    EXPECT_EQ(OUTPUTS(COMPILE(SOURCE)), FIRST) << WHAT << ", after the others";
  }
}

}  // namespace
