// The step-wise interface a debugger uses: runs that stop at an address,
// after a number of steps or where a hook says so, and what can be read
// of the machine between them.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "RUNHELP.h"
#include "codegen/INSTRUCTIONS.h"
#include "run/MACHINE.h"

using namespace RUNTEST;
namespace K = KESTRIN::RUN;
namespace OPC = KESTRIN::OPC;

namespace {

const char* const SOURCE =
    "PROGRAM S;\nVAR G: INTEGER;\n"
    "PROCEDURE P(N: INTEGER);\n  PROCEDURE Q; BEGIN G := G + N END;\nBEGIN Q END;\n"
    "BEGIN G := 0; P(1); P(2); WRITE(G:1) END.\n";

struct LOADED {
  K::PROGRAM PROG;
  LOADED() {
    std::string F = TEMPFOLDER();
    std::string TEXT = COMPILE(F, "S", SOURCE);
    std::filesystem::remove_all(F);
    std::vector<std::string> PROBLEMS;
    EXPECT_TRUE(K::LOAD(TEXT, PROG, PROBLEMS));
  }
};

TEST(Steps, StopsAtAnAddressAndShowsTheChainOfFrames) {
  LOADED L;
  const K::PROGRAM& PROG = L.PROG;
  std::istringstream IN;
  std::ostringstream OUT;
  K::MACHINEHANDLE M = K::START(PROG, IN, OUT);
  const int Q = PROG.ENTRY.at(2);
  K::STOPWHEN AT;
  AT.ADDRESS = Q;
  for (int N : {1, 2}) {
    K::RESULT R = K::RUN(*M, AT);
    ASSERT_EQ(R.END, K::OUTCOME::STOPPED) << R.MESSAGE;
    EXPECT_EQ(K::REGISTERSOF(*M).PC, Q);
    std::vector<K::FRAMEINFO> CHAIN = K::FRAMESOF(*M);
    ASSERT_EQ(CHAIN.size(), 3u);
    EXPECT_EQ(CHAIN[0].NUMBER, 2);
    EXPECT_EQ(CHAIN[0].ADDRESS, Q);
    EXPECT_EQ(CHAIN[0].STATIC, 1);  // Q is declared in P
    EXPECT_EQ(CHAIN[1].NUMBER, 1);
    EXPECT_EQ(CHAIN[1].STATIC, 2);
    EXPECT_EQ(CHAIN[2].NUMBER, 0);
    EXPECT_EQ(CHAIN[2].FP, K::MEMSIZE);
    EXPECT_EQ(CHAIN[2].STATIC, -1);
    EXPECT_EQ(PROG.ROUTINES[CHAIN[2].ROUTINE].NAME, "S");
    EXPECT_EQ(K::REGISTERSOF(*M).FP, CHAIN[0].FP);
    // each caller stands at its call, and P's parameter N is in its frame
    for (int K = 1; K < 3; K++) {
      int OPCODE = PROG.CODE[PROG.AT[CHAIN[K].ADDRESS]].OPCODE;
      EXPECT_TRUE(OPCODE == OPC::CUP || OPCODE == OPC::CUPS) << OPCODE;
      EXPECT_EQ(K::ROUTINEAT(PROG, CHAIN[K].ADDRESS), CHAIN[K].ROUTINE);
    }
    const uint8_t* MEM = K::MEMORYOF(*M);
    EXPECT_EQ(MEM[CHAIN[1].FP - 8] | MEM[CHAIN[1].FP - 7] << 8, N);
  }
  // one step more, then the rest
  long long BEFORE = K::REGISTERSOF(*M).STEPS;
  K::STOPWHEN ONE;
  ONE.STEPS = 1;
  EXPECT_EQ(K::RUN(*M, ONE).END, K::OUTCOME::STOPPED);
  EXPECT_EQ(K::REGISTERSOF(*M).STEPS, BEFORE + 1);
  EXPECT_EQ(K::REGISTERSOF(*M).PC, Q + 3);  // past ENT
  K::RESULT R = K::RUN(*M);
  EXPECT_EQ(R.END, K::OUTCOME::FINISHED);
  EXPECT_EQ(OUT.str(), "3");

  std::istringstream IN2;
  std::ostringstream OUT2;
  K::RESULT WHOLE = K::EXECUTE(PROG, IN2, OUT2);
  EXPECT_EQ(WHOLE.STEPS, R.STEPS);
  EXPECT_EQ(K::RUN(*M).END, K::OUTCOME::FINISHED);  // an ended run stays ended
}

TEST(Steps, AHookStopsBeforeTheInstructionItIsAskedAbout) {
  LOADED L;
  std::istringstream IN;
  std::ostringstream OUT;
  K::MACHINEHANDLE M = K::START(L.PROG, IN, OUT);
  int ASKED = 0;
  K::STOPWHEN W;
  W.BEFORE = [&](const K::MACHINE& MM, int ADDRESS) {
    ASKED++;
    EXPECT_EQ(K::REGISTERSOF(MM).PC, ADDRESS);
    return L.PROG.CODE[L.PROG.AT[ADDRESS]].OPCODE == OPC::CSP;
  };
  K::RESULT R = K::RUN(*M, W);
  ASSERT_EQ(R.END, K::OUTCOME::STOPPED);
  EXPECT_EQ(ASKED, R.STEPS);  // every instruction but the first
  EXPECT_EQ(OUT.str(), "");
  // resumed, the hook is not asked about the instruction it stopped at
  R = K::RUN(*M, W);
  EXPECT_EQ(R.END, K::OUTCOME::FINISHED);
  EXPECT_EQ(OUT.str(), "3");
}

}  // namespace
