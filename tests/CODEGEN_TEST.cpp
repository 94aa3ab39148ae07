// Code generation end to end: integer and set constants, operand access
// (direct and indirect, frame offsets below and from 256, level
// differences), index bound adjustments, routine bodies with their ENT
// operand and copy code, and assignments with their error paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/HARNESS.h"

using namespace KTEST;

namespace {

TEST(Codegen, IntegerConstants) {
  const char* D = "CONST M = -1; N = -32767; H = $7FFF; VAR I: INTEGER;";
  const std::vector<BODYCASE> CASES = {
      {"I := 0", "", "0 128 8", D},
      {"I := 15", "", "15 128 8", D},
      {"I := 16", "", "160 0 16 128 8", D},
      {"I := 300", "", "160 1 44 128 8", D},
      {"I := 32767", "", "160 127 255 128 8", D},
      {"I := H", "", "160 127 255 128 8", D},
      // A negative constant declaration is loaded as a negative constant...
      {"I := M", "", "176 0 1 128 8", D},
      {"I := N", "", "176 127 255 128 8", D},
      // ...while a minus in an expression is an operator.
      {"I := -1", "", "1 171 128 8", D},
      {"I := -32767", "", "160 127 255 171 128 8", D},
      {"I := -M", "", "176 0 1 171 128 8", D},
      {"I := +1", "", "1 128 8", D},
  };
  CHECKBODIES("", CASES);
}

// Set constants assigned to a set variable at offset 14: its address, the
// constant, the indirect store of 8 bytes.
TEST(Codegen, SetConstants) {
  std::string ALL = "0";
  for (int M = 1; M <= 58; ++M) {
    ALL += M % 20 == 0 ? ",\n" : ",";
    ALL += std::to_string(M);
  }
  const char* D = "VAR S: SET OF 0..58;";
  const std::vector<BODYCASE> CASES = {
      {"S := []", "", "16 14 193 159", D},
      {"S := [3]", "", "16 14 3 174 159", D},
      {"S := [58]", "", "16 14 160 0 58 174 159", D},
      {"S := [1, 2]", "", "16 14 1 174 2 174 175 159", D},
      {"S := [0, 5, 9]", "", "16 14 0 174 5 174 175 9 174 175 159", D},
      // Members come out in ascending order; a repeated one counts once.
      {"S := [9, 0, 5, 5]", "", "16 14 0 174 5 174 175 9 174 175 159", D},
      {"S := [0, 1, 2, 3]", "", "16 14 186 240 0 0 0 0 0 0 0 159", D},
      {"S := [1, 2, 3, 4]", "", "16 14 186 120 0 0 0 0 0 0 0 159", D},
      {"S := [1, 2, 3, 57, 58]", "", "16 14 186 112 0 0 0 0 0 0 96 159", D},
      {"S := [8, 15, 16, 55, 56]", "", "16 14 186 0 129 128 0 0 0 1 128 159", D},
      {"S := [" + ALL + "]", "", "16 14 186 255 255 255 255 255 255 255 224 159", D},
  };
  CHECKBODIES("", CASES);
}

// Constant members outside 0..58 report 302 right after the member and are
// left out of the constant; the constructor keeps its element type.
TEST(Codegen, SetConstantMembersOutOfRange) {
  const std::vector<BODYCASE> CASES = {
      {"S := [59]", "2:16:302", "16 14 193 159", "VAR S: SET OF 0..58;"},
      {"S := [1, 59, 2]", "2:19:302", "16 14 1 174 2 174 175 159", "VAR S: SET OF 0..58;"},
      {"S := [M, 3]", "2:15:302", "16 14 3 174 159", "CONST M = -1; VAR S: SET OF 0..58;"},
      {"S := ['A']", "2:17:302", "16 14 193 159", "VAR S: SET OF CHAR;"},
  };
  CHECKBODIES("", CASES);
}

// Whole routines, so that frame offsets, level differences and the ENT
// operand show together.
TEST(Codegen, OperandAccess) {
  const std::vector<ROUTINECASE> CASES = {
      // set at offset 255, two levels out
      {"VAR PAD: ARRAY [1..241] OF CHAR; S: SET OF 0..58;\n"
       "PROCEDURE P;\nPROCEDURE Q; BEGIN S := [] END;\nBEGIN END;\nBEGIN END.\n",
       2, "", "181 0 0 18 255 193 159 161"},
      // INTEGER at offset 255 stays direct
      {PROGRAM("VAR PAD: ARRAY [1..247] OF CHAR; I: INTEGER;", "I := 1; I := I"), 0, "",
       "181 0 249 1 128 255 96 255 128 255 161"},
      // INTEGER at offset 256 is indirect
      {PROGRAM("VAR PAD: ARRAY [1..248] OF CHAR; I: INTEGER;", "I := 1; I := I"), 0, "",
       "181 0 250 32 1 0 1 158 32 1 0 32 1 0 155 158 161"},
      // INTEGER at offset 256, one level out
      {"VAR PAD: ARRAY [1..248] OF CHAR; I: INTEGER;\nPROCEDURE P; BEGIN I := 2 END;\nBEGIN END.\n",
       1, "", "181 0 0 33 1 0 2 158 161"},
      // INTEGER one level out
      {"VAR A, B: INTEGER;\nPROCEDURE P; VAR J: INTEGER; BEGIN J := A; A := J END;\nBEGIN END.\n",
       1, "", "181 0 2 97 10 128 8 96 8 129 10 161"},
      // CHAR at offset 7, BOOLEAN at offset 9
      {PROGRAM("VAR C: CHAR; D: CHAR; B: BOOLEAN;", "D := C; B := TRUE; B := FALSE"), 0, "",
       "181 0 3 80 7 112 8 1 112 9 0 112 9 161"},
      // constants TRUE, 'A' and NIL
      {PROGRAM("VAR P: ^INTEGER; C: CHAR; B: BOOLEAN;", "B := TRUE; C := 'A'; P := NIL"), 0, "",
       "181 0 4 1 112 10 160 0 65 112 9 0 128 8 161"},
      // A 2-byte array is direct until it is indexed; indexing takes its
      // address, and the element is then loaded with the indirect load only.
      // 2-byte array at offset 200, two levels out
      {"VAR PAD: ARRAY [1..192] OF CHAR; A2: ARRAY [0..1] OF CHAR;\n"
       "PROCEDURE P;\nPROCEDURE Q; BEGIN A2[0] := 'X'; A2[1] := A2[0] END;\nBEGIN END;\nBEGIN "
       "END.\n",
       2, "", "181 0 0 18 200 0 162 160 0 88 157 18 200 1 162 18 200 0 162 154 157 161"},
      // 2-byte array of INTEGER
      {PROGRAM("VAR PAD: ARRAY [1..190] OF CHAR; I: INTEGER; A1: ARRAY [0..0] OF INTEGER;",
               "I := A1[0]"),
       0, "", "181 0 194 16 200 0 162 155 128 198 161"},
      // Field displacements of indirect records are added when loading or
      // when the address is taken.
      // record fields at displacements 4 and 1
      {PROGRAM("VAR I: INTEGER; R: RECORD Y, X: INTEGER; Z: INTEGER END; "
               "Q: RECORD A: CHAR; B: INTEGER END;",
               "I := R.Z; I := Q.B; R.Z := I; Q.A := 'A'"),
       0, "",
       "181 0 11 16 14 180 0 4 155 128 8 16 17 185 155 128 8 16 14 180 0 4 96 8 158 "
       "16 17 160 0 65 157 161"},
      // set to set
      {PROGRAM("VAR S, T: SET OF 0..9;", "S := T"), 0, "", "181 0 16 16 22 16 14 156 159 161"},
      // A VAR parameter's slot is read with the 2-byte load, whatever the
      // parameter's type.
      // VAR parameters
      {"PROCEDURE P(VAR V: INTEGER; VAR W: CHAR); BEGIN V := 1; W := 'A'; V := V END;\nBEGIN "
       "END.\n",
       1, "", "181 0 4 96 8 1 158 96 10 160 0 65 157 96 8 96 8 155 158 161"},
      // pointer target
      {PROGRAM("TYPE P = ^N; N = RECORD V: INTEGER; NEXT: P END; VAR Q: P;",
               "Q^.NEXT := Q; Q := Q^.NEXT"),
       0, "", "181 0 2 96 8 180 0 2 96 8 158 96 8 180 0 2 155 128 8 161"},
  };
  CHECKROUTINES(CASES);
}

// The deepest level difference, 11: main program variables used from a
// routine at level 12.
TEST(Codegen, LevelDifferenceEleven) {
  std::string S = "VAR G: INTEGER; S: SET OF 0..9;";
  for (int L = 1; L <= 11; ++L) S += "\nPROCEDURE P" + std::to_string(L) + ";";
  S += " BEGIN G := G; S := S END;";
  for (int L = 1; L <= 10; ++L) S += "\nBEGIN END;";
  CHECKROUTINE({S + "\nBEGIN END.\n", 11, "", "181 0 0 107 8 139 8 27 16 27 16 156 159 161"});
}

// C := A[I] with a computed index: the bound adjustment is GENINC of minus
// the lower bound; C lies at 9 and A right above it.
TEST(Codegen, IndexBoundAdjustment) {
  const struct {
    const char* INDEX;
    std::string CODE;
  } CASES[] = {
      {"0..3", "16 13 96 8 162 154 112 9"},
      {"1..3", "16 12 96 8 184 162 154 112 9"},
      {"2..3", "16 11 96 8 179 0 2 162 154 112 9"},
      {"-1..3", "16 14 96 8 185 162 154 112 9"},
      {"-2..3", "16 15 96 8 180 0 2 162 154 112 9"},
      {"-300..3", "32 1 57 96 8 180 1 44 162 154 112 9"},
  };
  for (const auto& C : CASES)
    CHECKBODY("", {"C := A[I]", "", C.CODE,
                   std::string("VAR I: INTEGER; C: CHAR; A: ARRAY [") + C.INDEX + "] OF CHAR;"});
  // CHAR as index type: bounds 0..127, no adjustment, constant 'A' at 65.
  const char* D = "VAR I: INTEGER; C: CHAR; A: ARRAY [CHAR] OF CHAR; W: ARRAY [1..3] OF INTEGER;";
  CHECKBODY("", {"C := A[C]", "", "16 137 80 9 162 154 112 9", D});
  CHECKBODY("", {"C := A['A']", "", "16 137 160 0 65 162 154 112 9", D});
  // A constant index always gives an explicit offset, 0 included.
  CHECKBODY("", {"I := W[1]; I := W[3]", "", "16 143 0 162 155 128 8 16 143 4 162 155 128 8", D});
}

TEST(Codegen, Assignments) {
  const std::vector<BODYCASE> CASES = {
      {"I := 5", "", "5 128 8", "VAR I: INTEGER;"},
      {"C := 'A'", "", "160 0 65 112 9", "VAR I: INTEGER; C: CHAR;"},
      {"A := B", "", "16 16 16 26 183 0 10",
       "TYPE R = RECORD F1, F2, F3, F4, F5: INTEGER END; VAR B, A: R;"},
      {"S5 := 'HELLO'", "", "16 11 188 5 72 69 76 76 79 183 0 5", "VAR S5: ARRAY [1..5] OF CHAR;"},
      // A 2-byte array is still assigned by address and MOV.
      {"S2 := 'AB'", "", "16 8 188 2 65 66 183 0 2", "VAR S2: ARRAY [1..2] OF CHAR;"},
      // Arrays of CHAR of the same size are compatible whatever their index.
      {"A := B", "", "16 10 16 14 183 0 4",
       "VAR A: ARRAY [1..4] OF CHAR; B: ARRAY [5..8] OF CHAR;"},
      {"A[I] := I", "", "16 12 96 14 184 2 170 162 96 14 158",
       "VAR A: ARRAY [1..3] OF INTEGER; I: INTEGER;"},
      {"BEGIN END; ; BEGIN BEGIN END; END", "", "", "VAR I: INTEGER;"},
  };
  CHECKBODIES("", CASES);
}

// Column k of a body is position 6 + k of its line ("BEGIN " comes first).
TEST(Codegen, AssignmentErrors) {
  const std::vector<BODYCASE> CASES = {
      // 129: the target's address and the value stay, the store is left out.
      {"I := 'A'; I := 2", "2:16:129", "160 0 65 2 128 8", "VAR I: INTEGER;"},
      {"A[1] := TRUE; A[2] := 1", "2:20:129", "16 12 0 162 1 16 12 2 162 1 158",
       "VAR A: ARRAY [1..3] OF INTEGER;"},
      {"X := Y; X := X", "2:14:129", "16 8 16 10 16 8 16 8 183 0 2",
       "TYPE R1 = RECORD F: INTEGER END; R2 = RECORD G: INTEGER END; VAR X: R1; Y: R2;"},
      {"S5 := 'HI'; S5 := S5", "2:18:129", "16 11 188 2 72 73 16 11 16 11 183 0 5",
       "VAR S5: ARRAY [1..5] OF CHAR;"},
      // 51: no store, the statement ends.
      {"I; I := 2", "2:9:51", "2 128 8", "VAR I: INTEGER;"},
      {"I 5   ; I := 2", "2:10:59 2:14:51", "2 128 8", "VAR I: INTEGER;"},
      // 150: the value is still loaded, nothing is stored.
      {"ODD := 1; I := 2", "2:13:150", "1 2 128 8", "VAR I: INTEGER;"},
      // A function's name outside its own block: 103, nothing stored.
      {"F := 2; I := 3", "3:11:103", "2 3 128 8",
       "VAR I: INTEGER;\nFUNCTION F: INTEGER; BEGIN F := 1 END;"},
      // Two statements without a semicolon: 6, and both are compiled.
      {"I := 1 IF B THEN I := 2", "2:16:6", "1 128 8 80 9 177 0 14 2 128 8",
       "VAR I: INTEGER; B: BOOLEAN;"},
  };
  CHECKBODIES("", CASES);
}

TEST(Codegen, FunctionResults) {
  const std::vector<ROUTINECASE> CASES = {
      // INTEGER result in its own body
      {"FUNCTION F: INTEGER; BEGIN F := 1 END;\nBEGIN END.\n", 1, "", "181 0 0 1 128 0 161"},
      // CHAR result
      {"FUNCTION H: CHAR; BEGIN H := 'A' END;\nBEGIN END.\n", 1, "", "181 0 0 160 0 65 112 0 161"},
      // result set from a nested procedure
      {"FUNCTION F: INTEGER; PROCEDURE G; BEGIN F := 2 END; BEGIN F := 1 END;\nBEGIN END.\n", 2, "",
       "181 0 0 2 129 0 161"},
  };
  CHECKROUTINES(CASES);
}

// Structured value parameters are copied on entry from the address in
// their slot into their copy area; a 1-byte value parameter advances the
// walk by its 2-byte slot.
TEST(Codegen, CopyCodeForStructuredValueParameters) {
  const char* R4 = "TYPE R = RECORD A, B: INTEGER END;\n";
  const std::vector<ROUTINECASE> CASES = {
      // 10-byte record
      {"TYPE R = RECORD A, B, C, D, E: INTEGER END;\nPROCEDURE P(X: R); BEGIN END;\nBEGIN END.\n",
       1, "", "181 0 12 16 18 96 8 183 0 10 161"},
      // VAR CHAR before a record
      {std::string(R4) + "PROCEDURE P(VAR A: CHAR; B: R); BEGIN END;\nBEGIN END.\n", 1, "",
       "181 0 8 16 14 96 10 183 0 4 161"},
      // CHAR value before a record
      {std::string(R4) + "PROCEDURE P(A: CHAR; B: R); BEGIN END;\nBEGIN END.\n", 1, "",
       "181 0 8 16 14 96 10 183 0 4 161"},
      // two records, copy areas last first
      {std::string(R4) + "PROCEDURE P(X, Y: R); BEGIN END;\nBEGIN END.\n", 1, "",
       "181 0 12 16 18 96 8 183 0 4 16 14 96 10 183 0 4 161"},
      // set before a record
      {"TYPE R = RECORD A, B: INTEGER END; S9 = SET OF 0..9;\nPROCEDURE P(S: S9; X: R); BEGIN "
       "END;\nBEGIN END.\n",
       1, "", "181 0 14 16 20 96 16 183 0 4 161"},
      // array value parameter used in the body
      {"TYPE V = ARRAY [1..3] OF INTEGER;\nPROCEDURE P(X: V); VAR I: INTEGER; BEGIN I := X[2] "
       "END;\nBEGIN END.\n",
       1, "", "181 0 10 16 14 96 8 183 0 6 16 14 2 162 155 128 16 161"},
  };
  CHECKROUTINES(CASES);
}

// The ENT operand is planted in the buffer while its bytes are there, and
// by a fix-up record once they have been written; here for a routine that
// does not start at address 0.
TEST(Codegen, EntOperandPlantedInBufferOrByFixUp) {
  auto SOURCE = [](int N) {
    std::string S = "PROCEDURE A; BEGIN END;\nPROCEDURE B; VAR K: INTEGER; BEGIN K := 1";
    for (int I = 1; I < N; ++I) S += "; K := 1";
    return S + " END;\nBEGIN END.\n";
  };
  {
    // B at 4: ENT, 8 stores, RET = 28 bytes, all still buffered.
    RESULT RES = COMPILE(SOURCE(8));
    EXPECT_EQ(RES.LISTING, "No errors in T.PAS\n");
    EXPECT_EQ(FIXUPS(RES), "");
    EXPECT_EQ(RES.OBJ.ROUTINES.at(1).START, 4u);
    BYTEVEC B = RES.CODE(2);
    EXPECT_EQ(SHOW(B), "181 0 2 1 128 8 1 128 8 1 128 8 1 128 8 1 128 8 1 128 8 1 128 8 1 128 8 161");
  }
  {
    // 9 stores: RET is the 31st byte, so the operand at 5 is planted by P2.
    RESULT RES = COMPILE(SOURCE(9));
    EXPECT_EQ(FIXUPS(RES), "5:2");
    BYTEVEC WANT = BYTES("181 0 2");
    for (int I = 0; I < 9; ++I) WANT = WANT + BYTES("1 128 8");
    EXPECT_EQ(SHOW(RES.CODE(2)), SHOW(WANT + BYTES("161")));
  }
}

TEST(Codegen, WholeObjectFiles) {
  const struct {
    const char* WHY;
    std::string SOURCE, OBJECT;
  } CASES[] = {
      {"the demonstration program without its WRITELN", "PROGRAM DEMO;\nVAR I: INTEGER;\nBEGIN I := 5\nEND.\n",
       "P400DEMO    5A\nP108B50002058008A112\nP9\n"},
      {"the demonstration program", "PROGRAM DEMO;\nVAR I: INTEGER;\nBEGIN I := 5; WRITELN(I)\nEND.\n",
       "P400DEMO    5A\nP10FB50002058008600806BD00BD06A11D\nP9\n"},
  };
  for (const auto& C : CASES) {
    RESULT RES = COMPILE(C.SOURCE);
    EXPECT_EQ(RES.LISTING, "No errors in T.PAS\n") << C.WHY;
    EXPECT_EQ(RES.OBJECT, C.OBJECT) << C.WHY;
  }
}

// A missing END still gets the RET and the planted ENT operand; symbols
// after the END that start a statement get a second, complete body.
TEST(Codegen, BodyRecovery) {
  {
    // The statement is followed by PROCEDURE: 6 from the statement, 13
    // from the body, 6 from the block, 14 from the declaration.
    RESULT RES = COMPILE(
        "PROCEDURE P; VAR K: INTEGER; BEGIN K := 1\nPROCEDURE Q; BEGIN END;\nBEGIN END.\n");
    EXPECT_EQ(MARKS(RES), "2:10:6 2:10:13 2:10:6 2:10:14");
    EXPECT_EQ(SHOW(RES.CODE(1)), "181 0 2 1 128 8 161");
  }
  {
    RESULT RES = COMPILE("VAR I: INTEGER;\nBEGIN I := 1 END; IF TRUE THEN I := 2 END.\n");
    EXPECT_EQ(MARKS(RES), "2:18:6");
    ASSERT_EQ(RES.OBJ.ROUTINES.size(), 2u);
    EXPECT_EQ(RES.OBJ.ROUTINES[1].NUMBER, 0);
    EXPECT_EQ(RES.OBJ.ROUTINES[1].START, 7u);
    EXPECT_EQ(SHOW(RES.OBJ.ROUTINES[0].CODE), "181 0 2 1 128 8 161");
    EXPECT_EQ(SHOW(RES.OBJ.ROUTINES[1].CODE), "181 0 2 1 177 0 17 2 128 8 161");
  }
}

}  // namespace
