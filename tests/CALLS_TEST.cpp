// Calls of declared routines (opening, actual parameters, call instruction,
// result byte), READ/READLN and WRITE/WRITELN, the other standard routines,
// and whole programs checked against their object files in tests/programs.
#include <cstdio>

#include <gtest/gtest.h>

#include "harness/HARNESS.h"

using namespace KTEST;

namespace {

// I at 8, CH at 9; P is routine 1, F 2, G 3, E external 4096.
const std::string CALLDECLS =
    "VAR I: INTEGER; CH: CHAR;\n"
    "PROCEDURE P(A: INTEGER; VAR B: INTEGER; C: CHAR); BEGIN END;\n"
    "FUNCTION F(X: INTEGER): INTEGER; BEGIN F := F(X) END;\n"
    "FUNCTION G: CHAR; BEGIN END;\n"
    "PROCEDURE E(X: INTEGER); EXTERN = 4096;\n"
    "FUNCTION EF(X: INTEGER): CHAR; EXTERN = 5;\n";

TEST(Calls, CompilesTheCallTable) {
  CHECKBODIES(CALLDECLS, {
                             {"P(I, I, CH)", "", "48 96 8 16 8 80 9 190 1"},
                             {"I := F(3)", "", "64 2 3 190 2 128 8"},
                             // F among P's actuals: the size byte and CUPS.
                             {"P(F(I), I, CH)", "", "48 64 2 96 8 190 2 16 8 80 9 5 191 1"},
                             {"CH := G", "", "64 1 190 3 192 112 9"},
                             {"E(I)", "", "96 8 2 187 16 0"},
                             // An external function: no opening, but FRB after it, and
                             // it counts as a call among the actuals of F.
                             {"CH := EF(1)", "", "1 2 187 0 5 192 112 9"},
                             {"I := F(ORD(EF(1)))", "", "64 2 1 2 187 0 5 192 2 191 2 128 8"},
                             {"P(I, I, G)", "", "48 96 8 16 8 64 1 190 3 192 5 191 1"},
                         });
  // The recursive call inside F's body, one level deeper than F's heading.
  RESULT RES = COMPILE(PROGRAM(CALLDECLS, ""));
  EXPECT_EQ(SHOW(RES.CODE(2)), "181 0 2 65 2 96 8 190 2 128 0 161");
  EXPECT_EQ(RES.LISTING, "No errors in T.PAS\n");
}

TEST(Calls, CountsAndPushesEachKindOfParameter) {
  const std::string DECLS =
      "TYPE DIGITS = SET OF 0..9; REC = RECORD A, B, C, D, E: INTEGER END;\n"
      "  PAIR = RECORD A, B: CHAR END;\n"
      "VAR I: INTEGER; CH: CHAR; SV: DIGITS; RV: REC; PR: PAIR;\n"  // 8 9 17 27 29
      "PROCEDURE P(A: INTEGER; VAR B: INTEGER; C: CHAR); BEGIN END;\n"
      "FUNCTION F(X: INTEGER): INTEGER; BEGIN END;\n"
      "PROCEDURE M(A: INTEGER; S: DIGITS; C: CHAR; R: REC); BEGIN END;\n"
      "PROCEDURE BIG(S1, S2: DIGITS; A: INTEGER); BEGIN END;\n"
      "PROCEDURE PC(VAR C: CHAR); BEGIN END;\n"
      "PROCEDURE X; EXTERN = 300;\n"
      "PROCEDURE W(VAR V: INTEGER); BEGIN P(V, V, CH) END;\n";
  CHECKBODIES(
      DECLS,
      {
          // 2 + 8 + 1 + 2 bytes; the set is loaded, the record passed by address.
          {"M(F(1), SV, CH, RV)", "", "48 64 2 1 190 2 16 17 156 80 9 16 27 13 191 3"},
          // 18 bytes: the size byte is no longer an LDCI.
          {"BIG(SV, SV, F(1))", "", "48 16 17 156 16 17 156 64 2 1 190 2 18 191 4"},
          {"M(1, [1, 2, 3, 4], 'A', RV)", "", "48 1 186 120 0 0 0 0 0 0 0 160 0 65 16 27 190 3"},
          {"X", "", "0 187 1 44"},
          // A field of a direct 2-byte record: the LDA of its own offset.
          {"PC(PR.A)", "", "48 16 28 190 5"},
          {"PC(PR.B)", "", "48 16 29 190 5"},
          // Surplus actuals are compiled but neither loaded nor counted;
          // the call among them still turns CUP into CUPS.
          {"P(I, I, CH, RV, F(1))", "", "48 96 8 16 8 80 9 16 27 64 2 1 190 2 5 191 1"},
          // Each call clears the flag at its start.
          {"I := F(1) + F(2)", "", "64 2 1 190 2 64 2 2 190 2 162 128 8"},
          // Standard functions among the actuals leave the flag alone.
          {"P(ORD(CH), I, CH)", "", "48 80 9 16 8 80 9 190 1"},
          {"P(I, I, CHR(I))", "", "48 96 8 16 8 96 8 190 1"},
          // An actual without type is neither loaded nor counted.
          {"P(NOSUCH, I, CH)", "12:15:104", "48 16 8 80 9 190 1"},
      });
  // A VAR parameter passed on as a value and as a VAR actual, from level 2.
  RESULT RES = COMPILE(PROGRAM(DECLS, ""));
  EXPECT_EQ(SHOW(RES.CODE(7)), "181 0 2 49 96 8 155 96 8 81 9 190 1 161");
  EXPECT_EQ(RES.LISTING, "No errors in T.PAS\n");
}

// A string constant for a structured value parameter is copied into a
// temporary of the caller's frame; any other value only gets the address
// of its temporary. The temporaries raise the frame size in ENT.
TEST(Calls, PassesConstantsToStructuredValueParametersThroughTemporaries) {
  const std::string DECLS =
      "TYPE S5 = ARRAY [1..5] OF CHAR; R = RECORD A, B: INTEGER END;\n"
      "VAR I: INTEGER; X: S5;\n"  // 8, 13
      "PROCEDURE Q(S: S5); BEGIN END;\n"
      "PROCEDURE Q2(S: S5; T: S5); BEGIN END;\n"
      "PROCEDURE RR(V: R); BEGIN END;\n"
      "FUNCTION FI: INTEGER; BEGIN END;\n"
      "PROCEDURE VS(VAR S: S5); BEGIN END;\n";
  struct TCASE {
    std::string BODY, CODE;
    int FRAME;
    std::vector<int> ERRORS;
  } CASES[] = {
      {"Q(X)", "48 16 13 190 1", 7, {}},
      {"Q('HELLO')", "48 16 18 188 5 72 69 76 76 79 183 0 5 16 18 190 1", 12, {}},
      // The first temporary stays reserved until the list ends.
      {"Q2('ABCDE', 'VWXYZ')",
       "48 16 18 188 5 65 66 67 68 69 183 0 5 16 18"
       " 16 23 188 5 86 87 88 89 90 183 0 5 16 23 190 2",
       17, {}},
      // Two calls in turn reuse the same temporary.
      {"Q('HELLO'); Q('WORLD')",
       "48 16 18 188 5 72 69 76 76 79 183 0 5 16 18 190 1"
       " 48 16 18 188 5 87 79 82 76 68 183 0 5 16 18 190 1",
       12, {}},
      // The temporary takes the actual's size; the types still clash.
      {"Q('HI')", "48 16 15 188 2 72 73 183 0 2 16 15 190 1", 9, {142}},
      // A value: only the temporary's address, after the value's own code.
      {"RR(FI)", "48 64 2 190 4 16 15 2 191 3", 9, {142}},
      // A variable of the wrong type is still passed by address.
      {"Q(I)", "48 16 8 190 1", 7, {142}},
      // A VAR formal takes no constant.
      {"VS('ABCDE')", "48 190 5", 7, {154}},
  };
  for (const TCASE& C : CASES) {
    RESULT RES = COMPILE(PROGRAM(DECLS, C.BODY));
    BYTEVEC MAIN = RES.MAINCODE();
    EXPECT_EQ(SHOW(MAIN), SHOW(BYTES("181 0") + BYTEVEC{C.FRAME} + BYTES(C.CODE) + BYTES("161")))
        << C.BODY;
    EXPECT_EQ(RES.ERRNUMS(), C.ERRORS) << C.BODY;
  }
  // Inside a routine the temporary lies in the routine's own frame; beyond
  // offset 255 its address takes the 2-byte LDA.
  RESULT RES = COMPILE(
      "TYPE S5 = ARRAY [1..5] OF CHAR;\n"
      "VAR BG: ARRAY [1..250] OF CHAR;\n"
      "PROCEDURE Q(S: S5); BEGIN Q('ABCDE') END;\n"
      "BEGIN Q('HELLO') END.\n");
  EXPECT_EQ(SHOW(RES.CODE(1)),
            "181 0 12 16 13 96 8 183 0 5 49 16 18 188 5 65 66 67 68 69 183 0 5 16 18 190 1 161");
  EXPECT_EQ(SHOW(RES.MAINCODE()),
            "181 0 255 48 32 1 5 188 5 72 69 76 76 79 183 0 5 32 1 5 190 1 161");
  EXPECT_EQ(RES.LISTING, "No errors in T.PAS\n");
}

// A function whose heading lost its result type still opens its calls
// with the size byte 2, and no FRB follows.
TEST(Calls, OpensCallsOfFunctionsWithoutResultTypeWithSize2) {
  const std::string DECLS =
      "TYPE REC = RECORD A, B: INTEGER END;\n"
      "VAR I: INTEGER;\n"
      "FUNCTION FR: REC; BEGIN END;\n"
      "FUNCTION FN; BEGIN END;\n"
      "FUNCTION FA(A: INTEGER): REC; BEGIN END;\n";
  // The headings report 120, 123 and 120; the calls add nothing.
  const std::string HEADINGS = "3:17:120 4:13:123 5:29:120";
  CHECKBODIES(DECLS, {
                         {"I := FR", HEADINGS, "64 2 190 1"},
                         {"I := FN", HEADINGS, "64 2 190 2"},
                         // FN's value has no type, so it is not counted.
                         {"I := FA(FN)", HEADINGS, "64 2 64 2 190 2 0 191 3"},
                     });
}

// Assigning to a function's name outside its block reports 103 where an
// assignment to a standard function reports 150, and stores nothing. Inside
// the block, and in routines nested in it, the result at offset 0 is stored.
TEST(Calls, StoresFunctionResultsOnlyInsideTheFunction) {
  RESULT RES = COMPILE(
      "VAR I: INTEGER;\n"
      "FUNCTION F: INTEGER;\n"
      "  PROCEDURE INNER; BEGIN F := 7 END;\n"
      "  FUNCTION H: CHAR;\n"
      "    PROCEDURE DEEP; BEGIN F := 8; H := 'B' END;\n"
      "  BEGIN H := 'A'; F := 2 END;\n"
      "BEGIN F := 1 END;\n"
      "FUNCTION SIB: INTEGER; BEGIN F := 3; SIB := 4 END;\n"
      "BEGIN F := 5; I := 1; ORD := 6; I := 2 END.\n");
  EXPECT_EQ(SHOW(RES.CODE(2)), "181 0 0 7 129 0 161");                 // INNER
  EXPECT_EQ(SHOW(RES.CODE(4)), "181 0 0 8 130 0 160 0 66 113 0 161");  // DEEP
  EXPECT_EQ(SHOW(RES.CODE(3)), "181 0 0 160 0 65 112 0 2 129 0 161");  // H
  EXPECT_EQ(SHOW(RES.CODE(1)), "181 0 0 1 128 0 161");                 // F
  EXPECT_EQ(SHOW(RES.CODE(5)), "181 0 0 3 4 128 0 161");               // SIB
  EXPECT_EQ(SHOW(STATEMENTCODE(RES)), "5 1 128 8 6 2 128 8");
  ASSERT_EQ(RES.LST.REPORTS.size(), 2u);
  EXPECT_EQ(RES.LST.REPORTS[0].LINE, 8);
  ASSERT_EQ(RES.LST.REPORTS[0].MARKS.size(), 1u);
  EXPECT_EQ(RES.LST.REPORTS[0].MARKS[0].NMR, 103);
  ASSERT_EQ(RES.LST.REPORTS[1].MARKS.size(), 2u);
  // Same place relative to the name as 150 for the standard function.
  EXPECT_EQ(RES.LST.REPORTS[1].MARKS[0].NMR, 103);
  EXPECT_EQ(RES.LST.REPORTS[1].MARKS[1].NMR, 150);
  int F = int(RES.LST.REPORTS[1].TEXT.find("F :="));
  int ORD = int(RES.LST.REPORTS[1].TEXT.find("ORD :="));
  EXPECT_EQ(RES.LST.REPORTS[1].MARKS[0].POS - F, RES.LST.REPORTS[1].MARKS[1].POS - ORD - 2);
}

TEST(Calls, ReportsBadActualParameters) {
  CHECKBODIES(CALLDECLS,
              {
                  // Too few: the call is emitted with what was given.
                  {"P(I)", "9:4:126", "48 96 8 190 1"},
                  {"P", "9:4:126", "48 190 1"},
                  {"I := F", "9:4:126", "64 2 190 2 128 8"},
                  // Not a variable for the VAR formal: nothing pushed or counted,
                  // but the expression's own code stays.
                  {"P(I, 3, CH)", "8:14:154", "48 96 8 80 9 190 1"},
                  {"P(I, I + 1, CH)", "8:18:154", "48 96 8 96 8 1 162 80 9 190 1"},
                  {"P(F(1), F(2), CH)", "8:20:154", "48 64 2 1 190 2 64 2 2 190 2 80 9 3 191 1"},
                  // Incompatible types: the code stays and is counted.
                  {"P(CH, I, CH)", "8:12:142", "48 80 9 16 8 80 9 190 1"},
                  {"P(F(1), CH, CH)", "8:18:142", "48 64 2 1 190 2 16 9 80 9 5 191 1"},
                  {"E(CH)", "8:12:142", "80 9 2 187 16 0"},
                  {"P(I, I, CH", "9:4:4", "48 96 8 16 8 80 9 190 1"},
              });
}

// ------------------------------------------------------------ READ, WRITE

// I at 8, CH at 9, S at 40 (5 characters), B at 41, SUB at 43, DS at 51.
const std::string IODECLS =
    "TYPE SMALL = 1..99; S5 = ARRAY [1..5] OF CHAR; DIG = SET OF 0..9;\n"
    "VAR I: INTEGER; CH: CHAR; PAD: ARRAY [1..26] OF CHAR; S: S5; B: BOOLEAN;\n"
    "  SUB: SMALL; DS: DIG;\n";

TEST(ReadWrite, CompilesTheTables) {
  CHECKBODIES(IODECLS, {
                           {"READ(I)", "", "16 8 189 3"},
                           {"READ(CH)", "", "16 9 189 5"},
                           {"READLN(I, CH)", "", "16 8 189 3 16 9 189 5 189 4"},
                           {"READLN", "", "189 4"},
                           {"READ(S)", "5:14:116", "16 40"},
                           {"WRITE(I)", "", "96 8 6 189 0"},
                           {"WRITE(I:3)", "", "96 8 3 189 0"},
                           {"WRITE(CH)", "", "80 9 1 189 1"},
                           {"WRITE('A')", "", "160 0 65 1 189 1"},
                           {"WRITE('HELLO')", "", "188 5 72 69 76 76 79 5 5 189 2"},
                           {"WRITE('HELLO':10)", "", "188 5 72 69 76 76 79 10 5 189 2"},
                           {"WRITE(S)", "", "16 40 5 5 189 2"},
                           {"WRITELN(I, ' ')", "", "96 8 6 189 0 160 0 32 1 189 1 189 6"},
                           {"WRITELN", "", "189 6"},
                       });
}

TEST(ReadWrite, HandlesListsWidthsAndTypes) {
  CHECKBODIES(IODECLS, {
                           {"READ", "", ""},
                           {"WRITE", "", ""},
                           {"READ()", "", ""},
                           {"WRITE()", "", ""},
                           {"READLN()", "", "189 4"},
                           {"WRITELN()", "", "189 6"},
                           {"WRITE(S:I)", "", "16 40 96 8 5 189 2"},
                           {"WRITE(I + 1)", "", "96 8 1 162 6 189 0"},
                           {"WRITE(CH:I, I:I + 2)", "", "80 9 96 8 189 1 96 8 96 8 2 162 189 0"},
                           // The subrange can be read, but not written.
                           {"READ(SUB)", "", "16 43 189 3"},
                           {"WRITE(SUB)", "5:17:116", "96 43"},
                           {"WRITE(I + SUB)", "5:21:116", "96 8 96 43 162"},
                           // The width must be INTEGER itself; it is pushed anyway.
                           {"WRITE(I:CH)", "5:18:116", "96 8 80 9 189 0"},
                           {"WRITE(I:SUB)", "5:19:116", "96 8 96 43 189 0"},
                           {"READ(B)", "5:14:399", "16 41"},
                           {"WRITE(B)", "5:15:399", "80 41"},
                           {"WRITE(DS)", "5:16:116", "16 51"},
                           {"READ(DS)", "5:15:116", "16 51"},
                           // The first value must begin a factor; later ones need not.
                           {"WRITE(-5)", "5:14:4 5:14:6", ""},
                           {"WRITE(1, -5)", "", "1 6 189 0 5 171 6 189 0"},
                           // A value without type: nothing further.
                           {"WRITE(NOSUCH, I)", "5:19:104", "96 8 6 189 0"},
                           {"READ(NOSUCH, I)", "5:18:104", "16 8 189 3"},
                           {"WRITE(I", "6:4:4", "96 8 6 189 0"},
                       });
}

TEST(ReadWrite, ReadsThroughAVarParameter) {
  RESULT RES = COMPILE(
      "VAR I: INTEGER; CH: CHAR;\n"
      "PROCEDURE R(VAR V: INTEGER; VAR C: CHAR); BEGIN READ(V, C); WRITE(V, C) END;\n"
      "BEGIN R(I, CH) END.\n");
  EXPECT_EQ(SHOW(RES.CODE(1)), "181 0 4 96 8 189 3 96 10 189 5 96 8 155 6 189 0 96 10 154 1 189 1 161");
  EXPECT_EQ(RES.LISTING, "No errors in T.PAS\n");
}

// ------------------------------------------------------- other standard routines

// I 8, CH 9, P 12 (to a 6-byte record), Q 14 (to INTEGER), B 15, SUB 17, DS 25.
const std::string STDDECLS =
    "TYPE R6 = RECORD A, B, C: INTEGER END; PR = ^R6; SMALL = 1..99; DIG = SET OF 0..9;\n"
    "VAR I: INTEGER; CH: CHAR; PAD: CHAR; P: PR; Q: ^INTEGER; B: BOOLEAN; SUB: SMALL; DS: DIG;\n";

TEST(StandardRoutines, CompilesTheTable) {
  CHECKBODIES(STDDECLS, {
                            {"NEW(P)", "", "16 12 6 189 7"},
                            {"NEW(Q)", "", "16 14 2 189 7"},
                            {"RELEASE(P)", "", "96 12 189 9"},
                            // The result types show in assignments without error 129.
                            {"I := ORD(CH)", "", "80 9 128 8"},
                            {"I := ORD(TRUE)", "", "1 128 8"},
                            {"CH := CHR(I)", "", "96 8 112 9"},
                            {"CH := CHR(65)", "", "160 0 65 112 9"},
                            {"B := ODD(I)", "", "96 8 189 12 112 15"},
                            {"B := EOF", "", "189 8 112 15"},
                            {"B := EOLN", "", "189 10 112 15"},
                            {"WRITE(ORD(CH))", "", "80 9 6 189 0"},
                            {"I := ORD(P)", "", "96 12 128 8"},
                            {"I := ORD(SUB)", "", "96 17 128 8"},
                            {"NEW(P^.A)", "4:16:116", "96 12 180 0 4 0 189 7"},
                        });
}

TEST(StandardRoutines, ReportsWrongArguments) {
  CHECKBODIES(STDDECLS, {
                            {"NEW(I)", "4:13:116", "16 8 0 189 7"},
                            {"RELEASE(I)", "4:17:125", ""},
                            {"RELEASE(Q); RELEASE(CH)", "4:30:125", "96 14 189 9"},
                            {"I := ORD(DS)", "4:19:125", "16 25 156 128 8"},
                            {"CH := CHR(CH)", "4:20:125", "80 9 112 9"},
                            {"CH := CHR(SUB)", "4:21:125", "96 17 112 9"},
                            {"B := ODD(CH)", "4:19:125", "80 9 189 12 112 15"},
                            {"B := ODD(I + SUB)", "4:24:125", "96 8 96 17 162 189 12 112 15"},
                            // A missing "(" is reported, the argument compiled as if it were there.
                            {"NEW P", "4:12:9 5:4:4", "16 12 6 189 7"},
                            {"I := ORD CH)", "4:18:9", "80 9 128 8"},
                            {"NEW(P", "5:4:4", "16 12 6 189 7"},
                            {"NEW(NOSUCH)", "4:17:104", "0 189 7"},
                        });
}

TEST(StandardRoutines, NewOfAnUnresolvedTargetPushesSize0) {
  RESULT RES = COMPILE(PROGRAM("VAR X: ^MISSING;", "NEW(X)"));
  EXPECT_EQ(SHOW(STATEMENTCODE(RES)), "16 8 0 189 7");
  EXPECT_EQ(RES.ERRNUMS(), (std::vector<int>{118}));
}

// ------------------------------------------------------------ whole programs

std::string READFILE(const std::string& PATH) {
  std::FILE* F = std::fopen(PATH.c_str(), "rb");
  if (!F) {
    ADD_FAILURE() << "cannot open " << PATH;
    return "";
  }
  std::string TEXT;
  for (int C; (C = std::fgetc(F)) != EOF;) TEXT += char(C);
  std::fclose(F);
  return TEXT;
}

// The object files checked in beside these sources; TOUR's is also the
// golden input of the dumper's tests.
TEST(WholePrograms, CompileToTheirCheckedInObjectFiles) {
  const std::string ROOT = KESTRIN_SOURCE_DIR;
  const std::pair<std::string, const char*> PROGRAMS[] = {
      {"/tests/programs/", "SHAPES"},
      {"/tests/programs/", "QUEUE"},
      {"/tests/programs/", "SORTER"},
      {"/tools/dump/tests/golden/", "TOUR"}};
  for (const auto& [FOLDER, NAME] : PROGRAMS) {
    std::string DIR = ROOT + FOLDER;
    RESULT RES = COMPILE(READFILE(DIR + NAME + ".PAS"));
    EXPECT_EQ(RES.LISTING, "No errors in T.PAS\n") << NAME;
    EXPECT_TRUE(RES.OBJ.PROBLEMS.empty()) << NAME;
    EXPECT_EQ(RES.OBJECT, READFILE(DIR + NAME + ".obp")) << NAME;
  }
}

}  // namespace
