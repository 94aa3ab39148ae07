// Routine declarations: the frame layout of parameters and copy areas, the
// copy code at entry, routine numbers and headers, FORWARD and EXTERN, the
// nesting limits, and the errors of headings and parameter lists.
#include <gtest/gtest.h>

#include "harness/HARNESS.h"

using namespace KTEST;

namespace {

const std::string TYPES =
    "TYPE DIGITS = SET OF 0..9; REC = RECORD A, B, C, D, E: INTEGER END;\n"
    "  SMALL = RECORD X, Y: INTEGER END; A3 = ARRAY [1..3] OF CHAR;\n"
    "  BIG = ARRAY [1..300] OF CHAR;\n";

// A program of the types above, the declarations DECLS and an empty body.
std::string WITHTYPES(const std::string& DECLS) { return TYPES + DECLS + "\nBEGIN END.\n"; }

// The parameters' offsets show in the stores to them and in the copy code.
TEST(Routines, LaysOutParametersAndCopyAreas) {
  RESULT RES = COMPILE(TYPES +
                       "VAR CH: CHAR; RV: REC;\n"
                       // A 8, B 10, C 12, S 20, R's slot 22 and copy area 32, L 34.
                       "PROCEDURE P(A, B: INTEGER; VAR C: CHAR; S: DIGITS; R: REC);\n"
                       "VAR L: INTEGER;\n"
                       "BEGIN A := 1; B := 2; C := 'X'; S := []; L := 3; R.A := 4 END;\n"
                       // Slots 8 and 10; copy areas R2 14, R1 24.
                       "PROCEDURE T(R1: REC; R2: SMALL); BEGIN R1.E := 5; R2.Y := 6 END;\n"
                       // A CHAR value parameter takes a 2-byte slot.
                       "PROCEDURE Q(C: CHAR; I: INTEGER); BEGIN C := 'A'; I := 1 END;\n"
                       "BEGIN P(1, 2, CH, [], RV) END.\n");
  EXPECT_EQ(RES.LISTING, "No errors in T.PAS\n");
  EXPECT_EQ(SHOW(RES.CODE(1)),
            "181 0 28 16 32 96 22 183 0 10"
            " 1 128 8 2 128 10 96 12 160 0 88 157 16 20 193 159 3 128 34 16 32 180 0 8 4 158 161");
  EXPECT_EQ(SHOW(RES.CODE(2)),
            "181 0 18 16 24 96 8 183 0 10 16 14 96 10 183 0 4 16 24 5 158 16 14 6 158 161");
  EXPECT_EQ(SHOW(RES.CODE(3)), "181 0 4 160 0 65 112 8 1 128 10 161");
  EXPECT_EQ(SHOW(STATEMENTCODE(RES)), "48 1 2 16 7 193 16 17 190 1");
}

TEST(Routines, CopiesStructuredValueParametersOnEntry) {
  const std::vector<ROUTINECASE> CASES = {
      {WITHTYPES("PROCEDURE N; BEGIN END;"), 1, "", "181 0 0 161"},
      {WITHTYPES("PROCEDURE R(V: REC); BEGIN END;"), 1, "", "181 0 12 16 18 96 8 183 0 10 161"},
      {WITHTYPES("PROCEDURE R(VAR A: CHAR; B: SMALL); BEGIN END;"), 1, "",
       "181 0 8 16 14 96 10 183 0 4 161"},
      // The walk steps over a CHAR value parameter by its 2-byte slot.
      {WITHTYPES("PROCEDURE R(C: CHAR; V: REC); BEGIN END;"), 1, "",
       "181 0 14 16 20 96 10 183 0 10 161"},
      // A parameter without type has a 2-byte slot but is skipped by the walk.
      {WITHTYPES("PROCEDURE R(A: NOSUCH; V: REC); BEGIN END;"), 1, "4:22:104",
       "181 0 14 16 20 96 8 183 0 10 161"},
      {WITHTYPES("PROCEDURE R(S: DIGITS; A: A3); BEGIN END;"), 1, "",
       "181 0 13 16 19 96 16 183 0 3 161"},
      // A copy area beyond offset 255 is addressed with the 2-byte LDA.
      {WITHTYPES("PROCEDURE R(V: BIG); BEGIN END;"), 1, "", "181 1 46 32 1 52 96 8 183 1 44 161"},
      // Nested one level deeper: the copy still works in the routine's own frame.
      {WITHTYPES("PROCEDURE O; PROCEDURE R(V: REC); BEGIN END; BEGIN END;"), 2, "",
       "181 0 12 16 18 96 8 183 0 10 161"},
  };
  CHECKROUTINES(CASES);
}

std::vector<std::string> HEADERS(const RESULT& RES) {
  std::vector<std::string> OUT;
  for (const std::string& L : LINES(RES.OBJECT))
    if (L.rfind("P4", 0) == 0) OUT.push_back(L);
  return OUT;
}

// Numbers follow the first declarations, EXTERN included; code is written
// inner routines first and the main program last.
TEST(Routines, NumbersRoutinesAndOrdersTheirCode) {
  RESULT RES = COMPILE(
      "PROGRAM NUMS;\n"
      "PROCEDURE A; EXTERN = 9;\n"
      "PROCEDURE B; BEGIN END;\n"
      "FUNCTION C: INTEGER; FORWARD;\n"
      "PROCEDURE D;\n"
      "  PROCEDURE D1; BEGIN END;\n"
      "BEGIN D1 END;\n"
      "FUNCTION C; BEGIN C := 1; A END;\n"
      "BEGIN A; B; D; WRITE(C) END.\n");
  EXPECT_EQ(RES.LISTING, "No errors in T.PAS\n");
  EXPECT_EQ(HEADERS(RES), (std::vector<std::string>{"P402B       DB", "P405D1      C5", "P404D       D7",
                                                    "P403C       D9", "P400NUMS    3C"}));
  EXPECT_EQ(SHOW(RES.CODE(4)), "181 0 0 48 190 5 161");
  EXPECT_EQ(SHOW(RES.CODE(3)), "181 0 0 1 128 0 0 187 0 9 161");
  EXPECT_EQ(SHOW(STATEMENTCODE(RES)), "0 187 0 9 48 190 2 48 190 4 64 2 190 3 6 189 0");
  EXPECT_EQ(RES.OBJ.ROUTINES.back().START, 26u);
}

// The completion takes the number, parameters and result type of the
// FORWARD heading; its locals come after the parameters and copy areas.
TEST(Routines, CompletesForwardDeclarations) {
  RESULT RES = COMPILE(TYPES +
                       "VAR I: INTEGER; RV: REC;\n"
                       "FUNCTION F(A: INTEGER; B: INTEGER): INTEGER; FORWARD;\n"
                       "PROCEDURE X; EXTERN = 4096;\n"
                       "PROCEDURE PF(R: REC); FORWARD;\n"
                       "PROCEDURE Y(A: INTEGER); BEGIN I := F(A, 1); PF(RV) END;\n"
                       "FUNCTION F; VAR L: INTEGER; BEGIN L := A; F := B; Y(L); X END;\n"
                       "PROCEDURE PF; VAR L: INTEGER; BEGIN L := 1 END;\n"
                       "PROCEDURE NEVER; FORWARD;\n"
                       "BEGIN I := F(2, 3) END.\n");
  EXPECT_EQ(RES.LISTING, "No errors in T.PAS\n");
  EXPECT_EQ(SHOW(RES.CODE(4)), "181 0 2 65 2 96 8 1 190 1 129 8 49 17 18 190 3 161");
  EXPECT_EQ(SHOW(RES.CODE(1)), "181 0 6 96 8 128 12 96 10 128 0 49 96 12 190 4 0 187 16 0 161");
  EXPECT_EQ(SHOW(RES.CODE(3)), "181 0 14 16 18 96 8 183 0 10 1 128 20 161");
  EXPECT_EQ(SHOW(STATEMENTCODE(RES)), "64 2 2 3 190 1 128 8");
  // NEVER used up number 5 but has no code.
  EXPECT_EQ(RES.OBJ.ROUTINES.size(), 4u);
}

// N routines nested in each other; the innermost one assigns its own local
// and the main program's G, its parent calls it.
std::string NESTED(int N) {
  std::string S = "VAR G: INTEGER;\n";
  for (int K = 1; K <= N; ++K) S += "PROCEDURE N" + std::to_string(K) + ";\n";
  S += "VAR V: INTEGER; BEGIN V := 1; G := 2 END;\n";
  for (int K = N - 1; K >= 1; --K) S += "BEGIN N" + std::to_string(K + 1) + " END;\n";
  return S + "BEGIN N1 END.\n";
}

TEST(Routines, LimitsTheNestingOfRoutines) {
  // Levels 2 to 12: G is 11 levels out from the innermost body.
  RESULT RES = COMPILE(NESTED(11));
  EXPECT_EQ(RES.LISTING, "No errors in T.PAS\n");
  EXPECT_EQ(SHOW(RES.CODE(11)), "181 0 2 1 128 8 2 139 8 161");
  EXPECT_EQ(SHOW(RES.CODE(10)), "181 0 0 48 190 11 161");

  // The twelfth stays at level 12, like its parent.
  RES = COMPILE(NESTED(12));
  EXPECT_EQ(RES.ERRNUMS(), (std::vector<int>{251}));
  ASSERT_EQ(RES.LST.REPORTS.size(), 1u);
  EXPECT_EQ(RES.LST.REPORTS[0].LINE, 13);
  EXPECT_EQ(SHOW(RES.CODE(12)), "181 0 2 1 128 8 2 139 8 161");
  EXPECT_EQ(SHOW(RES.CODE(11)), "181 0 0 48 190 12 161");

  // Scopes 2 to 15 are taken by N1 to N14; N15 finds the display full.
  RES = COMPILE(NESTED(15));
  EXPECT_EQ(RES.ERRNUMS(), (std::vector<int>{251, 251, 251, 251, 250}));
  ASSERT_EQ(RES.OBJ.ROUTINES.size(), 16u);
  for (int K = 0; K < 15; ++K) EXPECT_EQ(RES.OBJ.ROUTINES[K].NUMBER, 15 - K);
  EXPECT_EQ(SHOW(RES.CODE(15)), "181 0 2 1 128 8 2 139 8 161");
  EXPECT_EQ(SHOW(RES.CODE(14)), "181 0 0 48 190 15 161");
}

// A heading without a name: a blank-named routine with the next number,
// in no scope, so a second one clashes with nothing.
TEST(Routines, CompilesAHeadingWithoutAName) {
  RESULT RES = COMPILE(
      "PROCEDURE ; BEGIN END;\n"
      "FUNCTION : INTEGER; BEGIN END;\n"
      "PROCEDURE LAST; BEGIN END;\n"
      "BEGIN LAST END.\n");
  EXPECT_EQ(RES.ERRNUMS(), (std::vector<int>{2, 2}));
  EXPECT_EQ(HEADERS(RES), (std::vector<std::string>{"P401        FE", "P402        FD", "P403LAST    48",
                                                    "P400        FF"}));
  EXPECT_EQ(SHOW(STATEMENTCODE(RES)), "48 190 3");
}

// Parameters whose type identifier names no type take 2-byte slots; they
// are neither stored into nor passed.
TEST(Routines, GivesUntypedValueParametersTwoByteSlots) {
  RESULT RES = COMPILE(
      "PROCEDURE P(A, B: FOO; C: INTEGER); BEGIN A := 1; C := 2 END;\n"
      "BEGIN P(1, 2, 3) END.\n");
  EXPECT_EQ(RES.ERRNUMS(), (std::vector<int>{104}));
  EXPECT_EQ(SHOW(RES.CODE(1)), "181 0 6 1 2 128 12 161");
  EXPECT_EQ(SHOW(STATEMENTCODE(RES)), "48 3 190 1");
}

TEST(Routines, ReportsErrorsInHeadings) {
  struct CASE {
    std::string SOURCE;
    std::vector<int> ERRORS;
    std::string ROUTINE1;  // code of routine 1, unless empty
    std::string MAIN;      // statement code of the main program
  } CASES[] = {
      // A second parameter list is parsed, but the routine keeps the first.
      {"VAR I: INTEGER;\nPROCEDURE P(A: INTEGER); FORWARD;\n"
       "PROCEDURE P(B: CHAR); BEGIN A := 1 END;\nBEGIN P(I) END.\n",
       {119}, "181 0 4 1 128 8 161", "48 96 8 190 1"},
      // A second result type is taken.
      {"FUNCTION F: INTEGER; FORWARD;\nFUNCTION F: CHAR; BEGIN F := 'A' END;\nBEGIN END.\n",
       {122}, "181 0 0 160 0 65 112 0 161", ""},
      {"FUNCTION F; BEGIN F := 1 END;\nBEGIN END.\n", {123}, "181 0 0 1 161", ""},
      {"TYPE DIG = SET OF 0..9; A3 = ARRAY [1..3] OF CHAR;\n"
       "FUNCTION F: DIG; BEGIN F := [] END;\nFUNCTION G: A3; BEGIN END;\nBEGIN END.\n",
       {120, 120}, "181 0 0 193 161", ""},
      // Pointer and subrange results are accepted.
      {"TYPE PI = ^INTEGER; SM = 1..9;\nFUNCTION F: PI; BEGIN F := NIL END;\n"
       "FUNCTION G: SM; BEGIN G := 3 END;\nBEGIN END.\n",
       {}, "181 0 0 0 128 0 161", ""},
      // A name declared twice: both routines are compiled; calls find the first.
      {"PROCEDURE P; BEGIN END;\nPROCEDURE P; VAR X: INTEGER; BEGIN END;\nBEGIN P END.\n",
       {160, 101}, "181 0 0 161", "48 190 1"},
      {"FUNCTION F: INTEGER; FORWARD;\nPROCEDURE F; BEGIN END;\nBEGIN END.\n", {160, 101}, "", ""},
      {"VAR X: INTEGER;\nPROCEDURE X; BEGIN END;\nBEGIN X := 1 END.\n", {160, 101}, "181 0 0 161",
       "1 128 8"},
      // A name of an outer scope may be declared again.
      {"VAR X: INTEGER;\nPROCEDURE P; PROCEDURE X; BEGIN END; BEGIN X END;\nBEGIN END.\n", {},
       "181 0 0 48 190 2 161", ""},
      // A second FORWARD leaves the routine waiting for its block.
      {"PROCEDURE P; FORWARD;\nPROCEDURE P; FORWARD;\nPROCEDURE P; BEGIN END;\nBEGIN P END.\n",
       {161}, "181 0 0 161", "48 190 1"},
      {"PROCEDURE P; FORWARD;\nPROCEDURE P; EXTERN = 7;\nBEGIN P END.\n", {161}, "", "0 187 0 7"},
      // A bad external number: the routine keeps its own number.
      {"PROCEDURE X; EXTERN 5;\nBEGIN X END.\n", {106}, "", "0 187 0 1"},
      {"PROCEDURE X; EXTERN = 'A';\nBEGIN X END.\n", {106}, "", "0 187 0 1"},
      {"PROCEDURE X; EXTERN = $10;\nBEGIN X END.\n", {}, "", "0 187 0 16"},
      // After EXTERN the current symbol is passed over unexamined, so a
      // missing number swallows everything up to the next semicolon.
      {"PROCEDURE X; EXTERN;\nPROCEDURE Y; EXTERN = 3;\nBEGIN X END.\n", {106, 6}, "", "0 187 0 1"},
      // A parameter type must be an identifier; the group is not passed.
      {"PROCEDURE U(S: SET OF CHAR); BEGIN END;\nBEGIN U END.\n", {2, 7}, "181 0 0 161", "48 190 1"},
      {"PROCEDURE U(A: INTEGER; S: ); BEGIN END;\nBEGIN U(1) END.\n", {2}, "181 0 2 161", "48 1 190 1"},
      {"FUNCTION F: ; BEGIN END;\nBEGIN END.\n", {2}, "181 0 0 161", ""},
      {"PROCEDURE P(); BEGIN END;\nBEGIN P END.\n", {7}, "181 0 0 161", "48 190 1"},
      {"PROCEDURE P(VAR ); BEGIN END;\nBEGIN P END.\n", {7, 5}, "181 0 0 161", "48 190 1"},
      {"PROCEDURE P(A INTEGER); BEGIN END;\nBEGIN P END.\n", {7, 5}, "", "48 190 1"},
      {"PROCEDURE P(A: INTEGER; ); BEGIN END;\nBEGIN P(1) END.\n", {7}, "181 0 2 161", "48 1 190 1"},
      {"PROCEDURE P(A: INTEGER BEGIN END;\nBEGIN P(1) END.\n", {4, 14}, "181 0 2 161", "48 1 190 1"},
  };
  for (const CASE& C : CASES) {
    RESULT RES = COMPILE(C.SOURCE);
    EXPECT_EQ(RES.ERRNUMS(), C.ERRORS) << C.SOURCE;
    if (!C.ROUTINE1.empty()) {
      EXPECT_EQ(SHOW(RES.CODE(1)), SHOW(BYTES(C.ROUTINE1))) << C.SOURCE;
    }
    EXPECT_EQ(SHOW(STATEMENTCODE(RES)), SHOW(BYTES(C.MAIN))) << C.SOURCE;
  }
}

}  // namespace
