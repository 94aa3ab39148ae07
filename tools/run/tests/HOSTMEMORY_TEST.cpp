// Object files made to abuse the machine: whatever the records say, a run
// stops with a runtime error (or the loader refuses the file) and no access
// leaves the machine's own memory. Under the sanitizers every case here is
// also checked for reads and writes outside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "RUNHELP.h"
#include "run/MACHINE.h"

using namespace RUNTEST;
namespace K = KESTRIN::RUN;

namespace {

// Three records: ENT, seven pushes, a second ENT that once reset the stack
// top above them, three FJP that popped past the end of memory and a FOR
// that wrote there.
const char* const MIDROUTINEENT =
    "P400POC     7D\nP11BB5000000000000000000B50000B10010B10013B10016910019A1E3\nP9\n";

K::RESULT RUNOBJECT(const std::string& TEXT) {
  K::PROGRAM PROG;
  std::vector<std::string> PROBLEMS;
  EXPECT_TRUE(K::LOAD(TEXT, PROG, PROBLEMS)) << (PROBLEMS.empty() ? "" : PROBLEMS[0]);
  std::istringstream IN;
  std::ostringstream OUT;
  K::OPTIONS OPT;
  OPT.MAXSTEPS = 200000;
  return K::EXECUTE(PROG, IN, OUT, OPT);
}

TEST(HostMemory, EntInTheMiddleOfARoutineIsARuntimeError) {
  K::RESULT R = RUNOBJECT(MIDROUTINEENT);
  EXPECT_EQ(R.END, K::OUTCOME::RUNTIMEERROR);
  EXPECT_EQ(R.ADDRESS, 10);
  EXPECT_EQ(R.MESSAGE, "ENT that is not the first instruction the routine executes");

  std::string F = TEMPFOLDER();
  WRITEFILE(F + "/POC.obp", MIDROUTINEENT);
  RUN X = EXECUTE(F, KESTRIN_RUN_EXE, "POC.obp");
  EXPECT_EQ(X.STATUS, 1);
  EXPECT_EQ(X.ERR,
            "kestrin-run: runtime error at 10 in POC: ENT that is not the first instruction "
            "the routine executes\n");
  std::filesystem::remove_all(F);
}

struct ABUSE {
  const char* WHAT;
  std::vector<ROUTINEBYTES> ROUTINES;  // the main program last
  const char* MESSAGE;                 // how the runtime error begins
};

const char* const ENTAGAIN = "ENT that is not the first instruction";
const char* const OVERFLOW = "stack overflow: the stack has met the heap";

const ABUSE ABUSES[] = {
    // ENT anywhere but first
    {"EntAfterAPush", {{0, {181, 0, 0, 1, 181, 0, 0, 161}}}, ENTAGAIN},
    {"EntTwice", {{0, {181, 0, 0, 181, 0, 0, 161}}}, ENTAGAIN},
    {"JumpBackToTheOwnEnt", {{0, {181, 0, 0, 1, 178, 0, 0}}}, ENTAGAIN},
    {"JumpIntoAnotherRoutinesEnt", {{1, {181, 0, 0, 161}}, {0, {181, 0, 0, 178, 0, 0}}},
     ENTAGAIN},
    {"EntAfterAReturn",
     {{1, {181, 0, 0, 161}}, {0, {181, 0, 0, 48, 190, 1, 181, 0, 0, 161}}}, ENTAGAIN},
    {"EntLargerThanMemoryInACallee",
     {{1, {181, 255, 255, 161}}, {0, {181, 0, 0, 48, 190, 1, 161}}}, OVERFLOW},
    // popping what is not there
    {"PopOnAnEmptyStack", {{0, {181, 0, 0, 162, 161}}}, "stack underflow"},
    {"PopBelowAnOpenCall", {{0, {181, 0, 0, 1, 48, 172, 161}}}, "stack underflow"},
    {"CalleePopsItsCallersCells",
     {{1, {181, 0, 0, 162, 161}}, {0, {181, 0, 0, 1, 2, 48, 190, 1, 161}}}, "stack underflow"},
    {"CalleePopsItsParameters",
     {{1, {181, 0, 0, 172, 161}}, {0, {181, 0, 0, 48, 1, 190, 1, 161}}}, "stack underflow"},
    {"MainWithoutEntPopsTheMark", {{0, {162, 161}}}, "stack underflow"},
    // pushing without end
    {"EndlessPushes", {{0, {181, 0, 0, 1, 178, 0, 3}}}, OVERFLOW},
    {"EndlessSets", {{0, {181, 0, 0, 193, 178, 0, 3}}}, OVERFLOW},
    {"EndlessOpenCalls", {{0, {181, 0, 0, 48, 178, 0, 3}}}, OVERFLOW},
    {"EndlessRecursionWithLargeFrames",
     {{1, {181, 15, 0, 48, 190, 1, 161}}, {0, {181, 0, 0, 48, 190, 1, 161}}}, OVERFLOW},
    // frames and blocks past the end of memory
    {"LoadAtTheMainFramesBase", {{0, {181, 0, 0, 96, 0, 161}}},
     "read of 2 bytes at 65536 outside the memory"},
    {"StoreAtTheMainFramesBase", {{0, {181, 0, 0, 1, 128, 0, 161}}},
     "store of 2 bytes at 65536 outside the memory"},
    {"ByteStoreAtTheMainFramesBase", {{0, {181, 0, 0, 1, 112, 0, 161}}},
     "store of 1 bytes at 65536 outside the memory"},
    {"OffsetBeyondTheFrame", {{0, {181, 0, 0, 32, 255, 255, 155, 161}}},
     "load from address 1, below the heap"},
    {"CallersFrameMissing", {{1, {181, 0, 0, 98, 8, 161}}, {0, {181, 0, 0, 48, 190, 1, 161}}},
     "no frame 2 levels out"},
    {"MoveOverTheEnd", {{0, {181, 0, 0, 16, 8, 16, 6, 183, 255, 255, 161}}},
     "read of 65535 bytes at 65530 outside the memory"},
    {"CompareOverTheEnd", {{0, {181, 0, 0, 16, 2, 16, 2, 152, 255, 255, 161}}},
     "read of 65535 bytes at 65534 outside the memory"},
    {"SetLoadAtTheTop", {{0, {181, 0, 0, 160, 255, 250, 156, 161}}},
     "read of 8 bytes at 65530 outside the memory"},
    {"SetStoreAtTheTop", {{0, {181, 0, 0, 160, 255, 250, 193, 159, 161}}},
     "store of 8 bytes at 65530 outside the memory"},
    {"WriteOfAStringOverTheEnd", {{0, {181, 0, 0, 16, 6, 1, 160, 127, 255, 189, 2, 161}}},
     "read of 32767 bytes at 65530 outside the memory"},
    {"NewOfAllMemory", {{0, {181, 0, 0, 16, 8, 176, 0, 1, 189, 7, 161}}},
     "NEW: the heap has met the stack"},
    // FOR on what is not its four cells
    {"ForWithThreeCells", {{0, {181, 0, 0, 1, 2, 3, 145, 0, 6, 161}}},
     "FOR without its four values on the stack"},
    {"ForOnTheCallersCells",
     {{1, {181, 0, 0, 145, 0, 3, 161}}, {0, {181, 0, 0, 16, 8, 1, 2, 1, 48, 190, 1, 161}}},
     "FOR without its four values on the stack"},
    {"ForOnASet", {{0, {181, 0, 0, 16, 8, 1, 193, 1, 145, 0, 8, 161}}},
     "FOR without its four values on the stack"},
    {"ForVariableAtTheLastByte", {{0, {181, 0, 0, 160, 255, 255, 1, 2, 1, 145, 0, 9, 161}}},
     "store of 2 bytes at 65535 outside the memory"},
    {"ForVariableInTheCode", {{0, {181, 0, 0, 1, 1, 2, 0, 145, 0, 7, 161}}},
     "store to address 1, below the heap"},
    // control leaving the code
    {"RunningOffTheEnd", {{0, {181, 0, 0, 1}}}, "control ran past the end of the code"},
    {"ReturnBehindTheLastByte", {{1, {181, 0, 0, 161}}, {0, {181, 0, 0, 48, 190, 1}}},
     "control ran past the end of the code"},
};

class Abuse : public testing::TestWithParam<ABUSE> {};

TEST_P(Abuse, StopsWithARuntimeError) {
  const ABUSE& C = GetParam();
  K::RESULT R = RUNOBJECT(OBJECTTEXT(C.ROUTINES));
  EXPECT_EQ(R.END, K::OUTCOME::RUNTIMEERROR) << R.MESSAGE;
  EXPECT_TRUE(R.MESSAGE.starts_with(C.MESSAGE)) << R.MESSAGE;
}

INSTANTIATE_TEST_SUITE_P(HostMemory, Abuse, testing::ValuesIn(ABUSES),
                         [](const testing::TestParamInfo<ABUSE>& I) { return I.param.WHAT; });

// Jumps out of the code never run: the loader refuses them.
TEST(HostMemory, JumpsOutsideTheCodeAreRefusedByTheLoader) {
  const std::vector<int> CODES[] = {
      {181, 0, 0, 178, 255, 255, 161},                       // UJP 65535
      {181, 0, 0, 1, 177, 0, 200, 161},                      // FJP past the end
      {181, 0, 0, 16, 8, 1, 2, 1, 145, 128, 0, 161},         // FOR body at 32768
      {181, 0, 0, 1, 182, 0, 1, 0, 1, 255, 0, 0, 0, 161},    // XJP else entry
      {181, 0, 0, 1, 182, 0, 1, 0, 1, 0, 0, 240, 0, 161},    // XJP table entry
  };
  for (const std::vector<int>& CODE : CODES) {
    K::PROGRAM PROG;
    std::vector<std::string> PROBLEMS;
    EXPECT_FALSE(K::LOAD(OBJECTTEXT({{0, CODE}}), PROG, PROBLEMS));
    ASSERT_EQ(PROBLEMS.size(), 1u);
    EXPECT_NE(PROBLEMS[0].find("which is not the start of an instruction"), std::string::npos)
        << PROBLEMS[0];
  }
}

}  // namespace
