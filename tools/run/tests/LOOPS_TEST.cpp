// The three loops that can run a program agree: the fast loop with label
// dispatch, the same handlers dispatched through a switch, and the
// reference loop that checks every instruction. Same output, same end,
// same message, address, routine and step count, also at a step limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "RUNHELP.h"
#include "run/MACHINE.h"

using namespace RUNTEST;
namespace K = KESTRIN::RUN;

namespace {

K::PROGRAM COMPILED(const std::string& FOLDER, const std::string& NAME, const std::string& SOURCE) {
  std::string TEXT = COMPILE(FOLDER, NAME, SOURCE);
  EXPECT_FALSE(TEXT.empty()) << NAME;
  K::PROGRAM PROG;
  std::vector<std::string> PROBLEMS;
  EXPECT_TRUE(K::LOAD(TEXT, PROG, PROBLEMS)) << NAME;
  return PROG;
}

TEST(Loops, AgreeOnEveryTestProgramAndAtStepLimits) {
  std::string F = TEMPFOLDER();
  int SEEN = 0;
  for (const auto& E : std::filesystem::directory_iterator(KESTRIN_PROGRAMS_DIR)) {
    if (E.path().extension() != ".PAS") continue;
    std::string NAME = E.path().stem().string(), INPUT;
    std::filesystem::path IN = E.path();
    IN.replace_extension(".in");
    if (std::filesystem::exists(IN)) INPUT = READFILE(IN.string());
    K::PROGRAM PROG = COMPILED(F, NAME, READFILE(E.path().string()));
    long long STEPS = LOOPSAGREE(PROG, INPUT, -1, NAME);
    EXPECT_GT(STEPS, 0) << NAME;
    for (long long MAX : {0LL, 1LL, STEPS / 3, STEPS - 1, STEPS}) LOOPSAGREE(PROG, INPUT, MAX, NAME);
    SEEN++;
  }
  EXPECT_GT(SEEN, 10);
  std::filesystem::remove_all(F);
}

TEST(Loops, AgreeOnRuntimeErrors) {
  const char* const SOURCES[] = {
      "VAR I: INTEGER; BEGIN I := 0; WRITELN('A'); WRITELN(1 DIV I) END.",
      "VAR I: INTEGER; BEGIN I := 0; WRITE(7 MOD I:3) END.",
      "TYPE P = ^INTEGER; VAR X: P; I: INTEGER; BEGIN X := NIL; I := X^ END.",
      "TYPE R = RECORD A, B: INTEGER END; P = ^R; VAR X: P; BEGIN X := NIL; X^.A := 1 END.",
      "VAR I: INTEGER; BEGIN I := 5; CASE I OF 1: WRITE(1:1); 7: WRITE(7:1) END END.",
      "VAR I: INTEGER; S: SET OF 0..58; BEGIN I := 59; S := [I] END.",
      "PROCEDURE DEEP(N: INTEGER); BEGIN DEEP(N + 1) END; BEGIN DEEP(0) END.",
      "VAR A: ARRAY[1..3] OF INTEGER; I: INTEGER; BEGIN FOR I := 1 TO 3 DO A[I] := I * I;\n"
      "WRITE(A[3]:1) END.",
  };
  std::string F = TEMPFOLDER();
  for (const char* S : SOURCES) {
    K::PROGRAM PROG = COMPILED(F, "T", std::string("PROGRAM T;\n") + S);
    LOOPSAGREE(PROG, "", -1, S);
  }
  std::filesystem::remove_all(F);
}

}  // namespace
