// Control statements end to end: the jump shapes of IF, WHILE, REPEAT and
// FOR, the CASE statement with its jump table, forward jumps planted in the
// buffer or by fix-up records, and what is (and is not) emitted after the
// errors of these statements.
//
// Most programs put a filler procedure of 97 bytes in front of the main
// program, so that the main program's ENT occupies 97..99 and its first
// statement starts at code address 100; absolute jump targets can then be
// read straight off the expected bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/HARNESS.h"

using namespace KTEST;

namespace {

// ENT (3) + 31 assignments of 3 bytes + RET (1) = 97 bytes, on lines 2..5.
std::string FILLER() {
  std::string S = "PROCEDURE FILL; VAR K: INTEGER; BEGIN K := 1";
  for (int N = 1; N < 31; ++N) S += (N % 10 == 1 ? ";\nK := 1" : "; K := 1");
  return S + " END;";
}

// DECLS (one line) on line 1, the filler on lines 2 to 5, "BEGIN BODY" on
// line 6.
std::string AT100(const std::string& DECLS, const std::string& BODY) {
  return PROGRAM(DECLS + "\n" + FILLER(), BODY);
}

// The statement code of a program made by AT100, checking where it starts.
BYTEVEC CODEAT100(const RESULT& RES) {
  EXPECT_EQ(RES.OBJ.ROUTINES.size(), 2u);
  if (RES.OBJ.ROUTINES.size() == 2) {
    EXPECT_EQ(RES.OBJ.ROUTINES[1].START, 97u);
  }
  return STATEMENTCODE(RES);
}

BYTEVEC REPEATED(const std::string& PIECE, int N) {
  BYTEVEC OUT;
  for (int K = 0; K < N; ++K) OUT = OUT + BYTES(PIECE);
  return OUT;
}

std::string STATEMENTS(const std::string& ONE, int N) {
  std::string S = ONE;
  for (int K = 1; K < N; ++K) S += "; " + ONE;
  return S;
}

// B BOOLEAN at 7, X INTEGER at 10 (a CHAR between them at 8).
const char* BX = "VAR B: BOOLEAN; PAD: CHAR; X: INTEGER;";
// I INTEGER at 8, X INTEGER at 10, D CHAR at 11, C CHAR at 12.
const char* IX = "VAR X, I: INTEGER; C, D: CHAR;";
// X INTEGER at 8, K of an enumeration at 9, SR of 1..10 at 11.
const char* EK = "TYPE COL = (RED, GREEN, BLUE); VAR X: INTEGER; K: COL; SR: 1..10;";

// The cases of the tables below: their declarations (one line) on line 1,
// the filler on lines 2 to 5, the body on line 6, its code from address 100.
const BODYFRAME AT100FRAME = {AT100, CODEAT100};

TEST(Statements, ConditionalsAndLoopsAtAddress100) {
  const std::vector<BODYCASE> CASES = {
      {"IF B THEN X := 1", "", "80 7 177 0 108 1 128 10", BX},
      {"IF B THEN X := 1 ELSE X := 2", "", "80 7 177 0 111 1 128 10 178 0 114 2 128 10", BX},
      // An empty ELSE part still gets its jump.
      {"IF B THEN X := 1 ELSE", "", "80 7 177 0 111 1 128 10 178 0 111", BX},
      {"IF B THEN ELSE X := 2", "", "80 7 177 0 108 178 0 111 2 128 10", BX},
      {"IF X < 5 THEN B := TRUE", "", "96 10 5 147 177 0 110 1 112 7", BX},
      {"WHILE B DO X := 1", "", "80 7 177 0 111 1 128 10 178 0 100", BX},
      {"WHILE NOT B DO", "", "80 7 172 177 0 109 178 0 100", BX},
      {"REPEAT X := 1 UNTIL B", "", "1 128 10 80 7 177 0 100", BX},
      {"REPEAT X := 1; X := 2; UNTIL X = 2", "", "1 128 10 2 128 10 96 10 2 150 177 0 100", BX},
      {"IF B THEN IF B THEN X := 1 ELSE X := 2", "",
       "80 7 177 0 119 80 7 177 0 116 1 128 10 178 0 119 2 128 10", BX},
      {"FOR I := 1 TO 10 DO X := I", "", "16 8 1 10 1 178 0 112 96 8 128 10 145 0 108", IX},
      {"FOR I := 10 DOWNTO 1 DO X := I", "", "16 8 10 1 5 178 0 112 96 8 128 10 145 0 108", IX},
      {"FOR I := X TO X + 1 DO", "", "16 8 96 10 96 10 1 162 1 178 0 112 145 0 112", IX},
      // A CHAR control variable: flag 0 counting up, 4 counting down.
      {"FOR C := 'A' TO 'Z' DO D := C", "",
       "16 12 160 0 65 160 0 90 0 178 0 116 80 12 112 11 145 0 112", IX},
      {"FOR C := 'Z' DOWNTO 'A' DO D := C", "",
       "16 12 160 0 90 160 0 65 4 178 0 116 80 12 112 11 145 0 112", IX},
      // An enumeration of three constants is 1 byte, a literal subrange 2.
      {"FOR K := RED TO BLUE DO X := 1", "", "16 9 0 2 0 178 0 111 1 128 8 145 0 108", EK},
      {"FOR K := BLUE DOWNTO RED DO", "", "16 9 2 0 4 178 0 108 145 0 108", EK},
      {"FOR SR := 1 TO 10 DO X := 2", "", "16 11 1 10 1 178 0 111 2 128 8 145 0 108", EK},
  };
  CHECKBODIES("", CASES, AT100FRAME);
}

TEST(Statements, CaseTablesAtAddress100) {
  const std::vector<BODYCASE> CASES = {
      {"CASE I OF 1: X := 1; 3: X := 2 END", "",
       "96 8 178 0 120 178 0 133 1 128 10 178 0 105 2 128 10 178 0 105 "
       "182 0 1 0 3 0 0 0 108 0 0 0 114",
       IX},
      {"CASE I OF 1: X := 1; 3: X := 2 ELSE X := 0 END", "",
       "96 8 178 0 120 178 0 139 1 128 10 178 0 105 2 128 10 178 0 105 "
       "182 0 1 0 3 0 133 0 108 0 0 0 114 0 128 10 178 0 105",
       IX},
      // Labels in descending order give the ascending table.
      {"CASE I OF 3: X := 2; 1: X := 1 END", "",
       "96 8 178 0 120 178 0 133 2 128 10 178 0 105 1 128 10 178 0 105 "
       "182 0 1 0 3 0 0 0 114 0 0 0 108",
       IX},
      {"CASE I OF 2: X := 2; 3: X := 3; 1: X := 1 END", "",
       "96 8 178 0 126 178 0 139 2 128 10 178 0 105 3 128 10 178 0 105 1 128 10 178 0 105 "
       "182 0 1 0 3 0 0 0 120 0 108 0 114",
       IX},
      {"CASE I OF 3, 1: X := 1 END", "",
       "96 8 178 0 114 178 0 127 1 128 10 178 0 105 182 0 1 0 3 0 0 0 108 0 0 0 108", IX},
      // Semicolons before END and before ELSE are accepted.
      {"CASE I OF 1: X := 1; END", "",
       "96 8 178 0 114 178 0 123 1 128 10 178 0 105 182 0 1 0 1 0 0 0 108", IX},
      {"CASE I OF 1: X := 1; ELSE X := 0 END", "",
       "96 8 178 0 114 178 0 129 1 128 10 178 0 105 182 0 1 0 1 0 123 0 108 0 128 10 178 0 105",
       IX},
      // An element with several statements and an empty element.
      {"CASE I OF 5: BEGIN X := 1; X := 2 END; 6: END", "",
       "96 8 178 0 120 178 0 131 1 128 10 2 128 10 178 0 105 178 0 105 182 0 5 0 6 0 0 0 108 0 117",
       IX},
      // A CHAR selector: the labels are character codes.
      {"CASE C OF 'A': X := 1; 'C': X := 2 END", "",
       "80 12 178 0 120 178 0 133 1 128 10 178 0 105 2 128 10 178 0 105 "
       "182 0 65 0 67 0 0 0 108 0 0 0 114",
       IX},
      // Negative bounds in two's complement, high byte first.
      {"CASE I OF -1: X := 1; 1: X := 2 END", "",
       "96 8 178 0 120 178 0 133 1 128 10 178 0 105 2 128 10 178 0 105 "
       "182 255 255 0 1 0 0 0 108 0 0 0 114",
       IX},
      {"CASE I OF -299: X := 2; -300: X := 1 END", "",
       "96 8 178 0 120 178 0 131 2 128 10 178 0 105 1 128 10 178 0 105 "
       "182 254 212 254 213 0 0 0 114 0 108",
       IX},
      {"CASE I OF -32768: X := 1 END", "",
       "96 8 178 0 114 178 0 123 1 128 10 178 0 105 182 128 0 128 0 0 0 0 108", IX},
  };
  CHECKBODIES("", CASES, AT100FRAME);
}

// Labels 0 and 1000: a table of 1001 entries, most of them empty, long
// enough that the exit jump is planted by a fix-up record.
TEST(Statements, CaseTableSpansFromLowestToHighestLabel) {
  RESULT RES = COMPILE(AT100(IX, "CASE I OF 1000: X := 2; 0: X := 1 END"));
  EXPECT_EQ(RES.LISTING, "No errors in T.PAS\n");
  // Exit at 120 + 5 (XJP and bounds) + 2 (else) + 2 * 1001 = 2129 = 8 * 256 + 81.
  BYTEVEC WANT = BYTES(
      "96 8 178 0 120 178 8 81 2 128 10 178 0 105 1 128 10 178 0 105 182 0 0 3 232 0 0 0 114");
  WANT = WANT + REPEATED("0 0", 999) + BYTES("0 108");
  EXPECT_EQ(SHOW(CODEAT100(RES)), SHOW(WANT));
  EXPECT_NE(FIXUPS(RES).find("106:2129"), std::string::npos) << FIXUPS(RES);
}

// Forward jumps whose operands have left the 30-byte buffer by the time
// their target is reached are planted by fix-up records; those still
// buffered are patched in place.
TEST(Statements, ForwardJumpsPlantedAfterTheirBytesLeftTheBuffer) {
  {
    // 100 WHILE test, 105 IF test, 110..145 twelve stores, 146 UJP over
    // the ELSE, 149 ELSE part, 152 loop jump, 155 exit.
    RESULT RES = COMPILE(
        AT100(BX, "WHILE B DO IF B THEN BEGIN " + STATEMENTS("X := 1", 12) + " END ELSE X := 2"));
    EXPECT_EQ(RES.LISTING, "No errors in T.PAS\n");
    BYTEVEC WANT = BYTES("80 7 177 0 155 80 7 177 0 149") + REPEATED("1 128 10", 12) +
                   BYTES("178 0 152 2 128 10 178 0 100");
    EXPECT_EQ(SHOW(CODEAT100(RES)), SHOW(WANT));
    std::string F = FIXUPS(RES);
    for (const char* P : {"108:149", "147:152", "103:155"})
      EXPECT_NE(F.find(P), std::string::npos) << P << " in " << F;
  }
  {
    // 100 FOR head, 105 UJP, 108..140 eleven stores, 141 FOR, 144 REPEAT test.
    RESULT RES = COMPILE(AT100(
        IX, "REPEAT FOR I := 1 TO 10 DO BEGIN " + STATEMENTS("X := 1", 11) + " END UNTIL I = 0"));
    EXPECT_EQ(RES.LISTING, "No errors in T.PAS\n");
    BYTEVEC WANT = BYTES("16 8 1 10 1 178 0 141") + REPEATED("1 128 10", 11) +
                   BYTES("145 0 108 96 8 0 150 177 0 100");
    EXPECT_EQ(SHOW(CODEAT100(RES)), SHOW(WANT));
    EXPECT_NE(FIXUPS(RES).find("106:141"), std::string::npos) << FIXUPS(RES);
  }
  {
    // The FJP operand straddles the first flush (high byte at 29, the last
    // place of the buffer): planted by a fix-up.
    RESULT RES = COMPILE(PROGRAM("VAR I: INTEGER; B: BOOLEAN;",
                                 "I := 16; " + STATEMENTS("I := 1", 6) + "; IF B THEN I := 2"));
    EXPECT_EQ(RES.LISTING, "No errors in T.PAS\n");
    EXPECT_EQ(SHOW(RES.MAINCODE()), SHOW(BYTES("181 0 3 160 0 16 128 8") + REPEATED("1 128 8", 6) +
                                         BYTES("80 9 177 0 34 2 128 8 161")));
    EXPECT_EQ(FIXUPS(RES), "29:34 1:3");
  }
  {
    // The operand fills places 28 and 29 and is planted before a 31st
    // byte arrives: patched in the full buffer.
    RESULT RES = COMPILE(PROGRAM("VAR I: INTEGER; B: BOOLEAN;",
                                 "I := 16; I := 16; " + STATEMENTS("I := 1", 4) + "; IF B THEN"));
    EXPECT_EQ(RES.LISTING, "No errors in T.PAS\n");
    EXPECT_EQ(SHOW(RES.MAINCODE()), SHOW(BYTES("181 0 3 160 0 16 128 8 160 0 16 128 8") +
                                         REPEATED("1 128 8", 4) + BYTES("80 9 177 0 30 161")));
    EXPECT_EQ(FIXUPS(RES), "1:3");
  }
  {
    // A short IF is planted in the buffer: the only fix-ups are the two
    // filler's ENT operand at 1; the main program's is still buffered.
    RESULT RES = COMPILE(AT100(BX, "IF B THEN X := 1"));
    EXPECT_EQ(FIXUPS(RES), "1:2");
  }
}

// Column k of the body is position 6 + k of line 6 ("BEGIN " comes first).
TEST(Statements, ErrorsOfConditionalsAndLoops) {
  const std::vector<BODYCASE> CASES = {
      // 144: the jump is emitted all the same.
      {"IF X THEN X := 1", "6:16:144", "96 10 177 0 108 1 128 10", BX},
      {"WHILE X DO X := 1", "6:17:144", "96 10 177 0 111 1 128 10 178 0 100", BX},
      {"REPEAT X := 1 UNTIL X", "7:4:144", "1 128 10 96 10 177 0 100", BX},
      // 52 and 54: the statement is compiled from the current symbol.
      {"IF B BEGIN X := 1 END", "6:17:52", "80 7 177 0 108 1 128 10", BX},
      {"WHILE B BEGIN X := 1 END", "6:20:54", "80 7 177 0 111 1 128 10 178 0 100", BX},
      // A string constant as a condition loads nothing; the jump follows.
      {"IF 'AB' THEN X := 1", "6:19:144", "177 0 106 1 128 10", BX},
      // 53: no condition, no jump.
      {"REPEAT X := 1", "7:4:53", "1 128 10", BX},
  };
  CHECKBODIES("", CASES, AT100FRAME);
}

TEST(Statements, ErrorsOfForLoops) {
  const std::vector<BODYCASE> CASES = {
      // 145 on the limit: no UJP before the body, so neither the planting
      // nor the FOR instruction follows it.
      {"FOR I := 1 TO 'Z' DO X := 1", "6:27:145", "16 8 1 1 128 10", IX},
      {"FOR I := 'A' TO 9 DO X := 1", "6:22:145", "16 8 9 1 178 0 110 1 128 10 145 0 107", IX},
      // 144: a limit of a structured type is not loaded.
      {"FOR I := 1 TO S DO X := 1", "6:25:144", "16 8 1 16 14 1 128 10",
       "VAR X, I: INTEGER; S: ARRAY [1..4] OF CHAR;"},
      // A limit without type: no UJP, so no planting and no FOR either.
      {"FOR I := 1 TO Z DO X := 1", "6:22:104", "16 8 1 1 128 10", IX},
      // 55: no limit at all.
      {"FOR I := 1 DO X := 1", "6:20:55", "16 8 1 1 128 10", IX},
      // 51: no initial value; the limit is still accepted.
      {"FOR I TO 10 DO X := 1", "6:15:51", "16 8 10 1 178 0 110 1 128 10 145 0 107", IX},
      // 54: the body is compiled from the current symbol.
      {"FOR I := 1 TO 2 BEGIN X := 1 END", "6:28:54", "16 8 1 2 1 178 0 111 1 128 10 145 0 108",
       IX},
      // A control variable without type and an accepted limit: the flag
      // byte is that of a 2-byte variable, 1 up and 5 down.
      {"FOR Z := 1 TO 10 DO X := 1", "6:12:104", "17 0 1 10 1 178 0 111 1 128 10 145 0 108", IX},
      {"FOR Z := 10 DOWNTO 1 DO X := 1", "6:12:104", "17 0 10 1 5 178 0 111 1 128 10 145 0 108",
       IX},
      // 143: the address is pushed, then the variable loses its type.
      {"FOR S := 1 TO 2 DO X := 1", "6:12:143", "16 14 1 2 1 178 0 111 1 128 10 145 0 108",
       "VAR X, I: INTEGER; S: ARRAY [1..4] OF CHAR;"},
      {"FOR P := 1 TO 2 DO X := 1", "6:12:143", "16 12 1 2 1 178 0 111 1 128 10 145 0 108",
       "VAR X, I: INTEGER; P: ^INTEGER;"},
      // 2: no identifier after FOR.
      {"FOR := 1 TO 10 DO X := 1", "6:13:2", "1 10 1 178 0 109 1 128 10 145 0 106", IX},
  };
  CHECKBODIES("", CASES, AT100FRAME);
}

// 155: a VAR parameter as the control variable pushes no address; the
// flag byte is then that of a 2-byte variable.
TEST(Statements, ForOverAVarParameterPushesNoAddress) {
  RESULT RES = COMPILE(
      "PROCEDURE P(VAR V: INTEGER); VAR X: INTEGER;\n"
      "BEGIN FOR V := 1 TO 2 DO X := 1 END;\n"
      "BEGIN END.\n");
  EXPECT_EQ(MARKS(RES), "2:12:155");
  // ENT at 0, FOR head at 3: 1 2 1, UJP at 6, body at 9, FOR at 12.
  EXPECT_EQ(SHOW(RES.CODE(1)), "181 0 4 1 2 1 178 0 12 1 128 10 145 0 9 161");
}

TEST(Statements, ErrorsOfCaseStatements) {
  const std::vector<BODYCASE> CASES = {
      // 156: the second label 1 is entered too; one entry per label.
      {"CASE I OF 1: X := 1; 1: X := 2 END", "6:30:156",
       "96 8 178 0 120 178 0 131 1 128 10 178 0 105 2 128 10 178 0 105 182 0 1 0 1 0 0 0 108 0 114",
       IX},
      // 147: the label is not entered, and its element ends without a jump.
      {"CASE I OF 'A': X := 1; 2: X := 2 END", "6:21:147",
       "96 8 178 0 117 178 0 126 1 128 10 2 128 10 178 0 105 182 0 2 0 2 0 0 0 111", IX},
      // 157 alone: no table; both leading jumps lead past the elements.
      {"CASE I OF 'A': X := 1 END", "6:21:147 6:32:157", "96 8 178 0 111 178 0 111 1 128 10", IX},
      // 157 with ELSE: the ELSE part and its jump, nothing planted for the
      // missing else entry.
      {"CASE I OF 'A': X := 1 ELSE X := 2 END", "6:21:147 6:33:157",
       "96 8 178 0 111 178 0 117 1 128 10 2 128 10 178 0 105", IX},
      // 144: the labels are still read and entered.
      {"CASE S OF 1: X := 1 END", "6:16:144",
       "16 14 178 0 114 178 0 123 1 128 10 178 0 105 182 0 1 0 1 0 0 0 108",
       "VAR X, I: INTEGER; S: ARRAY [1..4] OF CHAR;"},
      // 5: the statement is compiled from the current symbol.
      {"CASE I OF 1 BEGIN X := 1 END END", "6:24:5",
       "96 8 178 0 114 178 0 123 1 128 10 178 0 105 182 0 1 0 1 0 0 0 108", IX},
      // Labels beyond the 16-bit integers report 302 and make no entry.
      {"CASE I OF 1: X := 1; $10000: X := 2 END", "6:35:302",
       "96 8 178 0 117 178 0 126 1 128 10 178 0 105 2 128 10 182 0 1 0 1 0 0 0 108", IX},
      {"CASE I OF 1: X := 1; 32768: X := 2 END", "6:34:302",
       "96 8 178 0 117 178 0 126 1 128 10 178 0 105 2 128 10 182 0 1 0 1 0 0 0 108", IX},
      {"CASE I OF -32769: X := 2; 1: X := 1 END", "6:24:302",
       "96 8 178 0 117 178 0 126 2 128 10 1 128 10 178 0 105 182 0 1 0 1 0 0 0 111", IX},
      // 13: the ELSE part ends at its semicolon, so END is missing there;
      // the exit jump is planted all the same.
      {"CASE I OF 1: X := 1; ELSE X := 2 ; X := 3", "6:41:13",
       "96 8 178 0 114 178 0 129 1 128 10 178 0 105 182 0 1 0 1 0 123 0 108 2 128 10 178 0 105 "
       "3 128 10",
       IX},
  };
  CHECKBODIES("", CASES, AT100FRAME);
}

// A label far outside the 16-bit range must neither hang the compiler nor
// write a gigantic table.
TEST(Statements, HugeCaseLabelMakesNoTable) {
  RESULT RES = COMPILE(AT100(IX, "CASE I OF $7FFFFFFF: X := 1; 0: X := 2 END"));
  EXPECT_EQ(MARKS(RES), "6:27:302");
  EXPECT_LT(CODEAT100(RES).size(), 40u);
}

// Past 65535 the code address wraps (after error 253). A forward jump whose
// emission writes out the buffer across the wrap keeps the operand location
// the object files have always had: the FJP's is counted back from the end
// of the instruction, so it is planted in the buffer while its bytes are
// there; the UJP's is counted on from its opcode, so it is planted by a
// fix-up record even then. Each "I := I" is 4 bytes, each "I := 1" 3, from
// address 3; a code record holds 30 bytes, and the one at 65520 is the last
// before the wrap.
TEST(Statements, ForwardJumpsAcrossTheWrapOfTheCodeAddress) {
  auto SOURCE = [](int SELF, int ONES, const std::string& LAST) {
    std::string S = "VAR B: BOOLEAN; I: INTEGER;\nBEGIN";
    for (int K = 0; K < SELF + ONES; ++K)
      S += (K % 14 == 0 ? "\n" : " ") + std::string(K < SELF ? "I := I;" : "I := 1;");
    return S + "\n" + LAST + "\nEND.\n";
  };
  // The FJP's opcode at 65549, its operand at 14 and 15 behind the wrap.
  RESULT FJP = COMPILE(SOURCE(16386, 0, "IF B THEN I := I"));
  EXPECT_EQ(FIXUPS(FJP), "1:3");  // the ENT operand only
  EXPECT_EQ(FJP.ERRNUMS(), std::vector<int>{253});
  // The FOR loop's UJP at 65549, its operand at 14 and 15 behind the wrap.
  RESULT UJP = COMPILE(SOURCE(16383, 3, "FOR I := 1 TO 2 DO I := I"));
  EXPECT_EQ(FIXUPS(UJP), "14:20 1:3");
}
}  // namespace
