// The machine's behaviour beyond ordinary output: runtime errors and how
// they are reported, the loader's checks, the command line and its exit
// statuses, and the trace.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "RUNHELP.h"
#include "run/MACHINE.h"

using namespace RUNTEST;
namespace K = KESTRIN::RUN;

namespace {

// ------------------------------------------------------- runtime errors

struct FAULTCASE {
  // Becomes the last part of the test's name through the lambda given to INSTANTIATE_TEST_SUITE_P,
  // so it must be unique in the table and hold only letters and digits.
  const char* WHAT;
  // The program without its heading. The test puts "PROGRAM T;" in front, which is why an error in
  // a main program is reported in T.
  const char* SOURCE;
  const char* INPUT;
  const char* ROUTINE;  // where the error is reported
  const char* MESSAGE;  // the text after "ROUTINE: "
  const char* OUTPUT;   // what was written before the error
};

// Each row ends at its first fault. NIL is address 0, and the store to X^.A goes to 2 because A
// lies two bytes into the record. In HeapExhausted, MANY shows that 30 blocks of 1000 two-byte
// integers, 60000 bytes, were handed out before NEW failed. In ReadIntegerMeetsALetter the first
// READ takes 12 and the second skips the line end and the blank, then meets x, code 120.
const FAULTCASE FAULTS[] = {
    {"DivisionByZero", "VAR I: INTEGER; BEGIN I := 0; WRITELN('A'); WRITELN(1 DIV I) END.", "",
     "T", "division by zero", "A\n"},
    {"ModByZero", "VAR I: INTEGER; BEGIN I := 0; WRITE(7 MOD I:3) END.", "", "T",
     "MOD by zero", ""},
    {"LoadThroughNil",
     "TYPE P = ^INTEGER; VAR X: P; I: INTEGER; BEGIN X := NIL; I := X^ END.", "", "T",
     "load from address 0, below the heap", ""},
    // AND evaluates both operands, so a guard in front of it does not help
    {"NilBehindAndIsStillLoaded",
     "TYPE P = ^INTEGER; VAR X: P; BEGIN X := NIL; IF (X <> NIL) AND (X^ = 1) THEN WRITE('1') END.",
     "", "T", "load from address 0, below the heap", ""},
    {"StoreThroughNil",
     "TYPE R = RECORD A, B: INTEGER END; P = ^R; VAR X: P;\n"
     "BEGIN X := NIL; X^.A := 1 END.",
     "", "T", "store to address 2, below the heap", ""},
    {"CaseWithoutMatchingLabel",
     "VAR I: INTEGER; BEGIN I := 5; CASE I OF 1: WRITE(1:1); 7: WRITE(7:1) END END.", "", "T",
     "CASE selector 5 matches no label", ""},
    {"NegativeCaseSelectorBelowTheTable",
     "VAR I: INTEGER; BEGIN I := -3; CASE I OF -2, -1: WRITE(1:1) END END.", "", "T",
     "CASE selector -3 matches no label", ""},
    {"SetMemberAbove58", "VAR I: INTEGER; S: SET OF 0..58; BEGIN I := 59; S := [I] END.", "",
     "T", "set member 59 outside 0..58", ""},
    {"NegativeSetMember", "VAR I: INTEGER; S: SET OF 0..58; BEGIN I := -1; S := [1, I] END.",
     "", "T", "set member -1 outside 0..58", ""},
    {"EndlessRecursion", "PROCEDURE DEEP(N: INTEGER); BEGIN DEEP(N + 1) END; BEGIN DEEP(0) END.",
     "", "DEEP", "stack overflow: the stack has met the heap", ""},
    {"HeapExhausted",
     "TYPE BIG = ARRAY[1..1000] OF INTEGER; P = ^BIG; VAR X: P; N: INTEGER;\n"
     "BEGIN N := 0; WHILE TRUE DO BEGIN NEW(X); N := N + 1; IF N = 30 THEN WRITELN('MANY') END "
     "END.",
     "", "T", "NEW: the heap has met the stack", "MANY\n"},
    {"ReleaseOfNil", "TYPE P = ^INTEGER; VAR X: P; BEGIN X := NIL; RELEASE(X) END.", "", "T",
     "RELEASE of 0, which is no address of the heap in use", ""},
    {"ReadIntegerMeetsALetter",
     "VAR I: INTEGER; BEGIN READ(I); WRITELN(I:3); READ(I) END.", " 12\n x", "T",
     "READ of an INTEGER found the character code 120", " 12\n"},
    {"ReadIntegerSignWithoutDigits", "VAR I: INTEGER; BEGIN READ(I) END.", "-+1", "T",
     "READ of an INTEGER found the character code 43", ""},
    {"ReadIntegerAtEndOfInput", "VAR I: INTEGER; BEGIN READ(I) END.", " \n \n", "T",
     "READ of an INTEGER at the end of the input", ""},
    {"ReadIntegerTooLarge", "VAR I: INTEGER; BEGIN READ(I) END.", "32768", "T",
     "READ of a number outside the INTEGER range", ""},
    {"ReadIntegerTooSmall", "VAR I: INTEGER; BEGIN READ(I) END.", "-32769", "T",
     "READ of a number outside the INTEGER range", ""},
    {"ReadCharAtEndOfInput", "VAR C: CHAR; BEGIN READ(C); READ(C) END.", "A", "T",
     "READ of a CHAR at the end of the input", ""},
    {"ExternalRoutine",
     "PROCEDURE EXT(X: INTEGER); EXTERN = 4096;\n"
     "PROCEDURE CALLER; BEGIN EXT(1) END;\nBEGIN CALLER END.",
     "", "CALLER", "external routine 4096 is not available here", ""},
};

// Empty on purpose: it only gives TEST_P a suite name and the parameter type FAULTCASE.
class Fault : public testing::TestWithParam<FAULTCASE> {};

TEST_P(Fault, StopsWithStatus1AndOneLineNamingAddressAndRoutine) {
  const FAULTCASE& C = GetParam();
  RUN R = COMPILEANDRUN(std::string("PROGRAM T;\n") + C.SOURCE, C.INPUT);
  EXPECT_EQ(R.STATUS, 1) << R.ERR;
  // Compared whole, so text written before the fault must still reach standard output and nothing
  // may follow it.
  EXPECT_EQ(R.OUT, C.OUTPUT);
  std::smatch M;
  // regex_match has to cover all of standard error and "." does not match a line end, so a second
  // line of messages fails here. It is an ASSERT because the checks below read the captures, which
  // exist only after a match.
  ASSERT_TRUE(std::regex_match(R.ERR, M, std::regex("kestrin-run: runtime error at [0-9]+ in (\\w+): (.*)\n")))
      << R.ERR;
  EXPECT_EQ(M[1], C.ROUTINE);
  // Only the beginning is compared, so a message may go on after the text in the table.
  EXPECT_TRUE(M[2].str().starts_with(C.MESSAGE)) << M[2];
}

INSTANTIATE_TEST_SUITE_P(Runtime, Fault, testing::ValuesIn(FAULTS),
                         [](const testing::TestParamInfo<FAULTCASE>& I) { return I.param.WHAT; });

// ------------------------------------------- behaviour at the edges

struct EDGECASE {
  const char* WHAT;
  const char* SOURCE;
  const char* INPUT;
  // The whole of standard output, blanks included, as the test compares it for equality.
  const char* OUTPUT;
};

const EDGECASE EDGES[] = {
    // a 1-byte control variable reaches 255 and stops there
    {"CharLoopUpToTheLastCode", "VAR C: CHAR; BEGIN FOR C := CHR(253) TO CHR(255) DO WRITE(ORD(C):4) END.",
     "", " 253 254 255"},
    {"CharLoopDownToCodeZero", "VAR C: CHAR; BEGIN FOR C := CHR(2) DOWNTO CHR(0) DO WRITE(ORD(C):2) END.",
     "", " 2 1 0"},
    {"LoopOverTheWholeIntegerRange",
     "VAR I, N: INTEGER; BEGIN N := 0; FOR I := -32768 TO 32767 DO N := N + 1; WRITE(N:1, I:7) END.",
     "", "0  32767"},
    {"EofAndEolnOnEmptyInput", "BEGIN IF EOF THEN WRITE('E'); IF EOLN THEN WRITE('L') END.", "",
     "EL"},
    {"CharReadAtLineEndIsBlank",
     "VAR A, B, C: CHAR; BEGIN READ(A, B, C); WRITE('[', A, B, C, ']') END.", "X\nY", "[X Y]"},
    {"CarriageReturnLineEnds",
     "VAR I, J: INTEGER; C: CHAR; BEGIN READLN(I); READ(C); IF EOLN THEN READLN; READ(J);\n"
     "WRITE(I + J:1, C) END.",
     "12\r\nZ\r\n30\r\n", "42Z"},
    {"ReadlnSkipsTheRestOfTheLine",
     "VAR I, J: INTEGER; BEGIN READLN(I); READ(J); WRITE(I:1, ' ', J:1) END.", "1 2 3\n4\n",
     "1 4"},
    {"SignedNumbersAcrossLines", "VAR I, J: INTEGER; BEGIN READ(I, J); WRITE(I + J:1) END.",
     "\n\n  -32768\n\t+32767", "-1"},
    {"WidthsOfIntegers", "BEGIN WRITE('|', -32768:1, '|', 0:3, '|', 5:-2, '|') END.", "",
     "|-32768|  0|5|"},
    {"WidthsOfCharsAndStrings",
     "BEGIN WRITE('A':3, '|', 'AB':1, '|', 'AB':-1, '|', 'ABC':4, '|') END.", "",
     "  A|A|| ABC|"},
    {"UnsignedStringComparison",
     "VAR A, B: ARRAY[1..2] OF CHAR; BEGIN A := 'A '; B := 'A '; B[2] := CHR(200);\n"
     "IF A < B THEN WRITE('LESS') ELSE WRITE('NOT LESS') END.",
     "", "LESS"},
    {"CharResultHasNoHighByte",
     "FUNCTION F(I: INTEGER): CHAR; BEGIN F := CHR(I) END;\n"
     "BEGIN WRITE(ORD(F(321)):4, ORD(F(65)):4) END.",
     "", "  65  65"},
    {"LocalsStartAtZero",
     "PROCEDURE P; VAR I: INTEGER; S: SET OF 0..58; BEGIN WRITE(I:2); IF S = [] THEN WRITE(' E'); I := 9 END;\n"
     "BEGIN P; P END.",
     "", " 0 E 0 E"},
};

class Edge : public testing::TestWithParam<EDGECASE> {};

TEST_P(Edge, RunsAsTheMachineModelSays) {
  const EDGECASE& C = GetParam();
  RUN R = COMPILEANDRUN(std::string("PROGRAM T;\n") + C.SOURCE, C.INPUT);
  // A runtime error would give status 1, so this shows that the edge is ordinary behaviour and not
  // a fault; the message is printed if it is one after all.
  EXPECT_EQ(R.STATUS, 0) << R.ERR;
  EXPECT_EQ(R.OUT, C.OUTPUT);
}

INSTANTIATE_TEST_SUITE_P(Machine, Edge, testing::ValuesIn(EDGES),
                         [](const testing::TestParamInfo<EDGECASE>& I) { return I.param.WHAT; });

// ------------------------------------------ hand-assembled object files

K::RESULT RUNTEXT(const std::string& TEXT, std::string* OUT = nullptr) {
  K::PROGRAM PROG;
  std::vector<std::string> PROBLEMS;
  // An EXPECT, since the ASSERT macros return without a value and cannot stand in a function that
  // returns a RESULT. PROBLEMS may be empty, hence the test before its first element is read.
  EXPECT_TRUE(K::LOAD(TEXT, PROG, PROBLEMS)) << (PROBLEMS.empty() ? "" : PROBLEMS[0]);
  std::istringstream IN;
  std::ostringstream O;
  K::OPTIONS OPT;
  // Bounds code that loops by mistake: it ends with STEPLIMIT, which is neither FINISHED nor
  // RUNTIMEERROR, so the caller's check on END fails instead of the test hanging.
  OPT.MAXSTEPS = 10000;
  K::RESULT R = K::EXECUTE(PROG, IN, O, OPT);
  // Done whatever the outcome, so a caller also gets what was written before a runtime error.
  if (OUT) *OUT = O.str();
  return R;
}

std::vector<std::string> LOADPROBLEMS(const std::string& TEXT) {
  K::PROGRAM PROG;
  std::vector<std::string> PROBLEMS;
  // If the text loads after all, the test is marked as failed but goes on, so callers check the
  // size of the list before they read P[0].
  EXPECT_FALSE(K::LOAD(TEXT, PROG, PROBLEMS));
  return PROBLEMS;
}

TEST(Loader, RefusesJumpsIntoInstructionsAndFilesWithoutMainProgram) {
  // UJP 4 lands on the operand of LDCIW at 3
  auto P = LOADPROBLEMS(OBJECTTEXT({{0, {181, 0, 0, 160, 0, 20, 178, 0, 4, 161}}}));
  // Exactly one problem: the loader must not report further errors that merely follow from the
  // first.
  ASSERT_EQ(P.size(), 1u);
  EXPECT_EQ(P[0], "the jump at 6 in R0 goes to 4, which is not the start of an instruction");
  // a case table entry inside the table itself
  P = LOADPROBLEMS(OBJECTTEXT({{0, {181, 0, 0, 1, 182, 0, 1, 0, 1, 0, 0, 0, 8, 161}}}));
  ASSERT_EQ(P.size(), 1u);
  // The XJP at 4 has its else entry at 9 and its one table entry at 11. The entry holds 8, an
  // address among the XJP's own operands. The else entry holds 0, the start of ENT, and draws no
  // complaint of its own.
  EXPECT_TRUE(P[0].starts_with("a case table entry at 4 in R0 goes to 8")) << P[0];
  // a jump past the end of the code
  P = LOADPROBLEMS(OBJECTTEXT({{0, {181, 0, 0, 177, 1, 0, 161}}}));
  ASSERT_EQ(P.size(), 1u);
  // The operand bytes 1 and 0 make 1 * 256 + 0 = 256, while the code is only 7 bytes long.
  EXPECT_TRUE(P[0].starts_with("the jump at 3 in R0 goes to 256")) << P[0];
  P = LOADPROBLEMS(OBJECTTEXT({{1, {181, 0, 0, 161}}}));
  EXPECT_EQ(P, std::vector<std::string>{"there is no main program (routine 0)"});
  P = LOADPROBLEMS("P1020000\nP9\n");
  ASSERT_FALSE(P.empty());
  // LOAD is given text and no file name, so a problem in a record is located by its line alone.
  EXPECT_TRUE(P[0].starts_with("line 1: ")) << P[0];
}

TEST(Loader, ReadsTheSizeByteBeforeCupsSoThatCallsPairUp) {
  // MST 0, LDCI 16 pushed as a parameter would be "16 191" read as LDA:
  // the pairing takes 16 as the size byte of CUPS 1.
  std::string OUT;
  K::RESULT R = RUNTEXT(OBJECTTEXT({{1, {181, 0, 0, 96, 8, 1, 189, 0, 161}},
                                    {0, {181, 0, 0, 48, 9, 16, 191, 1, 161}}}),
                        &OUT);
  EXPECT_EQ(R.END, K::OUTCOME::FINISHED) << R.MESSAGE;
  // The main program marks the call, pushes 9 and calls routine 1, which loads its parameter from
  // offset 8 of its frame and writes it with width 1. Were 16 191 taken as LDA1 0,191, the bytes 1
  // and 161 after it would be LDCI 1 and RET: no call would happen and OUT would stay empty.
  EXPECT_EQ(OUT, "9");
}

TEST(Machine, FaultsOfHandAssembledCode) {
  // All of these pass the loader and fail only when executed, including the unknown byte 148 and
  // calls to routines that do not exist. The order of checks shows in the two CUP cases: without
  // MST the missing mark is reported although routine 1 has no code either, and only with MST in
  // place is the missing routine named. The FOR case pushes three values (an address, 1 and 2)
  // where four are needed.
  const std::pair<std::vector<int>, const char*> CASES[] = {
      {{181, 0, 0, 5}, "control ran past the end of the code"},
      {{181, 0, 0, 148, 161}, "byte 148 is not an instruction"},
      {{181, 0, 0, 190, 1, 161}, "a call without MST or MSTF"},
      {{181, 0, 0, 48, 190, 7, 161}, "routine 7 has no code"},
      {{181, 0, 0, 162, 161}, "stack underflow"},
      {{181, 0, 0, 193, 1, 162, 161}, "a set where a value was expected"},
      {{181, 0, 0, 1, 2, 166, 161}, "a value where a set was expected"},
      {{181, 0, 0, 193, 1, 150, 161}, "a set compared with a value"},
      {{181, 0, 0, 97, 8, 161}, "no frame 1 levels out"},
      {{181, 0, 0, 16, 8, 1, 2, 145, 0, 3, 161}, "FOR without its four values on the stack"},
      {{181, 255, 255, 161}, "stack overflow: the stack has met the heap"},
      {{181, 0, 0, 0, 5, 183, 0, 2, 161}, "store to address 0, below the heap"},
      {{181, 0, 0, 0, 182, 0, 1, 0, 1, 0, 0, 0, 0, 161}, "CASE selector 0 matches no label"},
      {{181, 0, 0, 2, 1, 255, 187, 0, 9, 161}, "external routine 9 is not available here"},
  };
  for (const auto& [CODE, MESSAGE] : CASES) {
    K::RESULT R = RUNTEXT(OBJECTTEXT({{0, CODE}}));
    EXPECT_EQ(R.END, K::OUTCOME::RUNTIMEERROR) << MESSAGE;
    EXPECT_TRUE(R.MESSAGE.starts_with(MESSAGE)) << R.MESSAGE << " / " << MESSAGE;
    EXPECT_EQ(R.ROUTINE, "R0");
  }
}

TEST(Machine, MainProgramWithoutCodeRunsOffTheEnd) {
  K::RESULT R = RUNTEXT(OBJECTTEXT({{1, {181, 0, 0, 161}}, {0, {}}}));
  EXPECT_EQ(R.END, K::OUTCOME::RUNTIMEERROR);
  EXPECT_EQ(R.MESSAGE, "control ran past the end of the code");
  // Routine 1 fills addresses 0 to 3, so the empty main program starts at 4, already one past the
  // last byte.
  EXPECT_EQ(R.ADDRESS, 4);
}

TEST(Machine, StepLimitStopsBeforeTheInstructionBeyondIt) {
  K::PROGRAM PROG;
  std::vector<std::string> PROBLEMS;
  // ENT at 0, then a UJP at 3 that jumps to itself, so the program can end only through the limit.
  ASSERT_TRUE(K::LOAD(OBJECTTEXT({{0, {181, 0, 0, 178, 0, 3}}}), PROG, PROBLEMS));
  std::istringstream IN;
  std::ostringstream OUT;
  K::OPTIONS OPT;
  OPT.MAXSTEPS = 5;
  K::RESULT R = K::EXECUTE(PROG, IN, OUT, OPT);
  EXPECT_EQ(R.END, K::OUTCOME::STEPLIMIT);
  // ENT is step 1 and the jump runs four times as steps 2 to 5. The sixth instruction is not
  // executed, and ADDRESS names it: the UJP at 3.
  EXPECT_EQ(R.STEPS, 5);
  EXPECT_EQ(R.ADDRESS, 3);
}

// ----------------------------------------------------- the command line

TEST(CommandLine, ExitStatusesAndTheirMessages) {
  std::string F = TEMPFOLDER();
  // LOOP writes a character before it hangs, so the step limit test can also see that earlier
  // output is kept.
  ASSERT_FALSE(COMPILE(F, "LOOP", "PROGRAM LOOP; BEGIN WRITE('*'); WHILE TRUE DO END.").empty());
  ASSERT_FALSE(COMPILE(F, "OK", "PROGRAM OK; BEGIN WRITE('DONE') END.").empty());
  WRITEFILE(F + "/BAD.obp", "P400OK      BD\nP104B5000047\nP9\n");  // bad checksum
  // A well-formed file whose only error is a UJP to 1, inside the operand of ENT. It gets past the
  // record reader and is refused by the check on jump targets.
  WRITEFILE(F + "/JUMP.obp", OBJECTTEXT({{0, {181, 0, 0, 178, 0, 1, 161}}}));

  RUN R = EXECUTE(F, KESTRIN_RUN_EXE, "OK.obp");
  EXPECT_EQ(R.STATUS, 0);
  EXPECT_EQ(R.OUT, "DONE");
  EXPECT_EQ(R.ERR, "");

  R = EXECUTE(F, KESTRIN_RUN_EXE, "--max-steps 1000 LOOP.obp");
  // Status 3 is kept for the step limit, apart from 1 for files that fail to load or run and 2 for
  // a wrong command line.
  EXPECT_EQ(R.STATUS, 3);
  EXPECT_EQ(R.OUT, "*");
  EXPECT_TRUE(std::regex_match(R.ERR, std::regex("kestrin-run: stopped after 1000 steps at [0-9]+ in LOOP \\(--max-steps\\)\n")))
      << R.ERR;
  EXPECT_EQ(EXECUTE(F, KESTRIN_RUN_EXE, "--max-steps=1000 LOOP.obp").STATUS, 3);
  // The limit matters only when it is reached: a program that finishes earlier still gives status
  // 0.
  EXPECT_EQ(EXECUTE(F, KESTRIN_RUN_EXE, "--max-steps 1000 OK.obp").STATUS, 0);

  R = EXECUTE(F, KESTRIN_RUN_EXE, "BAD.obp");
  EXPECT_EQ(R.STATUS, 1);
  EXPECT_NE(R.ERR.find("BAD.obp:2: "), std::string::npos) << R.ERR;
  // The problems come first, each with file and line, and this summary has to be the last line.
  EXPECT_TRUE(R.ERR.ends_with("kestrin-run: BAD.obp: cannot be loaded\n")) << R.ERR;

  R = EXECUTE(F, KESTRIN_RUN_EXE, "JUMP.obp");
  EXPECT_EQ(R.STATUS, 1);
  EXPECT_NE(R.ERR.find("not the start of an instruction"), std::string::npos) << R.ERR;

  R = EXECUTE(F, KESTRIN_RUN_EXE, "NONE.obp");
  EXPECT_EQ(R.STATUS, 1);
  EXPECT_EQ(R.ERR, "kestrin-run: NONE.obp: No such file or directory\n");

  // No file, two files, an option that takes the file name as its number, a negative number and an
  // unknown option. Each must be refused before anything runs, so the usage goes to standard error
  // and standard output stays empty.
  for (const char* ARGS : {"", "OK.obp LOOP.obp", "--max-steps OK.obp", "--max-steps -5 OK.obp",
                           "--fast OK.obp"}) {
    R = EXECUTE(F, KESTRIN_RUN_EXE, ARGS);
    EXPECT_EQ(R.STATUS, 2) << ARGS;
    EXPECT_NE(R.ERR.find("Usage: kestrin-run"), std::string::npos) << ARGS;
    EXPECT_EQ(R.OUT, "") << ARGS;
  }
  R = EXECUTE(F, KESTRIN_RUN_EXE, "--help");
  EXPECT_EQ(R.STATUS, 0);
  // Asked for with --help, the usage is the result and goes to standard output. Only its first two
  // lines are fixed here, so the text below them can change freely.
  EXPECT_TRUE(R.OUT.starts_with("Usage: kestrin-run [--max-steps N] [--trace] [--trace-lines] [--count-lines] PROG.PAS\n"
                                "       kestrin-run [--max-steps N] [--trace] [--force] FILE.obp\n"));
  std::filesystem::remove_all(F);
}

TEST(CommandLine, TraceShowsEachExecutedInstructionAsTheDumperDoes) {
  RUN R = COMPILEANDRUN(
      "PROGRAM DEMO;\nVAR I: INTEGER;\nBEGIN FOR I := 1 TO 2 DO; WRITE(I:1) END.\n", "",
      "--trace");
  EXPECT_EQ(R.STATUS, 0);
  // The trace goes to standard error, so the program's own output is the same as without it.
  EXPECT_EQ(R.OUT, "2");
  EXPECT_EQ(R.ERR,
            "     0  181   0   2           ENT 2\n"
            "     3   16   8               LDA1 0,8\n"
            "     5    1                   LDCI 1\n"
            "     6    2                   LDCI 2\n"
            "     7    1                   LDCI 1\n"
            "     8  178   0  11           UJP 11\n"
            "    11  145   0  11           FOR 11\n"
            "    11  145   0  11           FOR 11\n"
            "    11  145   0  11           FOR 11\n"
            "    14   96   8               LOD2 0,8\n"
            "    16    1                   LDCI 1\n"
            "    17  189   0               CSP WRITEINT\n"
            "    19  161                   RET\n");
}

}  // namespace
