// Expressions, variable access and set constructors end to end: each
// expression is assigned to a variable, so that its code shows followed by
// the store (or by no store when the expression lost its type).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/HARNESS.h"

using namespace KTEST;

namespace {

// Declarations on line 1, the body on line 2 after "BEGIN ", so body
// column k is position 6 + k.

// I 8, C 9, B 10, E 11, P 13, S5 40, T 48, U 56, K 58, SR 60, RA 63,
// RB 66, AA 70, AB 74; on three lines, so the body is on line 4.
const char* VARS =
    "VAR I: INTEGER; C: CHAR; B: BOOLEAN; E: BOOLEAN; P: ^INTEGER; PAD: ARRAY [1..22] OF CHAR; "
    "S5: ARRAY [1..5] OF CHAR; U, T: SET OF 0..58; K: INTEGER; SR: 1..10;\n"
    "RB, RA: RECORD F: INTEGER; G: CHAR END; AB, AA: ARRAY [1..2] OF INTEGER;";

TEST(Expressions, OperatorsAndOperands) {
  const std::vector<BODYCASE> CASES = {
      {"I := 7", "", "7 128 8"},
      {"I := -7", "", "7 171 128 8"},
      // No constant folding.
      {"I := 2 + 3", "", "2 3 162 128 8"},
      {"I := 1 - 2 - 3", "", "1 2 173 3 173 128 8"},
      {"I := I * 20", "", "96 8 160 0 20 170 128 8"},
      {"I := I / 2", "", "96 8 2 165 128 8"},
      {"I := I DIV 2", "", "96 8 2 165 128 8"},
      {"I := I MOD 3", "", "96 8 3 169 128 8"},
      {"I := I - K", "", "96 8 96 58 173 128 8"},
      {"I := I + 2 * K", "", "96 8 2 96 58 170 162 128 8"},
      {"I := (I + 2) * K", "", "96 8 2 162 96 58 170 128 8"},
      // Unary minus applies to the whole first term.
      {"I := -I * K", "", "96 8 96 58 170 171 128 8"},
      {"I := (5)", "", "5 128 8"},
      {"B := TRUE", "", "1 112 10"},
      {"B := NOT B", "", "80 10 172 112 10"},
      {"B := B AND E", "", "80 10 80 11 163 112 10"},
      {"B := B OR E", "", "80 10 80 11 168 112 10"},
      // NOT takes a factor: NOT B = E is (NOT B) = E.
      {"B := NOT B = E", "", "80 10 172 80 11 150 112 10"},
      {"B := (I < K) AND E", "", "96 8 96 58 147 80 11 163 112 10"},
      {"B := (I = 1) OR (I = 2)", "", "96 8 1 150 96 8 2 150 168 112 10"},
      {"T := T + U", "", "16 48 16 48 156 16 56 156 175 159"},
      {"T := T - U", "", "16 48 16 48 156 16 56 156 164 159"},
      {"T := T * U", "", "16 48 16 48 156 16 56 156 167 159"},
      {"T := [1] + T", "", "16 48 1 174 16 48 156 175 159"},
      {"T := T + [I]", "", "16 48 16 48 156 96 8 174 175 159"},
      {"B := I IN [1, 2]", "", "96 8 1 174 2 174 175 166 112 10"},
      {"B := I IN T", "", "96 8 16 48 156 166 112 10"},
      // The result of "+" has the type of its right operand: CHR accepts
      // only INTEGER itself.
      {"C := CHR(SR + I)", "", "96 60 96 8 162 112 9"},
  };
  CHECKBODIES(VARS, CASES);
}

// Every relation on each kind of operand; the kind is the left operand's.
TEST(Expressions, Relations) {
  const std::vector<BODYCASE> CASES = {
      {"B := I < 10", "", "96 8 10 147 112 10"},
      {"B := I <= 10", "", "96 8 10 144 112 10"},
      {"B := I = 10", "", "96 8 10 150 112 10"},
      {"B := I > 10", "", "96 8 10 144 172 112 10"},
      {"B := I >= 10", "", "96 8 10 147 172 112 10"},
      {"B := I <> 10", "", "96 8 10 150 172 112 10"},
      {"B := C = 'A'", "", "80 9 160 0 65 150 112 10"},
      {"B := B <> E", "", "80 10 80 11 150 172 112 10"},
      {"B := P = NIL", "", "96 13 0 150 112 10"},
      {"B := P <> NIL", "", "96 13 0 150 172 112 10"},
      {"B := T = U", "", "16 48 156 16 56 156 153 112 10"},
      {"B := T <> U", "", "16 48 156 16 56 156 153 172 112 10"},
      {"B := T <= U", "", "16 48 156 16 56 156 147 112 10"},
      {"B := T >= U", "", "16 48 156 16 56 156 150 172 112 10"},
      {"B := S5 = 'HELLO'", "", "16 40 188 5 72 69 76 76 79 152 0 5 112 10"},
      {"B := S5 < 'HELLO'", "", "16 40 188 5 72 69 76 76 79 149 0 5 112 10"},
      {"B := S5 <= 'HELLO'", "", "16 40 188 5 72 69 76 76 79 146 0 5 112 10"},
      {"B := S5 > 'HELLO'", "", "16 40 188 5 72 69 76 76 79 146 0 5 172 112 10"},
      {"B := S5 >= 'HELLO'", "", "16 40 188 5 72 69 76 76 79 149 0 5 172 112 10"},
      {"B := S5 <> 'HELLO'", "", "16 40 188 5 72 69 76 76 79 152 0 5 172 112 10"},
      {"B := 'HELLO' = S5", "", "188 5 72 69 76 76 79 16 40 152 0 5 112 10"},
      {"B := RA = RB", "", "16 63 16 66 152 0 3 112 10"},
      {"B := RA <> RB", "", "16 63 16 66 152 0 3 172 112 10"},
      {"B := AA = AB", "", "16 70 16 74 152 0 4 112 10"},
  };
  CHECKBODIES(VARS, CASES);
}

// Each body ends in "; I := 0" (0 128 8), so that errors stay on the
// body's line.
TEST(Expressions, ErrorsOfOperatorsAndRelations) {
  const std::vector<BODYCASE> CASES = {
      // 129: no comparison byte, but the result is BOOLEAN and is stored.
      {"B := I = 'A'; I := 0", "4:20:129", "96 8 160 0 65 112 10 0 128 8"},
      {"B := S5 = 'HI'; I := 0", "4:22:129", "16 40 188 2 72 73 112 10 0 128 8"},
      {"B := C IN [1, 2]; I := 0", "4:24:129", "80 9 1 174 2 174 175 112 10 0 128 8"},
      // The empty string is a string of size 0, addressed all the same.
      {"B := S5 = ''; I := 0", "4:20:129", "16 40 188 0 112 10 0 128 8"},
      // 'A' is no set member (65 > 58): 302, and the set constant is empty.
      {"B := C IN ['A']; I := 0", "4:22:302", "80 9 193 166 112 10 0 128 8"},
      // A relation is BOOLEAN after its error, so AND reports nothing more.
      {"B := (I < 'A') AND E; I := 0", "4:21:129", "96 8 160 0 65 80 11 163 112 10 0 128 8"},
      {"B := I IN I; I := 0", "4:19:130", "96 8 96 8 112 10 0 128 8"},
      // 131 and 132 only report: the comparison is emitted.
      {"B := P < NIL; I := 0", "4:20:131", "96 13 0 147 112 10 0 128 8"},
      {"B := RA < RB; I := 0", "4:20:131", "16 63 16 66 149 0 3 112 10 0 128 8"},
      {"B := AA <= AB; I := 0", "4:21:131", "16 70 16 74 146 0 4 112 10 0 128 8"},
      {"B := T < U; I := 0", "4:18:132", "16 48 156 16 56 156 150 112 10 0 128 8"},
      {"B := T > U; I := 0", "4:18:132", "16 48 156 16 56 156 147 172 112 10 0 128 8"},
      // 134: no operator byte, the result has no type, nothing is stored.
      {"I := B + 1; I := 0", "4:18:134", "80 10 1 0 128 8"},
      {"I := I OR 1; I := 0", "4:19:134", "96 8 1 0 128 8"},
      {"B := B + E; I := 0", "4:18:134", "80 10 80 11 0 128 8"},
      {"B := -B; I := 0", "4:15:134", "80 10 0 128 8"},
      {"T := T * 2; I := 0", "4:18:134", "16 48 16 48 156 2 0 128 8"},
      // 135: NOT is emitted, then the type is dropped.
      {"B := NOT I; I := 0", "4:18:135", "96 8 172 0 128 8"},
      {"C := CHR(I + SR); I := 0", "4:23:125", "96 8 96 60 162 112 9 0 128 8"},
      {"I := ; I := 0", "4:13:58", "0 128 8"},
      {"I := (5; I := 0", "4:15:4", "5 128 8 0 128 8"},
      // A factor followed by a factor: 6, and the second one replaces it.
      {"I := 5 7; I := 0", "4:15:6", "7 128 8 0 128 8"},
      // Operands without type: no message and no operator byte; a relation
      // is still BOOLEAN; unary minus and NOT are still emitted.
      {"I := X + 1; I := 0", "4:13:104", "1 0 128 8"},
      {"B := X = 1; I := 0", "4:13:104", "1 112 10 0 128 8"},
      {"I := -X; I := 0", "4:14:104", "171 0 128 8"},
      {"B := NOT X; I := 0", "4:17:104", "172 0 128 8"},
  };
  CHECKBODIES(VARS, CASES);
}

// I 8, J 10, A 30, R 33 (X at 0, Y at 2), S 35 (A at 0, B at 1), P 37,
// M 53, C 54; on three lines, so the body is on line 4.
const char* SELVARS =
    "TYPE NODE = RECORD V: INTEGER; NEXT: ^NODE END;\n"
    "VAR J, I: INTEGER; A: ARRAY [1..10] OF INTEGER; R: RECORD X: INTEGER; Y: CHAR END;\n"
    "S: RECORD A: CHAR; B: CHAR END; P: ^NODE; M: ARRAY [0..3, 0..3] OF CHAR; C: CHAR;";

TEST(Expressions, Selectors) {
  const std::vector<BODYCASE> CASES = {
      {"I := A[I]", "", "16 30 96 8 184 2 170 162 155 128 8"},
      {"I := A[3]", "", "16 30 4 162 155 128 8"},
      {"C := M[I, J]", "", "16 53 96 8 4 170 162 96 10 162 154 112 54"},
      {"C := M[I][J]", "", "16 53 96 8 4 170 162 96 10 162 154 112 54"},
      {"C := R.Y", "", "16 33 180 0 2 154 112 54"},
      {"I := R.X", "", "16 33 155 128 8"},
      // A 2-byte record stays direct: a field only moves the offset down.
      {"C := S.B", "", "80 34 112 54"},
      {"C := S.A", "", "80 35 112 54"},
      {"S.B := C", "", "80 54 112 34"},
      {"P := P^.NEXT", "", "96 37 180 0 2 155 128 37"},
      {"I := P^.V", "", "96 37 155 128 8"},
      {"P^.NEXT^.V := I", "", "96 37 180 0 2 155 96 8 158"},
      {"A[I + 1] := A[I]", "", "16 30 96 8 1 162 184 2 170 162 16 30 96 8 184 2 170 162 155 158"},
  };
  CHECKBODIES(SELVARS, CASES);
}

TEST(Expressions, ErrorsOfSelectors) {
  const std::vector<BODYCASE> CASES = {
      // 302: the offset is still computed from the constant.
      {"I := A[11]; I := 0", "4:17:302", "16 30 160 0 20 162 155 128 8 0 128 8"},
      {"I := A[0]; I := 0", "4:16:302", "16 30 176 0 2 162 155 128 8 0 128 8"},
      // 138: the address and the index code, no arithmetic; the index's
      // own attribute is what remains.
      {"I := J[1]; I := 0", "4:14:138", "16 10 1 128 8 0 128 8"},
      // As a target, the constant index left behind has no address: 400.
      {"I[1] := 5; I := 0", "4:9:138 4:14:400", "16 8 5 158 0 128 8"},
      // 139: no bound adjustment; scaling and ADI follow.
      {"I := A[C]; I := 0", "4:16:139", "16 30 80 54 2 170 162 155 128 8 0 128 8"},
      {"I := I.X; I := 0", "4:14:140", "0 128 8"},
      {"I := R.Z; I := 0", "4:15:152", "16 33 0 128 8"},
      {"I := R.; I := 0", "4:15:2 4:15:129", "16 33 0 128 8"},
      // 141: "^" is consumed and nothing else changes.
      {"I := I^; I := 0", "4:14:141", "96 8 128 8 0 128 8"},
      {"I := A[1; I := 0", "4:16:12", "16 30 0 162 155 128 8 0 128 8"},
      {"I := J K; I := 0", "4:15:59", "96 10 128 8 0 128 8"},
  };
  CHECKBODIES(SELVARS, CASES);
}

// I 8, J 10, T 18, S5 23.
const char* SETVARS = "VAR J, I: INTEGER; T: SET OF 0..58; S5: ARRAY [1..5] OF CHAR;";

TEST(Expressions, SetConstructors) {
  const std::vector<BODYCASE> CASES = {
      {"T := []", "", "16 18 193 159"},
      {"T := [1, 2]", "", "16 18 1 174 2 174 175 159"},
      {"T := [1, 2, 3, 4]", "", "16 18 186 120 0 0 0 0 0 0 0 159"},
      {"T := [I]", "", "16 18 96 8 174 159"},
      {"T := [I, J]", "", "16 18 96 8 174 96 10 174 175 159"},
      {"T := [1, I]", "", "16 18 96 8 174 1 174 175 159"},
      {"T := [I, 1, 2, 3, 4]", "", "16 18 96 8 174 186 120 0 0 0 0 0 0 0 175 159"},
      {"T := [-1]", "", "16 18 1 171 174 159"},
      {"T := [I, I]", "", "16 18 96 8 174 96 8 174 175 159"},
      {"T := [I + 1]", "", "16 18 96 8 1 162 174 159"},
  };
  CHECKBODIES(SETVARS, CASES);
}

TEST(Expressions, ErrorsOfSetConstructors) {
  const std::vector<BODYCASE> CASES = {
      // 136: only the member's own address code remains, nothing is stored.
      {"T := [S5]; I := 0", "2:16:136", "16 18 16 23 0 128 8"},
      // 137: the member is ignored, the later one is judged again.
      {"T := [1, 'A', 2]; I := 0", "2:20:137", "16 18 1 174 2 174 175 159 0 128 8"},
      {"T := [1, 2; I := 0", "2:18:12", "16 18 1 174 2 174 175 159 0 128 8"},
  };
  CHECKBODIES(SETVARS, CASES);
}

}  // namespace
