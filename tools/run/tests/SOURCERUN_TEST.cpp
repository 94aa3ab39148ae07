// kestrin-run on sources: errors shown as kestrin-errors shows them,
// runtime errors at their line with a traceback, the line trace and the
// line counts.
#include <gtest/gtest.h>

#include <filesystem>

#include "RUNHELP.h"

using namespace RUNTEST;

namespace {

// A program that divides by zero two calls deep on its third round.
const char* const NILP =
    "PROGRAM NILP;\n"
    "VAR I, R: INTEGER;\n"
    "PROCEDURE OUTER(N: INTEGER);\n"
    "  FUNCTION DIVIDE(A, B: INTEGER): INTEGER;\n"
    "  BEGIN\n"
    "    DIVIDE := A DIV B\n"
    "  END;\n"
    "BEGIN\n"
    "  R := DIVIDE(10, N)\n"
    "END;\n"
    "BEGIN\n"
    "  FOR I := 2 DOWNTO 0 DO\n"
    "  BEGIN\n"
    "    OUTER(I);\n"
    "    WRITELN(R)\n"
    "  END\n"
    "END.\n";

// Runs kestrin-run with ARGS on SOURCE saved as NAME in a fresh folder;
// FILES receives the names the folder holds afterwards.
RUN RUNSOURCE(const std::string& SOURCE, const std::string& ARGS, const std::string& INPUT = "",
              std::vector<std::string>* FILES = nullptr, const std::string& NAME = "NILP.PAS") {
  std::string FOLDER = TEMPFOLDER();
  WRITEFILE(FOLDER + "/" + NAME, SOURCE);
  RUN R = EXECUTE(FOLDER, KESTRIN_RUN_EXE, ARGS + " " + NAME, INPUT);
  if (FILES) {
    FILES->clear();
    for (const auto& E : std::filesystem::directory_iterator(FOLDER))
      FILES->push_back(E.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before tests compare them or
    // index into them.
    std::sort(FILES->begin(), FILES->end());
  }
  // The annotated source is appended after the sort, so it is the last element whatever the file
  // names are. It has to be read before the folder is removed.
  if (FILES && ARGS.find("count-lines") != std::string::npos)
    FILES->push_back(READFILE(FOLDER + "/" + NAME + ".gcov"));
  std::filesystem::remove_all(FOLDER);
  return R;
}

// OUTER gets 2, 1 and 0. The first two rounds print 10 DIV 2 = 5 and 10 DIV 1 = 10, and that
// output must survive the failure in the third. The reported column 5 is where the statement
// DIVIDE := A DIV B starts, not where DIV stands. Each outer frame shows the line of its pending
// call.
TEST(SourceRun, RuntimeErrorAtItsLineWithATraceback) {
  std::vector<std::string> FILES;
  RUN R = RUNSOURCE(NILP, "", "", &FILES);
  EXPECT_EQ(R.STATUS, 1);
  EXPECT_EQ(R.OUT, "     5\n    10\n");
  EXPECT_EQ(R.ERR,
            "NILP.PAS:6:5: runtime error: division by zero\n"
            "  #0 DIVIDE at NILP.PAS:6: DIVIDE := A DIV B\n"
            "  #1 OUTER at NILP.PAS:9: R := DIVIDE(10, N)\n"
            "  #2 NILP at NILP.PAS:14: OUTER(I);\n");
  // compiled in memory: nothing written beside the source
  EXPECT_EQ(FILES, (std::vector<std::string>{"NILP.PAS", "stderr", "stdin", "stdout"}));
}

// One program holds all the failures, and the number it reads into K picks which one happens.
// Several lines carry more than one statement, so the expected columns prove that the position is
// that of the failing statement and not of the line: for K = 2 the store P^.V := 1 begins at
// column 33, after P := NIL at column 23.
TEST(SourceRun, EachKindOfRuntimeErrorAtItsStatement) {
  const char* const ERRS =
      "PROGRAM ERRS;\n"
      "TYPE LINK = ^NODE;\n"
      "     NODE = RECORD V: INTEGER; NEXT: LINK END;\n"
      "VAR K, I: INTEGER; P: LINK;\n"
      "PROCEDURE DEEP(N: INTEGER);\n"
      "BEGIN\n"
      "  DEEP(N + 1)\n"
      "END;\n"
      "BEGIN\n"
      "  READ(K);\n"
      "  IF K = 1 THEN DEEP(0);\n"
      "  IF K = 2 THEN BEGIN P := NIL; P^.V := 1 END;\n"
      "  IF K = 3 THEN READ(I);\n"
      "  IF K = 4 THEN WHILE TRUE DO I := I + 1;\n"
      "  IF K = 5 THEN BEGIN NEW(P); P := NIL; RELEASE(P) END\n"
      "END.\n";
  struct CASE {
    const char* INPUT;
    int STATUS;
    const char* FIRST;  // the first line of the report
    const char* LAST;   // its last line: the main program's frame
  };
  // The entry for input 1 leaves out the frame number in LAST, because the main program's number
  // there depends on how deep the recursion got. In the others the main program is the only frame,
  // #0.
  const CASE CASES[] = {
      {"1", 1, "ERRS.PAS:7:3: runtime error: stack overflow: the stack has met the heap",
       "ERRS at ERRS.PAS:11: IF K = 1 THEN DEEP(0);"},
      {"2", 1, "ERRS.PAS:12:33: runtime error: store to address 0, below the heap",
       "#0 ERRS at ERRS.PAS:12: IF K = 2 THEN BEGIN P := NIL; P^.V := 1 END;"},
      {"3", 1, "ERRS.PAS:13:17: runtime error: READ of an INTEGER at the end of the input",
       "#0 ERRS at ERRS.PAS:13: IF K = 3 THEN READ(I);"},
      {"4", 3, "ERRS.PAS:14:31: stopped after 5000 steps (--max-steps)",
       "#0 ERRS at ERRS.PAS:14: IF K = 4 THEN WHILE TRUE DO I := I + 1;"},
      {"5", 1, "ERRS.PAS:15:41: runtime error: RELEASE",
       "#0 ERRS at ERRS.PAS:15: IF K = 5 THEN BEGIN NEW(P); P := NIL; RELEASE(P) END"},
  };
  for (const CASE& C : CASES) {
    // WHILE TRUE ends only through a step limit, so the entry that expects status 3 is the one run
    // with --max-steps.
    RUN R = RUNSOURCE(ERRS, C.STATUS == 3 ? "--max-steps 5000" : "", C.INPUT, nullptr, "ERRS.PAS");
    EXPECT_EQ(R.STATUS, C.STATUS) << C.INPUT;
    // rfind with position 0 can match only at the very start, which makes this a prefix test: the
    // rest of the first line, as after RELEASE, is left open.
    EXPECT_EQ(R.ERR.rfind(C.FIRST, 0), 0u) << C.INPUT << ":\n" << R.ERR.substr(0, 400);
    // Searching back from size - 2 skips the newline that ends the report and finds the one before
    // its last line. For "a\nb\n" the search starts at index 2, finds index 1 and yields "b\n".
    std::string LAST = R.ERR.substr(R.ERR.rfind('\n', R.ERR.size() - 2) + 1);
    EXPECT_NE(LAST.find(C.LAST), std::string::npos) << C.INPUT << ": " << LAST;
  }
  // the runaway recursion's frames between the innermost 20 and the outermost 5
  RUN R = RUNSOURCE(ERRS, "", "1", nullptr, "ERRS.PAS");
  EXPECT_NE(R.ERR.find("\n  #19 DEEP at ERRS.PAS:7: DEEP(N + 1)\n  ... "), std::string::npos);
  // 27 lines: the error itself, frames #0 to #19, the line standing for the frames left out, and
  // the five outermost frames.
  EXPECT_EQ(std::count(R.ERR.begin(), R.ERR.end(), '\n'), 1 + 20 + 1 + 5);
}

TEST(SourceRun, ErrorsOfTheSourceAsKestrinErrorsShowsThem) {
  std::vector<std::string> FILES;
  RUN R = RUNSOURCE("PROGRAM E; VAR I: INTEGER;\nBEGIN I := ; J := 2\nEND.\n", "", "", &FILES,
                    "BAD.PAS");
  EXPECT_EQ(R.STATUS, 1);
  EXPECT_EQ(R.OUT, "");
  EXPECT_EQ(R.ERR,
            "BAD.PAS:2:12: error: \";\" cannot begin an operand of an expression [58]\n"
            "BEGIN I := ; J := 2\n"
            "           ^\n"
            "BAD.PAS:2:14: error: 'J' is not declared [104]\n"
            "BEGIN I := ; J := 2\n"
            "             ^\n"
            "2 errors\n");
  EXPECT_EQ(FILES, (std::vector<std::string>{"BAD.PAS", "stderr", "stdin", "stdout"}));
}

TEST(SourceRun, TraceLinesShowsEachLineAsItIsReached) {
  RUN R = RUNSOURCE(
      "PROGRAM T;\n"
      "VAR I, S: INTEGER;\n"
      "BEGIN\n"
      "  S := 0;\n"
      "  FOR I := 1 TO 2 DO\n"
      "    S := S + I;\n"
      "  WRITELN(S)\n"
      "END.\n",
      "--trace-lines", "", nullptr, "T.PAS");
  EXPECT_EQ(R.STATUS, 0);
  EXPECT_EQ(R.OUT, "     3\n");
  EXPECT_EQ(R.ERR,
            "T.PAS:4:   S := 0;\n"
            "T.PAS:5:   FOR I := 1 TO 2 DO\n"
            "T.PAS:6:     S := S + I;\n"
            "T.PAS:7:   WRITELN(S)\n"
            "T.PAS:8: END.\n");
}

TEST(SourceRun, CountLinesWritesTheAnnotatedSource) {
  std::vector<std::string> FILES;
  RUN R = RUNSOURCE(
      "PROGRAM C;\n"
      "VAR I, S: INTEGER;\n"
      "BEGIN\n"
      "  S := 0;\n"
      "  FOR I := 1 TO 4 DO\n"
      "    IF ODD(I) THEN S := S + I\n"
      "    ELSE IF I > 10 THEN S := 0;\n"
      "  WRITELN(S)\n"
      "END.\n",
      "--count-lines", "", &FILES, "C.PAS");
  EXPECT_EQ(R.STATUS, 0);
  EXPECT_EQ(R.OUT, "     4\n");
  // Five files, among them the .gcov one, plus the annotated text that RUNSOURCE appends. This is
  // an ASSERT because FILES is indexed right after it.
  ASSERT_EQ(FILES.size(), 6u);
  EXPECT_EQ(FILES[1], "C.PAS.gcov");
  EXPECT_EQ(FILES.back(),
            "        -:    0:Source:C.PAS\n"
            "        -:    1:PROGRAM C;\n"
            "        -:    2:VAR I, S: INTEGER;\n"
            "        -:    3:BEGIN\n"
            "        1:    4:  S := 0;\n"
            "        1:    5:  FOR I := 1 TO 4 DO\n"
            "        4:    6:    IF ODD(I) THEN S := S + I\n"
            "        2:    7:    ELSE IF I > 10 THEN S := 0;\n"
            "        1:    8:  WRITELN(S)\n"
            "        1:    9:END.\n");
}

// COMPILE leaves NILP.PAS in the same folder, yet a run given the object file is still refused:
// the source must be the file named on the command line. The refusal has status 2, where a
// program's own error has 1.
TEST(SourceRun, LineOptionsNeedTheSource) {
  std::string FOLDER = TEMPFOLDER();
  ASSERT_FALSE(COMPILE(FOLDER, "NILP", NILP).empty());
  RUN T = EXECUTE(FOLDER, KESTRIN_RUN_EXE, "--trace-lines NILP.obp");
  EXPECT_EQ(T.STATUS, 2);
  EXPECT_NE(T.ERR.find("--trace-lines needs the program's source"), std::string::npos) << T.ERR;
  std::filesystem::remove_all(FOLDER);
}

}  // namespace
