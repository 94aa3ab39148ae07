// A test fixture for whole runs of the tools: a fresh folder for each test,
// files written and read there, and commands run there through the shell.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace KTESTCLI {

struct TOOLRUN {
  std::string OUT, ERR;
  int STATUS = -1;  // the exit status; -1 when killed by a signal
};

class SHELLFOLDER : public ::testing::Test {
 protected:
  void SetUp() override {
    char T[] = "/tmp/kestrin-tools-XXXXXX";
    ASSERT_NE(mkdtemp(T), nullptr);
    DIR = T;
  }
  void TearDown() override { std::filesystem::remove_all(DIR); }
  void WRITE(const std::string& NAME, const std::string& TEXT) {
    std::ofstream(DIR + "/" + NAME, std::ios::binary) << TEXT;
  }
  std::string READ(const std::string& NAME) {
    std::ifstream IN(DIR + "/" + NAME, std::ios::binary);
    std::ostringstream S;
    S << IN.rdbuf();
    return S.str();
  }
  // COMMAND in the folder (it may change to another; it may be a pipeline),
  // with no input; its output and errors.
  TOOLRUN SH(const std::string& COMMAND) {
    std::string LINE = "cd '" + DIR + "' && { " + COMMAND + "\n} >'" + DIR + "/out.txt' 2>'" + DIR +
                       "/err.txt' </dev/null";
    int RC = std::system(LINE.c_str());
    TOOLRUN R;
    R.STATUS = WIFEXITED(RC) ? WEXITSTATUS(RC) : -1;
    R.OUT = READ("out.txt");
    R.ERR = READ("err.txt");
    return R;
  }
  std::string DIR;
};

}  // namespace KTESTCLI
