// kestrin-dbg: scripted sessions against golden transcripts, the command
// line, commands read from a pipe, and one session typed at a terminal.
//
// The transcripts are sessions/NAME.expect, the output of
// "kestrin-dbg --batch -x NAME.x NAME.PAS" run in sessions/. After a
// deliberate change of the output, run the tests with KESTRIN_UPDATE_GOLDEN=1
// and read the diff before committing it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

const std::string SESSIONS = KESTRIN_SESSIONS_DIR;
const std::string DBG = KESTRIN_DBG_EXE;

std::string READ(const std::string& PATH) {
  std::ifstream IN(PATH, std::ios::binary);
  std::ostringstream S;
  S << IN.rdbuf();
  return S.str();
}

struct RAN {
  int STATUS = -1;
  std::string OUT, ERR;
};

// Runs the shell command CMD in FOLDER with INPUT as standard input.
RAN SHELL(const std::string& FOLDER, const std::string& CMD, const std::string& INPUT = "") {
  std::string BASE = testing::TempDir() + "/kestrin-dbg-" + std::to_string(getpid());
  std::ofstream(BASE + ".in", std::ios::binary) << INPUT;
  std::string FULL = "cd '" + FOLDER + "' && " + CMD + " <" + BASE + ".in >" + BASE + ".out 2>" + BASE + ".err";
  int W = std::system(FULL.c_str());
  RAN R;
  R.STATUS = WIFEXITED(W) ? WEXITSTATUS(W) : -1;
  R.OUT = READ(BASE + ".out");
  R.ERR = READ(BASE + ".err");
  for (const char* X : {".in", ".out", ".err"}) std::remove((BASE + X).c_str());
  return R;
}

class Session : public testing::TestWithParam<const char*> {};

// NILP: nested routines, step into and over calls, finish, frames up and
// down. DATA: records, arrays, sets, pointers, enumerations, VAR
// parameters, display, watch, set var. FACT: recursion, temporary
// breakpoints, until, list, the program's input from a file. MISTAKES:
// commands and designators that are wrong, and commands at the wrong time.
// VALUES: the notation of every kind of value, and values set var refuses.
TEST_P(Session, TranscriptAsRecorded) {
  std::string NAME = GetParam();
  RAN R = SHELL(SESSIONS, DBG + " --batch -x " + NAME + ".x " + NAME + ".PAS");
  EXPECT_EQ(R.STATUS, 0);
  EXPECT_EQ(R.ERR, "");
  std::string EXPECT = SESSIONS + "/" + NAME + ".expect";
  if (std::getenv("KESTRIN_UPDATE_GOLDEN")) std::ofstream(EXPECT, std::ios::binary) << R.OUT;
  EXPECT_EQ(R.OUT, READ(EXPECT)) << "differs from " << EXPECT;
}

INSTANTIATE_TEST_SUITE_P(Scripts, Session, testing::Values("NILP", "DATA", "FACT", "MISTAKES", "VALUES"));

TEST(CommandLine, SourcesThatCannotBeDebugged) {
  std::string F = testing::TempDir() + "/kestrin-dbg-cl";
  std::filesystem::create_directories(F);
  std::ofstream(F + "/BAD.PAS") << "PROGRAM B; BEGIN X := 1 END.\n";
  std::ofstream(F + "/OK.PAS") << "PROGRAM K; VAR I: INTEGER;\nBEGIN\n  I := 1;\n  WRITELN(I)\nEND.\n";
  RAN R = SHELL(F, DBG + " BAD.PAS");
  EXPECT_EQ(R.STATUS, 1);
  EXPECT_EQ(R.ERR, "BAD.PAS:1:18: error: 'X' is not declared [104]\n"
                   "PROGRAM B; BEGIN X := 1 END.\n"
                   "                 ^\n"
                   "1 error\n");
  R = SHELL(F, DBG + " NONE.PAS");
  EXPECT_EQ(R.STATUS, 1);
  EXPECT_EQ(R.ERR, "kestrin-dbg: NONE.PAS: No such file or directory\n");
  R = SHELL(F, DBG + " -x NONE.x OK.PAS");
  EXPECT_EQ(R.STATUS, 1);
  EXPECT_EQ(R.ERR, "kestrin-dbg: NONE.x: No such file or directory\n");
  for (const char* ARGS :
       {"", "--batch OK.PAS", "OK.PAS OK.PAS", "--max-steps x OK.PAS", "--bogus OK.PAS", "OK.obp"}) {
    R = SHELL(F, DBG + " " + ARGS);
    EXPECT_EQ(R.STATUS, 2) << ARGS;
    EXPECT_NE(R.ERR.find("kestrin-dbg"), std::string::npos) << ARGS;
  }
  // commands from a pipe; the end of the input ends the session
  R = SHELL(F, DBG + " OK.PAS", "break 3\nrun\nprint I\nnext\nprint I\n");
  EXPECT_EQ(R.STATUS, 0);
  EXPECT_EQ(R.OUT,
            "(kestrin-dbg) Breakpoint 1 at 3: file OK.PAS, line 3.\n"
            "(kestrin-dbg) \nBreakpoint 1, K () at OK.PAS:3\n"
            "3\t  I := 1;\n"
            "(kestrin-dbg) I = 0\n"
            "(kestrin-dbg) 4\t  WRITELN(I)\n"
            "(kestrin-dbg) I = 1\n"
            "(kestrin-dbg) quit\n");
  // a runaway program stopped by the step limit, then looked at
  std::ofstream(F + "/LOOP.PAS") << "PROGRAM L; VAR I: INTEGER;\nBEGIN\n  WHILE TRUE DO I := I + 1\nEND.\n";
  R = SHELL(F, DBG + " --max-steps 1000 LOOP.PAS", "run\nprint I\ncontinue\n");
  EXPECT_NE(R.OUT.find("Program stopped after 1000 steps (--max-steps).\nL () at LOOP.PAS:3\n"), std::string::npos)
      << R.OUT;
  EXPECT_NE(R.OUT.find("I = "), std::string::npos) << R.OUT;
  EXPECT_NE(R.OUT.find("The program stopped with a runtime error; \"run\" starts it again."), std::string::npos);
  std::filesystem::remove_all(F);
}

// A session as a person has it: kestrin-dbg on a terminal of tmux, with
// line editing (the last command again from the history with the up arrow).
TEST(Terminal, AnInteractiveSession) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is missing";
  std::string NAME = "kestrin-dbg-test-" + std::to_string(getpid());
  std::string TMUX = "tmux -L " + NAME;
  std::string START = TMUX + " new-session -d -s " + NAME + " -x 100 -y 40 -c '" + SESSIONS + "' '" + DBG +
                      " NILP.PAS; sleep 30'";
  ASSERT_EQ(std::system(START.c_str()), 0);
  auto KEYS = [&](const std::string& K) { std::system((TMUX + " send-keys -t " + NAME + " " + K).c_str()); };
  auto SCREEN = [&] {
    std::string F = testing::TempDir() + "/" + NAME + ".screen";
    std::system((TMUX + " capture-pane -p -t " + NAME + " > '" + F + "'").c_str());
    std::string S = READ(F);
    std::remove(F.c_str());
    return S;
  };
  auto WAITFOR = [&](const std::string& TEXT) {
    for (int I = 0; I < 100; I++) {
      if (SCREEN().find(TEXT) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  EXPECT_TRUE(WAITFOR("(kestrin-dbg)")) << SCREEN();
  if (KESTRIN_DBG_LINEEDITING)
    KEYS("'bre' Tab 'DIV' Tab Enter");  // the command and the routine completed
  else
    KEYS("'break DIVIDE' Enter");
  EXPECT_TRUE(WAITFOR("(kestrin-dbg) break DIVIDE\nBreakpoint 1 at")) << SCREEN();
  KEYS("run Enter");
  EXPECT_TRUE(WAITFOR("Breakpoint 1, DIVIDE (A=10, B=2) at NILP.PAS:6")) << SCREEN();
  KEYS("'print A' Enter");
  EXPECT_TRUE(WAITFOR("A = 10")) << SCREEN();
  KEYS("c Enter");
  EXPECT_TRUE(WAITFOR("DIVIDE (A=10, B=1)")) << SCREEN();
  if (KESTRIN_DBG_LINEEDITING) {
    KEYS("Up Up Enter");  // "print A" again, from the history
    EXPECT_TRUE(WAITFOR("(kestrin-dbg) print A\nA = 10\n")) << SCREEN();
  }
  KEYS("quit Enter");
  std::system((TMUX + " kill-server 2>/dev/null").c_str());
}

// A program that does not end, stopped with Ctrl-C and looked at.
TEST(Terminal, AnInterruptStopsTheProgram) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is missing";
  std::string F = testing::TempDir() + "/kestrin-dbg-int-" + std::to_string(getpid());
  std::filesystem::create_directories(F);
  std::ofstream(F + "/LOOP.PAS") << "PROGRAM L; VAR I: INTEGER;\nBEGIN\n  WHILE TRUE DO I := 1 - I\nEND.\n";
  std::string NAME = "kestrin-dbg-int-" + std::to_string(getpid());
  std::string TMUX = "tmux -L " + NAME;
  ASSERT_EQ(std::system((TMUX + " new-session -d -s " + NAME + " -x 100 -y 40 -c '" + F + "' '" + DBG +
                         " LOOP.PAS; sleep 30'").c_str()),
            0);
  auto SCREEN = [&] {
    std::system((TMUX + " capture-pane -p -t " + NAME + " > '" + F + "/screen'").c_str());
    return READ(F + "/screen");
  };
  auto WAITFOR = [&](const std::string& TEXT) {
    for (int I = 0; I < 100; I++) {
      if (SCREEN().find(TEXT) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  EXPECT_TRUE(WAITFOR("(kestrin-dbg)")) << SCREEN();
  std::system((TMUX + " send-keys -t " + NAME + " run Enter").c_str());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::system((TMUX + " send-keys -t " + NAME + " C-c").c_str());
  EXPECT_TRUE(WAITFOR("^C\nProgram interrupted.\nL () at LOOP.PAS:3\n3")) << SCREEN();
  std::system((TMUX + " send-keys -t " + NAME + " 'print I' Enter").c_str());
  EXPECT_TRUE(WAITFOR("(kestrin-dbg) print I\nI = ")) << SCREEN();
  std::system((TMUX + " kill-server 2>/dev/null").c_str());
  std::filesystem::remove_all(F);
}

}  // namespace
