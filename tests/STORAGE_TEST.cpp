// The storage of a finished routine's block is reused. Nothing a later
// part of the program reaches may live in it, and reusing it changes no
// byte of the outputs: each program here is compiled with the storage
// reused and with it kept to the end, and the two runs must agree. Under
// the address sanitizer released storage is poisoned, so a record used
// after its block was released is reported there as well.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/CORE.h"
#include "declarations/DECLARATIONS.h"
#include "harness/HARNESS.h"
#include "symbols/SYMBOLS.h"

using namespace KTEST;

namespace {

// Compiles SOURCE with every block's storage kept, then reused; the
// outputs must agree. The result is the second run's; PEAK, when given,
// receives the most bytes of records each run had at once.
RESULT BOTHWAYS(const std::string& SOURCE, size_t* KEPTPEAK = nullptr,
                size_t* REUSEDPEAK = nullptr) {
  KESTRIN::REUSEBLOCKS = false;
  RESULT KEPT = COMPILE(SOURCE);
  if (KEPTPEAK) *KEPTPEAK = KESTRIN::ARENAPEAK();
  KESTRIN::REUSEBLOCKS = true;
  RESULT REUSED = COMPILE(SOURCE);
  if (REUSEDPEAK) *REUSEDPEAK = KESTRIN::ARENAPEAK();
  EXPECT_EQ(REUSED.STATUS, KEPT.STATUS);
  EXPECT_EQ(REUSED.CONSOLE, KEPT.CONSOLE);
  EXPECT_EQ(REUSED.LISTING, KEPT.LISTING);
  EXPECT_EQ(REUSED.OBJECT, KEPT.OBJECT);
  return REUSED;
}

std::string NUM(int K) { return std::to_string(K); }

// N procedures nested in each other, each with a parameter, a record type
// holding an enumeration and a variable of it; the bodies use their own
// names, their child's, and call the child. From the fifteenth on the
// display is full and the names go into the fourteenth's scope.
std::string DEEP(int N) {
  std::string S = "VAR G: INTEGER;\n";
  for (int K = 0; K < N; K++)
    S += "PROCEDURE P" + NUM(K) + "(A" + NUM(K) + ": INTEGER);\nTYPE R" + NUM(K) +
         " = RECORD F: INTEGER; K: (K" + NUM(K) + "A, K" + NUM(K) + "B) END;\nVAR X" + NUM(K) +
         ": R" + NUM(K) + ";\n";
  for (int K = N - 1; K >= 0; K--) {
    S += "BEGIN X" + NUM(K) + ".F := A" + NUM(K) + "; X" + NUM(K) + ".K := K" + NUM(K) + "B";
    if (K + 1 < N) S += "; X" + NUM(K + 1) + ".F := 1; A" + NUM(K + 1) + " := 2; P" + NUM(K + 1) + "(3)";
    S += " END;\n";
  }
  return S + "BEGIN P0(1) END.\n";
}

TEST(Storage, ReusingABlockChangesNothing) {
  struct CASE {
    const char* WHAT;
    std::string SOURCE;
    const char* MARKS;  // nil: only the two runs must agree
  } CASES[] = {
      {"forward routines completed after other blocks were released",
       "VAR G: INTEGER;\n"
       "PROCEDURE Q(A: INTEGER; VAR B: CHAR); FORWARD;\n"
       "PROCEDURE S(A: CHAR); VAR B: INTEGER; BEGIN B := ORD(A) END;\n"
       "FUNCTION F(X: INTEGER): INTEGER; FORWARD;\n"
       "PROCEDURE S2(X: BOOLEAN); TYPE E = (A, B, C); VAR V: E; BEGIN V := A END;\n"
       "PROCEDURE Q; VAR C: INTEGER; BEGIN C := A; B := 'X'; Q(C, B); G := F(C) END;\n"
       "FUNCTION F; BEGIN F := X + 1; G := A END;\n"
       "BEGIN Q(1, G) END.\n",
       "7:37:104 8:14:142"},
      {"a forward scope searched from a parameter below its root",
       "VAR G: INTEGER;\n"
       "PROCEDURE Q(A, B; C: INTEGER; D: CHAR); FORWARD;\n"
       "PROCEDURE S(C: CHAR); VAR A: INTEGER; BEGIN A := ORD(C) END;\n"
       "PROCEDURE Q(E: INTEGER); VAR F: INTEGER; BEGIN C := 1; A := 2; D := 'Z'; F := C END;\n"
       "PROCEDURE R(A, B; C: INTEGER); FORWARD;\n"
       "PROCEDURE R; EXTERN = 5;\n"
       "PROCEDURE S3; VAR C: INTEGER; BEGIN C := 4 END;\n"
       "PROCEDURE R; VAR A: CHAR; BEGIN C := 1; A := 'A' END;\n"
       "PROCEDURE R; BEGIN END;\n"
       "BEGIN Q(1, 'A') END.\n",
       "2:18:7 2:18:5 4:13:119 4:57:104 5:18:7 5:18:5 6:20:161 9:12:160 9:12:101"},
      {"names of routines nested beyond the display", DEEP(17), nullptr},
      {"records declared outside used after inner blocks",
       "TYPE OUTER = RECORD A: INTEGER; B: RECORD C: CHAR; D: RECORD E: INTEGER END END END;\n"
       "VAR V: OUTER;\n"
       "PROCEDURE P1;\n"
       "TYPE R = RECORD F1: RECORD F2: (QA, QB) END END;\n"
       "VAR W: R; S: OUTER;\n"
       "  PROCEDURE P2; TYPE R = RECORD A: RECORD C: INTEGER END END; VAR W: R;\n"
       "  BEGIN W.A.C := 1; S.B.D.E := 2 END;\n"
       "BEGIN W.F1.F2 := QB; S.B.D.E := 1; V.A := 2; P2 END;\n"
       "BEGIN V.B.C := 'X'; V.B.D.E := 3; P1 END.\n",
       ""},
      {"pointers, strings, sets and case lists inside and outside blocks",
       "CONST S = 'HELLO WORLD'; K = 'AB';\n"
       "TYPE P = ^N; N = RECORD X: INTEGER; L: P END; Q = ^M;\n"
       "VAR H: P; W: ARRAY[1..11] OF CHAR;\n"
       "PROCEDURE A(VAR Z: P);\n"
       "  CONST S = 'INNER STRING'; T = 7;\n"
       "  TYPE P2 = ^N2; N2 = RECORD Y: CHAR; L: P2; U: P END; E = (E1, E2, E3);\n"
       "  VAR V: P2; C: SET OF E;\n"
       "  PROCEDURE B; FORWARD;\n"
       "  FUNCTION D(I: INTEGER): INTEGER; FORWARD;\n"
       "  PROCEDURE B; VAR Y: ARRAY[1..12] OF CHAR;\n"
       "  BEGIN Y := S; W := 'HELLO WORLD'; CASE D(1) OF 1: B; 2, 3: Z := NIL; ELSE END END;\n"
       "  FUNCTION D; BEGIN D := I; C := [E1, E3] END;\n"
       "  PROCEDURE X; FORWARD;\n"
       "BEGIN NEW(V); V^.U := Z; Z^.L := V^.U; B; W := S END;\n"
       "PROCEDURE A2; TYPE M = RECORD G: CHAR END; VAR R: Q; BEGIN END;\n"
       "BEGIN W := S; A(H); IF W = 'HELLO WORLD' THEN A(H^.L); W := K END.\n",
       "3:4:117 14:53:129 16:66:129"},
      {"a block compiled again after recovery",
       "VAR G: INTEGER;\n"
       "PROCEDURE P(A: INTEGER);\n"
       "VAR B: INTEGER;\n"
       "BEGIN B := A END; 'STRAY' 12 BEGIN G := B END;\n"
       "PROCEDURE P2; VAR C: CHAR; BEGIN C := 'A' END; CONST Z = 'XYZ'; BEGIN END;\n"
       "FUNCTION F(A: INTEGER): INTEGER; BEGIN F := A; G := B END;\n"
       "BEGIN G := 1; P(F(G)) END.\n",
       "4:26:6 4:42:104 4:47:6"},
  };
  for (const CASE& C : CASES) {
    RESULT RES = BOTHWAYS(C.SOURCE);
    if (C.MARKS) {
      EXPECT_EQ(MARKS(RES), C.MARKS) << C.WHAT;
    }
  }
}

// Long type comparisons are remembered by the types' addresses; released
// storage holds other types later, so the results that involve a released
// type go with it, and only those.
TEST(Storage, TypeComparisonsForgetReleasedTypes) {
  using namespace KESTRIN;
  RELEASEALL();
  INITCOMPTYPES();
  auto CHAIN = [](STP LAST, int N) {
    for (int K = 0; K < N; K++) {
      STP P = NEWSTRUCTURE(POINTER, PTRSIZE);
      P->STYPE = LAST;
      LAST = P;
    }
    return LAST;
  };
  STP INT = NEWSTRUCTURE(SCALAR, INTSIZE), CHR = NEWSTRUCTURE(SCALAR, CHARSIZE);
  STP OUTER1 = CHAIN(INT, 40), OUTER2 = CHAIN(INT, 40);

  const ARENAMARK MARK = ARENATOP();
  const size_t PAIRS = COMPTYPESMARK();
  STP A = CHAIN(INT, 40), B = CHAIN(INT, 40);
  EXPECT_TRUE(COMPTYPES(A, B));
  EXPECT_TRUE(COMPTYPES(OUTER1, OUTER2));
  FORGETTYPESOF(PAIRS, MARK);
  ARENARELEASE(MARK);

  STP C = CHAIN(INT, 40), D = CHAIN(CHR, 40);
  ASSERT_EQ(C, A) << "the same storage again";
  ASSERT_EQ(D, B);
  EXPECT_FALSE(COMPTYPES(C, D));
  // The older pair is still remembered: its walk stops where the
  // remembered part begins.
  const uint64_t BEFORE = COMPTYPESSTEPS;
  EXPECT_TRUE(COMPTYPES(OUTER1, OUTER2));
  EXPECT_LT(COMPTYPESSTEPS - BEFORE, 20u);
  RELEASEALL();
  INITCOMPTYPES();
}

// Every shape of the benchmark's generated program: the whole language,
// routines nested ten deep, FORWARD and EXTERN routines.
TEST(Storage, GeneratedProgramsAreCompiledAlike) {
  const std::string SCRIPT = std::string(KESTRIN_SOURCE_DIR) + "/bench/genprog.py";
  for (const char* SHAPE : {"", " --dense", " --fixups"}) {
    std::string COMMAND = "python3 " + SCRIPT + " 3000" + SHAPE + " 2>/dev/null";
    FILE* P = popen(COMMAND.c_str(), "r");
    std::string SOURCE;
    char BUF[65536];
    for (size_t N; P && (N = std::fread(BUF, 1, sizeof BUF, P)) > 0;) SOURCE.append(BUF, N);
    if (!P || pclose(P) != 0 || SOURCE.empty()) GTEST_SKIP() << "python3 is needed to run " << SCRIPT;
    BOTHWAYS(SOURCE);
  }
}

// N routines, each with parameters, constants, strings, types, variables,
// a nested function and CASE statements.
std::string ROUTINES(int N) {
  std::string S = "VAR G: INTEGER;\n";
  for (int K = 0; K < N; K++) {
    S += "PROCEDURE P" + NUM(K) + "(A: INTEGER; VAR B: INTEGER);\n"
         "CONST S = 'A STRING OF SOME LENGTH'; L = 10;\n"
         "TYPE R = RECORD X: INTEGER; Y: ARRAY[1..L] OF CHAR END; E = (E1, E2, E3); PR = ^R;\n"
         "VAR V: R; W: E; P: PR; C: SET OF E;\n"
         "  FUNCTION INNER(Z: INTEGER): INTEGER; VAR Q: INTEGER;\n"
         "  BEGIN Q := Z; INNER := Q END;\n"
         "BEGIN\n";
    for (int I = 0; I < 4; I++)
      S += "  CASE A OF 1: B := 1; 2, 3: B := 2; 4, 5, 6: B := INNER(A) END;\n"
           "  V.Y := 'ABCDEFGHIJ'; IF W = E2 THEN C := [E1, E3];\n";
    S += "END;\n";
  }
  return S + "BEGIN P0(1, G) END.\n";
}

// Peak storage grows by what each routine's entry keeps (the entry, its
// parameters, its name in the enclosing scope), not by its block.
TEST(Storage, PeakStorageDependsOnNestingNotOnLength) {
  size_t KEPT1, REUSED1, KEPT4, REUSED4;
  BOTHWAYS(ROUTINES(50), &KEPT1, &REUSED1);
  BOTHWAYS(ROUTINES(200), &KEPT4, &REUSED4);
  const double PERROUTINEKEPT = double(KEPT4 - KEPT1) / 150;
  const double PERROUTINEREUSED = double(REUSED4 - REUSED1) / 150;
  EXPECT_GT(PERROUTINEKEPT, 4000) << "the block storage the test means to release";
  EXPECT_LT(PERROUTINEREUSED, 600) << "kept " << PERROUTINEKEPT << " bytes a routine";
}

}  // namespace
