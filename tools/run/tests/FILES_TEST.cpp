// What kestrin-run and kestrin-dump do with files that are not object
// files, with object files far larger than their memory, and with output
// that cannot be written. Both read through the one object reader.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "RUNHELP.h"

using namespace RUNTEST;

namespace {

struct TOOL {
  const char* NAME;
  const char* EXE;
};
const TOOL TOOLS[] = {{"kestrin-run", KESTRIN_RUN_EXE}, {"kestrin-dump", KESTRIN_DUMP_EXE}};

// Runs the shell command CMD in FOLDER; standard error is returned in ERR.
RUN SHELL(const std::string& FOLDER, const std::string& CMD) {
  int RAW = std::system(("cd '" + FOLDER + "' && { " + CMD + "; } 2>stderr").c_str());
  RUN R;
  R.STATUS = WIFEXITED(RAW) ? WEXITSTATUS(RAW) : 128 + WTERMSIG(RAW);
  R.ERR = READFILE(FOLDER + "/stderr");
  return R;
}

TEST(Files, WhatIsNoObjectFileIsRefusedAtOnceWithItsReason) {
  std::string F = TEMPFOLDER();
  std::filesystem::create_directory(F + "/FOLDER.obp");
  std::filesystem::create_symlink("/dev/zero", F + "/ZERO.obp");  // a device without end
  WRITEFILE(F + "/TEXT.obp", "program text\nthat is no object file\n");
  struct CASE {
    const char* FILE;
    const char* SAYS;  // the first line of standard error
  };
  const CASE CASES[] = {
      {"ZERO.obp", "ZERO.obp:1: a line of more than 1000 characters: this is not an object file"},
      {"FOLDER.obp", ": FOLDER.obp: is a folder, not an object file"},
      {"TEXT.obp", "TEXT.obp:1: unknown record tag \"pr\": this is not an object file"},
  };
  for (const TOOL& T : TOOLS)
    for (const CASE& C : CASES) {
      RUN R = SHELL(F, std::string("timeout 10 '") + T.EXE + "' " + C.FILE + " >stdout");
      EXPECT_EQ(R.STATUS, 1) << T.NAME << " " << C.FILE;
      EXPECT_NE(R.ERR.substr(0, R.ERR.find('\n')).find(C.SAYS), std::string::npos)
          << T.NAME << " " << C.FILE << ": " << R.ERR;
      EXPECT_EQ(READFILE(F + "/stdout"), "") << T.NAME << " " << C.FILE;
    }
  std::filesystem::remove_all(F);
}

// A valid object of 17 MB: a main program ENT 0, RET and over a million
// fix-ups that write its ENT operand again. Under a limit of 16 MB of address
// space, which the whole text alone would not fit in, both tools read it.
class LargeObject : public testing::TestWithParam<TOOL> {};

TEST_P(LargeObject, IsReadUnderAMemoryLimitSmallerThanTheFile) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit";
#else
  if (std::system("prlimit --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "prlimit is missing";
  std::string F = TEMPFOLDER();
  {
    std::ofstream OUT(F + "/BIG.obp", std::ios::binary);
    std::string SMALL = OBJECTTEXT({{0, {181, 0, 0, 161}}});
    OUT << SMALL.substr(0, SMALL.size() - 3);  // all but "P9"
    const std::string FIXUP = "P200010000FE\n";
    std::string BLOCK;
    for (int K = 0; K < 10000; K++) BLOCK += FIXUP;
    for (int K = 0; K < 131; K++) OUT << BLOCK;
    OUT << "P9\n";
  }
  ASSERT_GT(std::filesystem::file_size(F + "/BIG.obp"), 16u << 20);  // the limit
  const TOOL& T = GetParam();
  std::string ARGS = std::string(T.NAME) == "kestrin-dump" ? "--summary " : "";
  RUN R = SHELL(F, std::string("prlimit --as=16777216 '") + T.EXE + "' " + ARGS +
                       "BIG.obp >stdout");
  EXPECT_EQ(R.STATUS, 0) << R.ERR;
  if (!ARGS.empty()) {
    EXPECT_NE(READFILE(F + "/stdout").find("Total: 1 routine, 4 code bytes"), std::string::npos);
  }
  std::filesystem::remove_all(F);
#endif
}

INSTANTIATE_TEST_SUITE_P(Files, LargeObject, testing::ValuesIn(TOOLS),
                         [](const testing::TestParamInfo<TOOL>& I) {
                           return std::string(I.param.NAME) == "kestrin-run" ? "Run" : "Dump";
                         });

TEST(Files, OutputThatCannotBeWrittenIsAFailure) {
  std::string F = TEMPFOLDER();
  ASSERT_FALSE(COMPILE(F, "SHORT", "PROGRAM SHORT; BEGIN WRITELN('DONE') END.").empty());
  ASSERT_FALSE(COMPILE(F, "LONG", "PROGRAM LONG; VAR I: INTEGER;\n"
                                  "BEGIN FOR I := 1 TO 30000 DO WRITELN(I) END.").empty());
  ASSERT_FALSE(COMPILE(F, "FAULT", "PROGRAM FAULT; VAR I: INTEGER; BEGIN I := 0; I := 1 DIV I END.")
                   .empty());
  struct CASE {
    std::string CMD;
    const char* SAYS;  // on standard error; "" for nothing to check
  };
  const std::string RUNEXE = std::string("'") + KESTRIN_RUN_EXE + "' ";
  const std::string DUMPEXE = std::string("'") + KESTRIN_DUMP_EXE + "' ";
  const CASE CASES[] = {
      {RUNEXE + "SHORT.obp >/dev/full", "kestrin-run: standard output cannot be written\n"},
      {RUNEXE + "LONG.obp >/dev/full", "kestrin-run: standard output cannot be written\n"},
      {RUNEXE + "--trace SHORT.obp >/dev/null 2>/dev/full", ""},
      {RUNEXE + "FAULT.obp 2>/dev/full", ""},  // the runtime error's message is lost
      {DUMPEXE + "LONG.obp >/dev/full", "kestrin-dump: standard output cannot be written\n"},
      {DUMPEXE + "--records LONG.obp >/dev/full",
       "kestrin-dump: standard output cannot be written\n"},
  };
  for (const CASE& C : CASES) {
    RUN R = SHELL(F, "timeout 10 " + C.CMD);
    EXPECT_EQ(R.STATUS, 1) << C.CMD << "\n" << R.ERR;
    if (*C.SAYS) {
      EXPECT_EQ(R.ERR, C.SAYS) << C.CMD;
    }
  }
  std::filesystem::remove_all(F);
}

}  // namespace
