// Nothing an object file or the input holds can crash the interpreter:
// garbage code, random but well-formed instruction streams, compiled
// programs with bytes changed, and garbage input to a program that reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "RUNHELP.h"
#include "run/MACHINE.h"

using namespace RUNTEST;
namespace K = KESTRIN::RUN;

namespace {

struct LCG {
  uint32_t STATE;
  uint32_t NEXT() { return STATE = STATE * 1664525u + 1013904223u; }
  int BELOW(int N) { return int((NEXT() >> 8) % uint32_t(N)); }
};

// Loads TEXT and, when it loads, runs it for a bounded number of steps with
// each of the interpreter's loops, which must agree.
void SURVIVES(const std::string& TEXT, const std::string& INPUT, long long STEPS = 5000) {
  K::PROGRAM PROG;
  std::vector<std::string> PROBLEMS;
  if (!K::LOAD(TEXT, PROG, PROBLEMS)) {
    EXPECT_FALSE(PROBLEMS.empty());
    return;
  }
  EXPECT_LE(LOOPSAGREE(PROG, INPUT, STEPS, TEXT), STEPS);
  std::istringstream IN(INPUT);
  std::ostringstream OUT;
  K::OPTIONS OPT;
  OPT.MAXSTEPS = STEPS;
  K::RESULT R = K::EXECUTE(PROG, IN, OUT, OPT);
  if (R.END == K::OUTCOME::RUNTIMEERROR) {
    EXPECT_FALSE(R.MESSAGE.empty());
  }
}

std::string GARBAGEINPUT(LCG& G) {
  std::string S;
  for (int N = G.BELOW(40); N > 0; N--) S += char(G.BELOW(4) == 0 ? '\n' : G.BELOW(256));
  return S;
}

TEST(Fuzz, GarbageCode) {
  LCG G{11};
  for (int TRY = 0; TRY < 1500; TRY++) {
    std::vector<ROUTINEBYTES> ROUTINES;
    for (int R = G.BELOW(3); R >= 0; R--) {
      std::vector<int> CODE(G.BELOW(120));
      for (int& B : CODE) B = G.BELOW(256);
      ROUTINES.push_back({R, CODE});
    }
    SURVIVES(OBJECTTEXT(ROUTINES), GARBAGEINPUT(G));
  }
}

// Instruction streams that decode cleanly and whose jumps land on
// instructions, so that they get past the loader and run for a while.
std::vector<int> INSTRUCTIONS(LCG& G, int ROUTINES) {
  std::vector<std::vector<int>> LIST;
  std::vector<size_t> JUMPS;  // instructions whose last two bytes are a target
  LIST.push_back({181, 0, G.BELOW(40)});
  for (int N = 5 + G.BELOW(60); N > 0; N--) {
    int K = G.BELOW(20);
    int OP = K < 4 ? G.BELOW(144) : 144 + G.BELOW(50);
    std::vector<int> I{OP};
    if (OP == 148 || OP == 151 || OP == 187 || OP == 191) continue;
    if (OP >= 16 && OP < 32) I.push_back(G.BELOW(40));
    else if (OP >= 32 && OP < 48) I.insert(I.end(), {G.BELOW(2), G.BELOW(256)});
    else if (OP >= 64 && OP < 144) I.push_back(OP < 80 ? 1 + G.BELOW(2) : G.BELOW(40));
    if (OP >= 48 && OP < 80) {  // a call: its parameters, then CUP
      for (int P = G.BELOW(3); P > 0; P--) I.push_back(G.BELOW(16));
      I.insert(I.end(), {190, G.BELOW(ROUTINES + 1)});
    }
    switch (OP) {
      case 145: case 177: case 178:
        I.insert(I.end(), {0, 0});
        JUMPS.push_back(LIST.size());
        break;
      case 146: case 149: case 152: case 179: case 180: case 183:
        I.insert(I.end(), {0, G.BELOW(12)});
        break;
      case 160: case 176: I.insert(I.end(), {G.BELOW(256), G.BELOW(256)}); break;
      case 181: I.insert(I.end(), {0, G.BELOW(20)}); break;
      case 182: I = {0, 1}; break;  // no tables here
      case 186: for (int B = 0; B < 8; B++) I.push_back(G.BELOW(256)); break;
      case 188: I.push_back(3); for (int B = 0; B < 3; B++) I.push_back(65 + G.BELOW(26)); break;
      case 189: I.push_back(G.BELOW(14)); break;
      case 190: I = {48, 190, G.BELOW(ROUTINES + 1)}; break;
    }
    LIST.push_back(I);
  }
  LIST.push_back({161});
  std::vector<int> STARTS, CODE;
  for (const auto& I : LIST) {
    STARTS.push_back(int(CODE.size()));
    CODE.insert(CODE.end(), I.begin(), I.end());
  }
  // targets are filled in once the addresses are known (relative to 0;
  // the caller shifts them)
  for (size_t J : JUMPS) {
    int T = STARTS[G.BELOW(int(STARTS.size()))];
    size_t AT = STARTS[J] + LIST[J].size() - 2;
    CODE[AT] = T >> 8;
    CODE[AT + 1] = T & 255;
  }
  return CODE;
}

TEST(Fuzz, RandomWellFormedInstructions) {
  LCG G{7};
  int LOADED = 0;
  for (int TRY = 0; TRY < 1000; TRY++) {
    int N = 1 + G.BELOW(3);
    std::vector<ROUTINEBYTES> ROUTINES;
    int BASE = 0;
    for (int R = N; R >= 0; R--) {
      std::vector<int> CODE = INSTRUCTIONS(G, N);
      // shift the jump targets by where this routine starts
      K::PROGRAM P;
      std::vector<std::string> PR;
      K::LOAD(OBJECTTEXT({{0, CODE}}), P, PR);
      for (const K::OP& O : P.CODE)
        if ((O.OPCODE == 145 || O.OPCODE == 177 || O.OPCODE == 178) && !O.CUT) {
          int T = O.OPERAND + BASE;
          CODE[O.ADDRESS + 1] = T >> 8;
          CODE[O.ADDRESS + 2] = T & 255;
        }
      ROUTINES.push_back({R, CODE});
      BASE += int(CODE.size());
    }
    std::string TEXT = OBJECTTEXT(ROUTINES);
    K::PROGRAM PROG;
    std::vector<std::string> PROBLEMS;
    LOADED += K::LOAD(TEXT, PROG, PROBLEMS);
    SURVIVES(TEXT, GARBAGEINPUT(G));
  }
  EXPECT_GT(LOADED, 500) << "the generator should mostly make loadable code";
}

TEST(Fuzz, CompiledProgramsWithBytesChanged) {
  std::string F = TEMPFOLDER();
  for (const char* NAME : {"QUEENS", "LISTS", "STRINGS", "READNUM", "SETS"}) {
    std::string TEXT = COMPILE(F, NAME, READFILE(std::string(KESTRIN_PROGRAMS_DIR) + "/" + NAME + ".PAS"));
    ASSERT_FALSE(TEXT.empty()) << NAME;
    K::PROGRAM PROG;
    std::vector<std::string> PROBLEMS;
    ASSERT_TRUE(K::LOAD(TEXT, PROG, PROBLEMS)) << NAME;
    LCG G{uint32_t(TEXT.size())};
    for (int TRY = 0; TRY < 150; TRY++) {
      std::vector<int> IMAGE(PROG.OBJ.IMAGE.begin(), PROG.OBJ.IMAGE.end());
      for (int N = 1 + G.BELOW(4); N > 0; N--) IMAGE[G.BELOW(int(IMAGE.size()))] = G.BELOW(256);
      std::vector<ROUTINEBYTES> ROUTINES;
      for (const K::ROUTINEINFO& R : PROG.ROUTINES)
        ROUTINES.push_back({R.NUMBER, std::vector<int>(IMAGE.begin() + R.START, IMAGE.begin() + R.END)});
      SURVIVES(OBJECTTEXT(ROUTINES), "3 1 2 -4\nsome text\n", 50000);
    }
  }
  std::filesystem::remove_all(F);
}

TEST(Fuzz, GarbageInputToAReadingProgram) {
  std::string F = TEMPFOLDER();
  std::string TEXT = COMPILE(F, "READNUM", READFILE(std::string(KESTRIN_PROGRAMS_DIR) + "/READNUM.PAS"));
  std::filesystem::remove_all(F);
  ASSERT_FALSE(TEXT.empty());
  K::PROGRAM PROG;
  std::vector<std::string> PROBLEMS;
  ASSERT_TRUE(K::LOAD(TEXT, PROG, PROBLEMS));
  LCG G{3};
  for (int TRY = 0; TRY < 2000; TRY++) {
    std::string INPUT = std::to_string(G.BELOW(5)) + " " + GARBAGEINPUT(G);
    std::istringstream IN(INPUT);
    std::ostringstream OUT;
    K::RESULT R = K::EXECUTE(PROG, IN, OUT, {});
    EXPECT_NE(R.END, K::OUTCOME::STEPLIMIT);
    if (R.END == K::OUTCOME::RUNTIMEERROR) {
      EXPECT_TRUE(R.MESSAGE.starts_with("READ of")) << R.MESSAGE << " for input " << INPUT;
    }
  }
}

// The executable reads any bytes as a file and refuses what is no object.
TEST(Fuzz, ExecutableRefusesBinaryFiles) {
  std::string F = TEMPFOLDER();
  LCG G{5};
  for (int TRY = 0; TRY < 5; TRY++) {
    std::string BYTES;
    for (int N = G.BELOW(2000); N > 0; N--) BYTES += char(G.BELOW(256));
    WRITEFILE(F + "/X.obp", BYTES);
    RUN R = EXECUTE(F, KESTRIN_RUN_EXE, "X.obp");
    EXPECT_EQ(R.STATUS, 1) << R.ERR;
  }
  std::filesystem::remove_all(F);
}

}  // namespace
