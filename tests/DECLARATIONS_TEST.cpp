// Declarations end to end: storage layout read out of the generated code
// (a variable's frame offset shows in its store, the frame size in the ENT
// operand), the errors of the declaration parts at their listing
// positions, the forward pointer lists on the console, type compatibility
// through assignments, and the scope rules of the identifier tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "declarations/DECLARATIONS.h"
#include "harness/HARNESS.h"

using namespace KTEST;

namespace {

using NUMS = std::vector<int>;

// The operand of the routine's ENT: its frame size above the mark area.
int FRAME(const RESULT& RES, int ROUTINE = 0) {
  BYTEVEC C = RES.CODE(ROUTINE);
  if (C.size() < 3 || C[0] != 181) {
    ADD_FAILURE() << "routine " << ROUTINE << " does not start with ENT: " << SHOW(C);
    return -1;
  }
  return C[1] * 256 + C[2];
}

// The code of a declared routine between its ENT and its RET.
BYTEVEC ROUTINEBODY(const RESULT& RES, int ROUTINE) {
  BYTEVEC C = RES.CODE(ROUTINE);
  if (C.size() < 4 || C[0] != 181 || C.back() != 161) {
    ADD_FAILURE() << "routine " << ROUTINE << " is not ENT ... RET: " << SHOW(C);
    return C;
  }
  return BYTEVEC(C.begin() + 3, C.end() - 1);
}

// NAME001, NAME002, ... NAMEnnn, a few to a line so that no line is split.
std::string NAMELIST(const std::string& NAME, int N) {
  std::string S;
  for (int I = 1; I <= N; I++) {
    char BUF[16];
    std::snprintf(BUF, sizeof BUF, "%s%03d", NAME.c_str(), I);
    S += BUF;
    if (I < N) S += I % 10 == 0 ? ",\n" : ", ";
  }
  return S;
}

// ------------------------------------------------------------ layout

// VAR A, B: INTEGER; C: CHAR: each list is given storage from its last
// name to its first, each name at the counter after its size was added.
TEST(Declarations, AllocatesVariablesFromTheLastNameOfEachList) {
  RESULT RES = COMPILE(PROGRAM("VAR A, B: INTEGER; C: CHAR;", "A := 1; B := 2; C := 'X'"));
  EXPECT_EQ(RES.ERRNUMS(), NUMS{}) << RES.LISTING;
  EXPECT_EQ(SHOW(STATEMENTCODE(RES)), "1 128 10 2 128 8 160 0 88 112 11");
  EXPECT_EQ(FRAME(RES), 5);
}

// The size of a type shows in the offset of the INTEGER declared after a
// variable of that type (at 6 + size + 2) and in the frame size.
TEST(Declarations, SizesEveryKindOfType) {
  const std::string COLOR = "TYPE COLOR = (RED, GREEN, BLUE);";
  const std::string SETT = "TYPE S = SET OF CHAR;";
  struct CASE {
    std::string DECLS, TYPE;
    int SIZE;
    NUMS ERRORS;
  } CASES[] = {
      {"", "INTEGER", 2, {}},
      {"", "CHAR", 1, {}},
      {"", "BOOLEAN", 1, {}},
      {"", "(RED, GREEN, BLUE)", 1, {}},
      {"", "(" + NAMELIST("E", 256) + ")", 1, {}},
      {"", "(" + NAMELIST("E", 257) + ")", 2, {}},
      // A subrange with a literal lower bound has INTEGER's size; with a
      // constant identifier the size of that constant's type.
      {"", "'A'..'Z'", 2, {}},
      {"CONST LO = 'A';", "LO..'Z'", 1, {}},
      {"", "FALSE..TRUE", 1, {}},
      {"", "-5..5", 2, {}},
      {COLOR, "GREEN..BLUE", 1, {}},
      {"TYPE BIG = (" + NAMELIST("E", 257) + ");", "E002..E003", 2, {}},
      {"", "^INTEGER", 2, {}},
      {"", "^CHAR", 2, {}},
      {"", "SET OF CHAR", 8, {}},
      {"", "SET OF INTEGER", 8, {}},
      {"", "SET OF 0..58", 8, {}},
      {COLOR, "SET OF COLOR", 8, {}},
      {"", "ARRAY [1..10] OF INTEGER", 20, {}},
      {"", "ARRAY [CHAR] OF BOOLEAN", 128, {}},
      {"", "ARRAY [BOOLEAN] OF INTEGER", 4, {}},
      {"", "ARRAY [BOOLEAN, 1..3] OF CHAR", 6, {}},
      {"", "ARRAY [BOOLEAN] OF ARRAY [1..3] OF CHAR", 6, {}},
      {COLOR, "ARRAY [COLOR] OF INTEGER", 6, {}},
      {"", "ARRAY [-5..5] OF CHAR", 11, {}},
      {"", "ARRAY ['A'..'Z'] OF CHAR", 26, {}},
      {"", "ARRAY [1..3] OF RECORD A: CHAR; B: INTEGER END", 9, {}},
      // PACKED changes nothing.
      {"", "PACKED ARRAY [1..4] OF CHAR", 4, {}},
      {"", "PACKED RECORD A: CHAR; B: INTEGER END", 3, {}},
      {"", "PACKED SET OF BOOLEAN", 8, {}},
      {"", "RECORD X: INTEGER; CASE T: BOOLEAN OF FALSE: (A: CHAR); TRUE: (B, C: INTEGER) END", 7,
       {}},
      // No tag field: the variants start behind the fixed part.
      {"", "RECORD CASE BOOLEAN OF TRUE: (A: INTEGER); FALSE: (B: CHAR) END", 2, {}},
      // A: 0; T: 1; B: 2; U: 4; C: 5 or D, E: 5..8; F: 2.
      {"",
       "RECORD A: CHAR; CASE T: BOOLEAN OF TRUE: (B: INTEGER; CASE U: BOOLEAN OF "
       "TRUE: (C: CHAR); FALSE: (D, E: INTEGER)); FALSE: (F: CHAR) END",
       9, {}},
      // Each variant part has its own tag type: the outer label B is tested
      // against E, not against the inner CHAR.
      {"TYPE E = (A, B);",
       "RECORD CASE T: E OF A: (CASE U: CHAR OF 'X': (C: INTEGER)); B: (D: CHAR) END", 4, {}},
      // A tag of a record type is rejected (110) but its size still counts.
      {"TYPE Q = RECORD A, B, C: CHAR END;", "RECORD CASE T: Q OF 1: (D: CHAR) END", 4, {110, 111}},
      {"", "RECORD END", 0, {19}},
      // A rejected index keeps the index type's size and leaves the running
      // size unmultiplied; a type that fails to parse takes one byte.
      {"", "ARRAY [INTEGER] OF CHAR", 2, {149}},
      {SETT, "ARRAY [S] OF CHAR", 8, {113}},
      {"", "ARRAY [1..3, INTEGER] OF CHAR", 3, {149}},
      {"", "UNKNOWN", 1, {104}},
      {"", "PACKED INTEGER", 1, {10}},
      // A constant without type as lower bound: size 2, and its nil host
      // is not the upper bound's INTEGER.
      {"CONST U = UNDEF;", "U..5", 2, {104, 107}},
      // Sizes are 16-bit: 80000 is kept as 14464, and reported.
      {"", "ARRAY [1..200] OF ARRAY [1..200] OF INTEGER", 14464, {254}},
  };
  for (const CASE& C : CASES) {
    std::string WHY = C.DECLS + " VAR V: " + C.TYPE.substr(0, 60);
    RESULT RES = COMPILE(PROGRAM(C.DECLS + "\nVAR V: " + C.TYPE + ";\n I: INTEGER;", "I := 0"));
    EXPECT_EQ(RES.ERRNUMS(), C.ERRORS) << WHY << "\n" << RES.LISTING;
    EXPECT_EQ(FRAME(RES), C.SIZE + 2) << WHY;
    if (8 + C.SIZE < 256) {
      EXPECT_EQ(SHOW(STATEMENTCODE(RES)), "0 128 " + std::to_string(8 + C.SIZE)) << WHY;
    }
  }
}

// Field offsets show in the displacement added to a record's address.
// The record R of 7 bytes is at 13; I at 15, H at 16, L at 17.
TEST(Declarations, OverlaysTheVariantsOfARecord) {
  RESULT RES = COMPILE(PROGRAM(
      "TYPE REC = RECORD X: INTEGER; CASE T: BOOLEAN OF\n"
      "  FALSE: (A: CHAR); TRUE: (B, C: INTEGER) END;\n"
      "VAR R: REC; I: INTEGER; H: CHAR; L: BOOLEAN;",
      "I := R.X; L := R.T; H := R.A; I := R.C; I := R.B"));
  EXPECT_EQ(RES.ERRNUMS(), NUMS{}) << RES.LISTING;
  EXPECT_EQ(SHOW(STATEMENTCODE(RES)),
            "16 13 155 128 15 "
            "16 13 180 0 2 154 112 17 "
            "16 13 180 0 3 154 112 16 "
            "16 13 180 0 3 155 128 15 "
            "16 13 180 0 5 155 128 15");
  EXPECT_EQ(FRAME(RES), 11);
}

TEST(Declarations, LaysOutFieldsInDeclarationOrder) {
  const std::vector<BODYCASE> CASES = {
      // a, b, c: T gives c the lowest offset
      {"I := R.A; I := R.B; I := R.C", "",
       "16 12 180 0 4 155 128 14 16 12 180 0 2 155 128 14 16 12 155 128 14",
       "VAR R: RECORD A, B, C: INTEGER END; I: INTEGER;"},
      // a nested record counts its own offsets from 0
      {"I := R.S.C", "", "16 10 180 0 2 155 128 12",
       "VAR R: RECORD A: CHAR; S: RECORD B: CHAR; C: INTEGER END END; I: INTEGER;"},
      // variants without tag field start behind the fixed part
      {"I := R.B; I := R.D", "", "16 10 185 155 128 12 16 10 180 0 2 155 128 12",
       "VAR R: RECORD A: CHAR; CASE BOOLEAN OF TRUE: (B: INTEGER); FALSE: (C: CHAR; D: INTEGER) "
       "END;\n I: INTEGER;"},
      // A record of 2 bytes is direct: its fields count down from its offset.
      // enumeration constants of a field type are usable in the block
      {"X.F := Q; X.G := 'Z'", "", "1 112 8 160 0 90 112 7",
       "TYPE R = RECORD F: (P, Q); G: CHAR END; VAR X: R;"},
  };
  CHECKBODIES("", CASES);
}

// ------------------------------------------------------------ errors

// Each source is one declaration line (line 1) and the given statement
// part (line 2, or more lines for a routine).
TEST(Declarations, ReportsErrorsAtTheirPositions) {
  struct CASE {
    const char* WHY;
    std::string LINE1, REST, MARKS;
  } CASES[] = {
      {"a name declared twice", "VAR A: INTEGER; A: CHAR;", "BEGIN END.", "1:18:101"},
      {"101 once for each older entry", "CONST X = 1; X = 2; X = 3;", "BEGIN END.",
       "1:20:101 1:27:101 1:27:101"},
      {"a constant, then a variable of that name; the use meets the constant first",
       "CONST A = 1; VAR A: INTEGER;", "BEGIN A := 5 END.", "1:19:101 2:8:103"},
      {"103 once for each wrong entry met", "CONST A = 1; TYPE A = CHAR; VAR A: INTEGER;",
       "BEGIN A := 3 END.", "1:28:101 1:34:101 1:34:101 2:8:103 2:8:103"},
      {"wrong class inside, right class outside", "VAR X: INTEGER;",
       "PROCEDURE P; CONST X = 1; BEGIN X := 2 END;\nBEGIN END.", "2:34:103"},
      {"a field entry met where a type is looked for",
       "TYPE R = RECORD INTEGER: CHAR; X: INTEGER END; VAR V: R; I: INTEGER;", "BEGIN END.",
       "1:42:103"},
      {"one record scope for fixed part, tag and variants",
       "TYPE R = RECORD A: CHAR; CASE A: BOOLEAN OF TRUE: (A: INTEGER) END;", "BEGIN END.",
       "1:32:101 1:53:101 1:53:101"},
      {"undeclared variable", "", "BEGIN Z := 1 END.", "2:8:104"},
      {"undeclared type", "VAR V: UNKNOWN; I: INTEGER;", "BEGIN END.", "1:15:104"},
      {"undeclared constant", "CONST C = UNK;", "BEGIN END.", "1:14:104"},
      {"an undeclared name in a simple type stands for a type", "VAR V: UNK   ..   5;", "BEGIN END.",
       "1:11:104 1:16:6"},
      {"bounds in the wrong order", "TYPE S = 10..1;", "BEGIN END.", "1:16:102"},
      {"bounds of different types", "TYPE S = 1..'Z';", "BEGIN END.", "1:17:107"},
      {"a constant bound and a literal of another type", "CONST LO = 'A'; TYPE S = LO..100;",
       "BEGIN END.", "1:34:107"},
      {"an enumeration constant and an integer", "TYPE E = (R, G, B); S = R..2;", "BEGIN END.",
       "1:30:107"},
      {"a string literal as lower bound", "TYPE S = 'AB'..'Z';", "BEGIN END.", "1:16:148 1:20:107"},
      {"a string constant as lower bound", "CONST S = 'AB'; TYPE T = S..'Z';", "BEGIN END.",
       "1:29:148 1:33:107"},
      {"an array type as index type", "TYPE A = ARRAY [1..2] OF CHAR; B = ARRAY [A] OF CHAR;",
       "BEGIN END.", "1:45:113"},
      {"INTEGER as index type", "VAR V: ARRAY [INTEGER] OF CHAR;", "BEGIN END.", "1:23:149"},
      {"a set of records", "TYPE R = RECORD A: CHAR END; S = SET OF R;", "BEGIN END.", "1:43:115"},
      {"a VAR section before a CONST section", "VAR X: INTEGER;", "CONST C = 7;\nBEGIN X := C END.",
       "2:6:18"},
      {"no BEGIN before a statement keyword", "VAR X: INTEGER;", "IF X = 0 THEN X := 1 END.",
       "2:3:18 2:3:17"},
      {"18 skips to a statement keyword", "", "X := 1; IF TRUE THEN X := 2 END.",
       "2:2:18 2:11:17 2:23:104"},
      {"a semicolon after the last variant",
       "TYPE R = RECORD CASE B: BOOLEAN OF TRUE: (X: INTEGER); END;", "BEGIN END.",
       "1:59:50 1:59:5 1:59:9 1:59:19 1:59:4"},
      {"an empty record", "TYPE R = RECORD END;", "BEGIN END.", "1:20:19"},
      {"a semicolon before the END of a fixed part", "TYPE R = RECORD A: CHAR; END;", "BEGIN END.",
       "1:29:19"},
      {"an empty variant", "TYPE R = RECORD CASE BOOLEAN OF TRUE: () END;", "BEGIN END.",
       "1:41:19"},
      {"a sign before a CHAR constant", "CONST C = 'X'; D = -C; VAR H: CHAR;", "BEGIN END.",
       "1:22:105"},
      {"a sign before a string", "CONST K = -'A'; VAR I: INTEGER;", "BEGIN END.", "1:15:106"},
      {"= missing in a constant declaration", "CONST A 5; VAR I: INTEGER;", "BEGIN END.",
       "1:10:16"},
      {"; missing between constant declarations", "CONST A = 5 B = 6; VAR I: INTEGER;",
       "BEGIN END.", "1:14:6"},
  };
  for (const CASE& C : CASES) {
    RESULT RES = COMPILE(C.LINE1 + "\n" + C.REST + "\n");
    EXPECT_EQ(MARKS(RES), C.MARKS) << C.WHY << "\n" << RES.LISTING;
  }
}

// The recovered declarations still compile: the constant of a CONST
// section after a VAR section, the constant whose "=" was missing, and the
// variable of a duplicate-named constant.
TEST(Declarations, CompilesWhatRecoveryKept) {
  const std::vector<BODYCASE> CASES = {
      {"X := C", "2:6:18", "7 128 8", "VAR X: INTEGER;\nCONST C = 7;"},
      {"I := A", "1:10:16", "5 128 8", "CONST A 5; VAR I: INTEGER;"},
      {"A := 5", "1:19:101 2:8:103", "5 128 8", "CONST A = 1; VAR A: INTEGER;"},
      {"H := D", "1:22:105", "160 0 88 112 7", "CONST C = 'X'; D = -C; VAR H: CHAR;"},
      // The constant of a failed declaration has no type: nothing is loaded
      // or stored, and nothing else is reported.
      {"I := K", "1:15:106", "", "CONST K = -'A'; VAR I: INTEGER;"},
      {"I := A; I := B", "1:14:6 2:21:104", "5 128 8", "CONST A = 5 B = 6; VAR I: INTEGER;"},
  };
  CHECKBODIES("", CASES);
}

// ------------------------------------------------------------ constants

TEST(Declarations, EvaluatesSignedAndNamedConstants) {
  RESULT RES = COMPILE(PROGRAM("CONST N = 10; M = -N; P = +3; Q = -3; R = +N; VAR I: INTEGER;",
                               "I := M; I := P; I := Q; I := R"));
  EXPECT_EQ(RES.ERRNUMS(), NUMS{}) << RES.LISTING;
  EXPECT_EQ(SHOW(STATEMENTCODE(RES)), "176 0 10 128 8 3 128 8 176 0 3 128 8 10 128 8");
}

TEST(Declarations, DeclaresTheEmptyStringAsAConstant) {
  RESULT NAMED = COMPILE(PROGRAM("CONST E = '';", "WRITE(E)"));
  EXPECT_EQ(NAMED.ERRNUMS(), NUMS{}) << NAMED.LISTING;
  EXPECT_EQ(SHOW(STATEMENTCODE(NAMED)), "188 0 0 0 189 2");
}

// A constant's own name is entered only after its value: inside it the
// name is the outer one, or undeclared.
TEST(Declarations, EntersAConstantAfterItsValue) {
  RESULT OUTER = COMPILE(
      "CONST A = 7;\nPROCEDURE PR; CONST A = A; VAR I: INTEGER; BEGIN I := A END;\nBEGIN END.\n");
  EXPECT_EQ(OUTER.ERRNUMS(), NUMS{}) << OUTER.LISTING;
  EXPECT_EQ(SHOW(ROUTINEBODY(OUTER, 1)), "7 128 8");
  RESULT NONE = COMPILE("CONST A = A;\nBEGIN END.\n");
  EXPECT_EQ(MARKS(NONE), "1:12:104");
}

// ------------------------------------------------------------ pointers

TEST(Declarations, ResolvesForwardPointerTargets) {
  const std::vector<BODYCASE> CASES = {
      // X at 8, I at 10: X^.V loads X and the INTEGER at offset 0, X^.N the
      // pointer at offset 2.
      // a pointer to a record declared after it
      {"I := X^.V; X := X^.N", "", "96 8 155 128 10 96 8 180 0 2 155 128 8",
       "TYPE P = ^NODE; NODE = RECORD V: INTEGER; N: P END; VAR X: P; I: INTEGER;"},
      // several pointers to names declared later
      {"I := A^; I := B^; H := C^", "", "96 8 155 128 14 96 10 155 128 14 96 12 154 112 15",
       "TYPE P = ^Q; R = ^Q; S = ^U; Q = INTEGER; U = CHAR;\n"
       "VAR A: P; B: R; C: S; I: INTEGER; H: CHAR;"},
      // a pointer to itself
      {"X := Y^", "", "96 8 155 128 10", "TYPE P = ^P; VAR X, Y: P;"},
  };
  CHECKBODIES("", CASES);
}

// A target name that is already a type, here in the outer scope, binds at
// once: the later local T does not take the pointer over.
TEST(Declarations, BindsAPointerToAVisibleTypeAtOnce) {
  RESULT RES = COMPILE(
      "TYPE T = CHAR;\n"
      "PROCEDURE PR; TYPE P = ^T; T = INTEGER; VAR X: P; H: CHAR; I: T;\n"
      "BEGIN H := X^; I := X^ END;\nBEGIN END.\n");
  EXPECT_EQ(RES.ERRNUMS(), NUMS{129}) << RES.LISTING;
  // X at 8, H at 9, I at 11; the second assignment is rejected after its
  // value was loaded.
  EXPECT_EQ(SHOW(ROUTINEBODY(RES, 1)), "96 8 154 112 9 96 8 154");
}

// Names still awaited at the end of a TYPE section: error 117 and, on the
// console, an empty line and " TYPE-ID " with each name, most recent first.
// At the end of a VAR section: 118 and "TYPE-ID ".
TEST(Declarations, ListsUnresolvedPointerTargets) {
  const std::string SUMMARY = "Compiler errors in T.PAS see T.err";
  struct CASE {
    const char* WHY;
    std::string SOURCE, MARKS;
    std::vector<std::string> CONSOLE;
  } CASES[] = {
      {"one missing type", "TYPE P = ^MISSING;\nVAR X: INTEGER;\nBEGIN END.\n", "2:4:117",
       {"", " TYPE-ID MISSING ", SUMMARY}},
      {"in list order", "TYPE P = ^M1; Q = ^M2; R = ^M3;\nVAR X: INTEGER;\nBEGIN END.\n",
       "2:4:117", {"", " TYPE-ID M3      ", " TYPE-ID M2      ", " TYPE-ID M1      ", SUMMARY}},
      // Both references to A go, the first and the last of the list.
      {"resolved ones leave the list", "TYPE P = ^A; Q = ^B; R = ^A; A = CHAR;\nBEGIN END.\n",
       "2:6:117", {"", " TYPE-ID B       ", SUMMARY}},
      // The probe for the target passes over the constant silently.
      {"a constant is no target", "CONST K = 1; TYPE P = ^K;\nBEGIN END.\n", "2:6:117",
       {"", " TYPE-ID K       ", SUMMARY}},
      {"in a VAR section", "VAR P: ^MISSING;\nBEGIN END.\n", "2:6:118",
       {"", "TYPE-ID MISSING ", SUMMARY}},
      {"a TYPE and a VAR section", "TYPE P = ^M1;\nVAR Q: ^M2;\nBEGIN END.\n", "2:4:117 3:6:118",
       {"", " TYPE-ID M1      ", "", "TYPE-ID M2      ", SUMMARY}},
      {"two VAR references", "VAR P: ^NOTHERE; Q: ^LONGNAMEXYZ;\nBEGIN END.\n", "2:6:118",
       {"", "TYPE-ID LONGNAME", "TYPE-ID NOTHERE ", SUMMARY}},
  };
  for (const CASE& C : CASES) {
    RESULT RES = COMPILE(C.SOURCE);
    EXPECT_EQ(MARKS(RES), C.MARKS) << C.WHY << "\n" << RES.LISTING;
    EXPECT_EQ(RES.CONSOLELINES(), C.CONSOLE) << C.WHY;
  }
}

TEST(Declarations, LeavesAnUnresolvedTargetWithoutType) {
  // The list is emptied after 117: the VAR section reports nothing more.
  RESULT RES = COMPILE(
      "TYPE P = ^Q;\nVAR X: P; I: INTEGER;\nBEGIN I := X^ END.\n");
  EXPECT_EQ(RES.ERRNUMS(), NUMS{117}) << RES.LISTING;
  // The target stays nil: X^ has no type, so nothing is loaded or stored.
  EXPECT_EQ(SHOW(STATEMENTCODE(RES)), "96 8");
}

// ------------------------------------------------------------ compatibility

// Each case assigns Y (or the expression given) to X: 129 or nothing.
TEST(Declarations, DecidesCompatibilityOfTypes) {
  struct CASE {
    std::string DECLS, VALUE;
    bool OK;
  } CASES[] = {
      {"VAR X: INTEGER; Y: 1..10;", "Y", true},
      {"VAR X: 1..10; Y: INTEGER;", "Y", true},
      {"VAR X: 1..10; Y: -5..5;", "Y", true},
      {"VAR X: CHAR; Y: 'A'..'Z';", "Y", true},
      {"VAR X: INTEGER; Y: CHAR;", "Y", false},
      {"VAR X: BOOLEAN; Y: INTEGER;", "Y", false},
      {"VAR X: 1..10; Y: 'A'..'Z';", "Y", false},
      {"TYPE E1 = (A, B); E2 = (C, D); VAR X: E1; Y: E2;", "Y", false},
      {"TYPE E1 = (A, B); E2 = (C, D); VAR X: E1;", "D", false},
      {"TYPE E = (A, B, C); VAR X: E; Y: B..C;", "Y", true},
      {"TYPE E = (A, B, C); VAR X: B..C;", "A", true},
      {"VAR X: INTEGER;", "Z", true},  // undeclared: 104 only
      // pointers compare their targets
      {"VAR X: ^INTEGER; Y: ^INTEGER;", "Y", true},
      {"VAR X: ^CHAR; Y: ^INTEGER;", "Y", false},
      {"TYPE R1 = RECORD A: CHAR END; R2 = RECORD A: CHAR END; VAR X: ^R1; Y: ^R2;", "Y", false},
      {"TYPE R = RECORD A: CHAR END; VAR X: ^R; Y: ^R;", "Y", true},
      {"VAR X: ^CHAR;", "NIL", true},
      {"VAR X: ^CHAR;", "0", false},
      // pointer cycles end, and count as compatible
      {"TYPE P = ^Q; Q = ^P; VAR X: P; Y: Q;", "Y", true},
      {"TYPE P = ^P; R = ^R; VAR X: P; Y: R;", "Y", true},
      {"TYPE P1 = ^P2; P2 = ^P3; P3 = ^P1; Q1 = ^Q2; Q2 = ^Q1; VAR X: P1; Y: Q1;", "Y", true},
      {"TYPE P = ^Q; Q = ^P; S = ^INTEGER; VAR X: P; Y: S;", "Y", false},
      // (P, S), (Q, T), (P, U), (Q, INTEGER): the cycle of P and Q alone
      // does not end the comparison.
      {"TYPE P = ^Q; Q = ^P; S = ^T; T = ^U; U = ^INTEGER; VAR X: P; Y: S;", "Y", false},
      {"TYPE P = ^R; R = RECORD N: P END; Q = ^S; S = RECORD N: Q END; VAR X: P; Y: Q;", "Y",
       false},
      // sets compare their element types
      {"VAR X: SET OF CHAR; Y: SET OF 'A'..'Z';", "Y", true},
      {"VAR X: SET OF CHAR; Y: SET OF 0..9;", "Y", false},
      {"TYPE E1 = (A, B); E2 = (C, D); VAR X: SET OF E1; Y: SET OF E2;", "Y", false},
      // arrays compare element types and sizes, not index types
      {"VAR X: ARRAY [1..4] OF CHAR; Y: ARRAY [5..8] OF CHAR;", "Y", true},
      {"VAR X: ARRAY [1..4] OF CHAR; Y: ARRAY [1..5] OF CHAR;", "Y", false},
      {"VAR X: ARRAY [1..2] OF INTEGER; Y: ARRAY [1..4] OF CHAR;", "Y", false},
      {"VAR X: ARRAY [1..4] OF CHAR; Y: ARRAY [1..2, 1..2] OF CHAR;", "Y", false},
      {"VAR X: ARRAY [1..4] OF CHAR;", "'ABCD'", true},
      {"VAR X: ARRAY ['A'..'D'] OF CHAR;", "'WXYZ'", true},
      {"VAR X: ARRAY [1..4] OF CHAR;", "'ABC'", false},
      {"VAR X: ARRAY [1..1] OF CHAR;", "''", false},
      {"CONST S = 'AB'; VAR X: ARRAY [1..2] OF CHAR;", "S", true},
      // records by identity
      {"TYPE R = RECORD A: CHAR END; VAR X, Y: R;", "Y", true},
      {"VAR X: RECORD A: CHAR END; Y: RECORD A: CHAR END;", "Y", false},
  };
  for (const CASE& C : CASES) {
    RESULT RES = COMPILE(PROGRAM(C.DECLS, "X := " + C.VALUE));
    NUMS ERRS = RES.ERRNUMS();
    NUMS WANT;
    if (C.VALUE == "Z") WANT.push_back(104);
    if (!C.OK) WANT.push_back(129);
    EXPECT_EQ(ERRS, WANT) << C.DECLS << " X := " << C.VALUE << "\n" << RES.LISTING;
  }
}

// "NAME1 = FIRST; NAME2 = ^NAME1; ..." up to NAMEN, one type to a line;
// with ARRAYS each link is ARRAY [1..1] OF the one before instead.
std::string CHAIN(const std::string& NAME, int N, const std::string& FIRST, bool ARRAYS = false) {
  std::string S = NAME + "1 = " + FIRST + ";\n";
  for (int K = 2; K <= N; ++K)
    S += NAME + std::to_string(K) + " = " + (ARRAYS ? "ARRAY [1..1] OF " : "^") + NAME +
         std::to_string(K - 1) + ";\n";
  return S;
}

// Comparisons that walk far down chains of types, past the walks short
// enough to go unremembered, give the results a fresh walk gives, in
// whatever order the pairs come. Each statement ends with ";" on a line
// of its own; the statements listed (counted from 1) report 129.
TEST(Declarations, ComparesLongChainsOfTypes) {
  const std::string P = CHAIN("P", 40, "^INTEGER"), Q = CHAIN("Q", 40, "^INTEGER");
  const std::string R = CHAIN("R", 40, "^CHAR");
  const std::string A = CHAIN("A", 40, "ARRAY [1..1] OF CHAR", true);
  const std::string B = CHAIN("B", 40, "ARRAY [1..1] OF CHAR", true);
  const std::string C = CHAIN("C", 40, "ARRAY [1..1] OF BOOLEAN", true);
  // P30 leads into a cycle of two, S30 into a cycle of three
  const std::string CYCLES = CHAIN("P", 30, "^PA") + "PA = ^PB; PB = ^PA;\n" + CHAIN("S", 30, "^SA") +
                             "SA = ^SB; SB = ^SC; SC = ^SA;\n";
  struct CASE {
    const char* WHY;
    std::string TYPES, VARS;
    std::vector<std::string> STATEMENTS;
    NUMS REJECTED;
  } CASES[] = {
      {"equal pointer chains, the deepest pair first", P + Q,
       "X40, X20: P40; Y40: Q40; Y39: Q39; Y20: Q20;",
       {"X40 := Y40", "X40^ := Y39", "X20^^^^^^^^^^^^^^^^^^^^ := Y20", "X40 := Y39"}, {4}},
      {"chains of different lengths", P + Q, "X: P40; Y: Q39; Z: Q38;",
       {"X := Y", "X^ := Y", "X := Z", "X^ := Y", "X^^ := Z"}, {1, 3}},
      {"the same chain against two others", P + Q + R, "X: P40; Y: Q40; Z: R40;",
       {"X := Y", "X := Z", "X := Y", "X := Z", "X^ := Z^"}, {2, 4, 5}},
      {"array chains that differ at the end", A + B + C, "X: A40; Y: B40; Z: C40;",
       {"X := Y", "X := Z", "Y := Z", "X := Y", "X[1] := Y[1]", "X[1] := Z[1]"}, {2, 3, 6}},
      {"chains into pointer cycles", CYCLES, "X: P30; Y: S30;", {"X := Y", "Y := X", "X^ := Y^"}, {}},
  };
  for (const CASE& C : CASES) {
    std::string PROGRAM = "TYPE\n" + C.TYPES + "VAR " + C.VARS + "\nBEGIN\n";
    const int FIRST = int(std::count(PROGRAM.begin(), PROGRAM.end(), '\n')) + 1;
    for (const std::string& STATEMENT : C.STATEMENTS) PROGRAM += STATEMENT + ";\n";
    RESULT RES = COMPILE(PROGRAM + "END.\n");
    NUMS LINES, WANT;
    for (const REPORT& REP : RES.LST.REPORTS)
      for (const MARK& M : REP.MARKS) LINES.push_back(M.NMR == 129 ? REP.LINE - FIRST + 1 : -M.NMR);
    EXPECT_EQ(LINES, C.REJECTED) << C.WHY << "\n" << RES.LISTING.substr(0, 1200);
  }
}

// A chain of N + N types with N assignments each comparing two chains of
// up to N: the steps all the comparisons take grow with N, not N squared.
TEST(Declarations, ComparesLongChainsInLinearTime) {
  auto STEPS = [](int N) {
    std::string S = "TYPE\n" + CHAIN("P", N, "^INTEGER") + CHAIN("Q", N, "^INTEGER") + "VAR\n";
    for (int K = 1; K <= N; ++K) S += "X" + std::to_string(K) + ": P" + std::to_string(K) + "; Y" +
                                      std::to_string(K) + ": Q" + std::to_string(K) + ";\n";
    S += "BEGIN\n";
    for (int K = N; K >= 1; --K) S += "X" + std::to_string(K) + " := Y" + std::to_string(K) + ";\n";
    RESULT RES = COMPILE(S + "END.\n");
    EXPECT_EQ(RES.LST.SUMMARY, "No errors in T.PAS") << N;
    return KESTRIN::COMPTYPESSTEPS;
  };
  const uint64_t SMALL = STEPS(1000), LARGE = STEPS(2000);
  EXPECT_LT(SMALL, 40u * 1000) << "steps for 1000 types";
  EXPECT_LT(LARGE, 2 * SMALL + SMALL / 4) << "1000 types: " << SMALL << " steps, 2000: " << LARGE;
}

// ------------------------------------------------------------ scopes

TEST(Declarations, ResolvesNamesThroughTheScopes) {
  const std::vector<BODYCASE> CASES = {
      // a duplicate: uses meet the first declaration
      {"A := 5", "1:18:101", "5 128 8", "VAR A: INTEGER; A: CHAR;"},
      // names equal in 8 characters are one name
      {"ABCDEFGHXYZ := 5", "1:34:101", "5 128 8", "VAR ABCDEFGH1: INTEGER; ABCDEFGH2: CHAR;"},
      // ABC and ABCD are two names
      {"ABC := 1; ABCD := 'A'", "", "1 128 8 160 0 65 112 9", "VAR ABC: INTEGER; ABCD: CHAR;"},
      // a variable named after a standard function
      {"ORD := 3", "", "3 128 8", "VAR ORD: INTEGER;"},
      // a variable named after a standard procedure
      {"WRITELN := FALSE", "", "0 112 7", "VAR WRITELN: BOOLEAN;"},
      // a type named after a standard type
      {"X := 'A'", "", "160 0 65 112 7", "TYPE INTEGER = CHAR; VAR X: INTEGER;"},
      // a constant named after a standard constant
      {"X := TRUE", "", "5 128 8", "CONST TRUE = 5; VAR X: INTEGER;"},
      // the standard constants
      {"B := TRUE; B := FALSE; P := NIL", "", "1 112 7 0 112 7 0 128 9",
       "VAR B: BOOLEAN; P: ^INTEGER;"},
      // X at 8, R1 of 3 bytes at 11, R2 of 5 at 16, C at 17.
      // each record keeps its own fields
      {"A := X.B; A := Y.A; C := Y.B; C := X.A", "",
       "16 11 185 155 128 8 16 16 180 0 3 155 128 8 16 16 180 0 2 154 112 17 16 11 154 112 17",
       "TYPE R1 = RECORD A: CHAR; B: INTEGER END; R2 = RECORD Z: INTEGER; B: CHAR; A: INTEGER "
       "END;\n"
       "VAR A: INTEGER; X: R1; Y: R2; C: CHAR;"},
      // an enumeration inside a record belongs to the block
      {"X.P := Q", "1:43:101 2:10:152", "1", "TYPE R = RECORD F: (P, Q) END; VAR X: R; P: CHAR;"},
      // V at 9, I at 11; X is the field at offset 1 and has the type INTEGER.
      // a field named INTEGER is passed over with 103
      {"I := V.X", "1:42:103", "16 9 185 155 128 11",
       "TYPE R = RECORD INTEGER: CHAR; X: INTEGER END; VAR V: R; I: INTEGER;"},
  };
  CHECKBODIES("", CASES);
}

TEST(Declarations, SeparatesOuterAndInnerScopes) {
  struct CASE {
    const char* WHY;
    std::string SOURCE, ROUTINE, MAIN;
    NUMS ERRORS;
  } CASES[] = {
      {"the inner declaration hides the outer one, without 101",
       "VAR X: INTEGER;\nPROCEDURE P; VAR X: CHAR; BEGIN X := 'A' END;\nBEGIN X := 1 END.\n",
       "160 0 65 112 7", "1 128 8", {}},
      {"a wrong class inside, the outer variable is used",
       "VAR X: INTEGER;\nPROCEDURE P; CONST X = 1; BEGIN X := 2 END;\nBEGIN X := 3 END.\n",
       "2 129 8", "3 128 8", {103}},
      // Q is an enumeration constant of the procedure's scope, which the
      // statement meets before the outer variable Q.
      {"enumeration constants of a record type go to the routine's scope",
       "VAR Q: CHAR;\nPROCEDURE PR; TYPE R = RECORD F: (P, Q) END; BEGIN Q := 'A' END;\n"
       "BEGIN Q := 'B' END.\n",
       "160 0 65 113 7", "160 0 66 112 7", {103}},
      // The record's field X is gone when R opens its scope at the same
      // level; C = X is the outer constant, and R's own X is found after.
      {"a name of a closed scope at the same level, then declared there",
       "CONST X = 3;\nTYPE REC = RECORD X: BOOLEAN END;\nVAR V: INTEGER;\n"
       "PROCEDURE R; CONST D = 1; C = X; VAR X: CHAR; BEGIN X := 'A' END;\nBEGIN V := X END.\n",
       "160 0 65 112 7", "3 128 8", {}},
  };
  for (const CASE& C : CASES) {
    RESULT RES = COMPILE(C.SOURCE);
    EXPECT_EQ(RES.ERRNUMS(), C.ERRORS) << C.WHY << "\n" << RES.LISTING;
    EXPECT_EQ(SHOW(ROUTINEBODY(RES, 1)), C.ROUTINE) << C.WHY;
    EXPECT_EQ(SHOW(STATEMENTCODE(RES)), C.MAIN) << C.WHY;
  }
}

// The completion of a forward declaration reopens the routine's scope at
// its first parameter: the parameters are there again, and what lies
// outside that subtree (a name of a group rejected at the heading, kept in
// the scope but not in the parameter chain) is not.
TEST(Declarations, ReopensAForwardRoutineAtItsParameters) {
  struct CASE {
    const char* WHY;
    std::string SOURCE, ROUTINE;
    NUMS ERRORS;
  } CASES[] = {
      // A at 8, B at 10; the local A (101) at 11, C at 13; uses meet the
      // parameter A.
      {"a local of a parameter's name",
       "PROCEDURE P(A, B: INTEGER); FORWARD;\n"
       "PROCEDURE P; VAR A: CHAR; C: INTEGER; BEGIN B := 1; A := 2; C := 3 END;\nBEGIN END.\n",
       "1 128 10 2 128 8 3 128 13", {101}},
      // X has no colon (7, 5) and is the scope's root; A goes left of it.
      // The reopened scope is A's subtree, so X is the outer CHAR at 7.
      {"the rejected group's name is outside the reopened scope",
       "VAR X: CHAR;\nPROCEDURE P(X; A: INTEGER); FORWARD;\n"
       "PROCEDURE P; VAR B: INTEGER; BEGIN A := 1; X := 'C'; B := 2 END;\nBEGIN END.\n",
       "1 128 8 160 0 67 113 7 2 128 10", {7, 5}},
      {"and a local of its name is no duplicate",
       "PROCEDURE P(A; X: INTEGER); FORWARD;\n"
       "PROCEDURE P; VAR A: INTEGER; BEGIN X := 1; A := 2 END;\nBEGIN END.\n",
       "1 128 8 2 128 10", {7, 5}},
      // Q's parameter A lies at the same level as P's, in a scope closed
      // before P's is reopened: P's A is the INTEGER at 8.
      {"a routine between them declares the parameter's name again",
       "VAR A: CHAR;\nPROCEDURE P(A: INTEGER); FORWARD;\nPROCEDURE Q(A: CHAR); BEGIN A := 'X' END;\n"
       "PROCEDURE P; BEGIN A := 1 END;\nBEGIN END.\n",
       "1 128 8", {}},
  };
  for (const CASE& C : CASES) {
    RESULT RES = COMPILE(C.SOURCE);
    EXPECT_EQ(RES.ERRNUMS(), C.ERRORS) << C.WHY << "\n" << RES.LISTING;
    EXPECT_EQ(SHOW(ROUTINEBODY(RES, 1)), C.ROUTINE) << C.WHY;
  }
}

}  // namespace
