// The listing file: a report for every line with errors (an empty line,
// the numbered copy, the mark line) and the summary; line counting and
// splitting; and the end of the source arriving where a line is needed.
// The program heading is passed over up to its semicolon without checks,
// so characters placed there reveal only the lexer's own errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "harness/HARNESS.h"
#include "source/SOURCE.h"

using namespace KTEST;

namespace {

const std::string BANNER = "Kestrin cross compiler V1.0\n";
const std::string FAILED = "Compiler errors in T.PAS\n";

std::string BLANKS(size_t N) { return std::string(N, ' '); }

TEST(Listing, LaysOutTheWorkedExample) {
  // Line 5 has 13 characters and error 203 at position 13.
  RESULT RES = COMPILE("PROGRAM P;\n(* header *)\n\nCONST A = 1;\n     B=99999;\nBEGIN END.\n");
  EXPECT_EQ(RES.LISTING, "\n    5      B=99999;\n****" + BLANKS(12) + "^203\n" + FAILED);
}

// The report of one line, written by ENDLINE itself: errors recorded at
// positions 9, 9 and 13 of a 13-character line 5. The second number at 9
// shares its caret; the caret for 13 follows at once, because the mark
// line has already reached column 16.
TEST(Listing, SharesACaretAndFollowsTheColumnReached) {
  using namespace KESTRIN;
  INITCORESTATE();
  std::string CONSOLE, OBJECT, LISTING;
  USEMEMORY({"", &CONSOLE, &OBJECT, &LISTING});
  CREATEOUTPUTS("T.obp", "T.err");
  std::memcpy(LINE + 1, "CONST X = Y Z", 13);
  LINELENGTH = 13;
  LINECOUNT = 5;
  CHCNT = 9;
  ERROR(104);
  ERROR(59);
  CHCNT = 13;
  ERROR(6);
  ENDLINE();
  CLOSEOUTPUTS();
  USEFILES(stdout);
  EXPECT_EQ(LISTING, "\n    5 CONST X = Y Z\n****" + BLANKS(8) + "^104,59^6\n");
  EXPECT_EQ(ERRINX, 0);
}

TEST(Listing, WritesTheMarksOfOneLine) {
  struct CASE {
    std::string HEADING, MARKS;
  } CASES[] = {
      // Each caret that would fall at or before the column reached follows at once.
      {"PROGRAM P abc;", BLANKS(11) + "^399^399^399"},
      // Two errors at one position share a caret.
      {"PROGRAM x;", BLANKS(9) + "^399,2"},
      {"PROGRAM P    x     y;", BLANKS(14) + "^399" + BLANKS(2) + "^399"},
      // Nine errors keep their numbers; the tenth and later become one 255
      // at the position of the last (here the twelfth, at 56).
      {"PROGRAM P abcdefghi;", BLANKS(11) + "^399^399^399^399^399^399^399^399^399"},
      {"PROGRAM P abcdefghij;", BLANKS(11) + "^399^399^399^399^399^399^399^399^399^255"},
      {"PROGRAM P a   b   c   d   e   f   g   h   i   j   k   l;",
       BLANKS(11) + "^399^399^399^399^399^399^399^399^399" + BLANKS(8) + "^255"},
      // A tab is one position.
      {"PROGRAM P\tx;", BLANKS(11) + "^399"},
  };
  for (const CASE& C : CASES) {
    RESULT RES = COMPILE(C.HEADING + "\nBEGIN END.\n");
    EXPECT_EQ(RES.LISTING, "\n    1 " + C.HEADING + "\n****" + C.MARKS + "\n" + FAILED) << C.HEADING;
  }
}

// Line numbers count every line of the file, empty ones included, and one
// more for each 120-character piece split from a longer line.
TEST(Listing, NumbersLines) {
  struct CASE {
    const char* WHY;
    std::string SOURCE, LISTING;
  } CASES[] = {
      {"empty lines counted", "PROGRAM P\n\n\n\nx;\nBEGIN END.\n", "\n    5 x;\n**** ^399\n"},
      {"blank lines are lines", "PROGRAM P\n   \n\t\nx;\nBEGIN END.\n", "\n    4 x;\n**** ^399\n"},
      {"CRLF line ends", "PROGRAM P\r\n\r\nx;\r\nBEGIN END.\r\n", "\n    3 x;\n**** ^399\n"},
      {"lone CR line ends", "PROGRAM P\r\rx;\rBEGIN END.\r", "\n    3 x;\n**** ^399\n"},
      {"mixed line ends", "PROGRAM P\r\n\rx\n;BEGIN END.", "\n    3 x\n**** ^399\n"},
      {"120 characters are one line", "PROGRAM P" + BLANKS(110) + "x\n;BEGIN END.\n",
       "\n    1 PROGRAM P" + BLANKS(110) + "x\n****" + BLANKS(120) + "^399\n"},
      {"121 characters are two lines", "PROGRAM P" + BLANKS(111) + "x\ny;\nBEGIN END.\n",
       "\n    2 x\n**** ^399\n\n    3 y;\n**** ^399\n"},
  };
  for (const CASE& C : CASES) {
    RESULT RES = COMPILE(C.SOURCE);
    EXPECT_EQ(RES.LISTING, C.LISTING + FAILED) << C.WHY;
  }
}

// A string left open at a line end reports 202 at that line's end-of-line
// blank, once for every line end it crosses.
TEST(Listing, MarksErrorsAtTheEndOfLineBlank) {
  RESULT RES = COMPILE("PROGRAM P 'AB\nC\nD';\nBEGIN END.\n");
  EXPECT_EQ(RES.LISTING, "\n    1 PROGRAM P 'AB\n****" + BLANKS(13) + "^202\n" +
                             "\n    2 C\n**** ^202\n" + FAILED);
}

TEST(Listing, ShowsLinesWithAnyCharacters) {
  std::string LINE = std::string("PROGRAM P \x01\x7f\xe9") + '\0' + "\f;";
  RESULT RES = COMPILE(LINE + "\nBEGIN END.\n");
  ASSERT_EQ(RES.LST.REPORTS.size(), 1u);
  EXPECT_EQ(RES.LST.REPORTS[0].TEXT, LINE);
  EXPECT_EQ(RES.ERRNUMS(), (std::vector<int>{399, 399, 399, 399, 399}));
}

// The end of the file where a line is needed: the message once, then the
// usual close-down with a failed summary, and no waiting for input.
TEST(Listing, EndsPrematureSourcesOnce) {
  struct CASE {
    const char* WHY;
    std::string SOURCE, OBJECT, LISTING;
  } CASES[] = {
      {"empty file", "", "P9\n", ""},
      {"only empty lines", "\n\n\r\n\n", "P9\n", ""},
      {"heading only", "PROGRAM P;\n", "P9\n", ""},
      {"comment open before BEGIN", "PROGRAM P; { never closed\n\n", "P9\n", ""},
      // Inside a body: the header and ENT are out, RET and the planted
      // operand never come.
      {"comment open in a body", "BEGIN ; (* never\nclosed\n", "P400        FF\nP104B5000046\nP9\n", ""},
      {"no final period", "BEGIN END\n", "P400        FF\nP104B5000046\nP9\n", ""},
      {"string open at the end", "PROGRAM P 'abc\n", "P9\n",
       "\n    1 PROGRAM P 'abc\n****" + BLANKS(14) + "^202\n"},
  };
  for (const CASE& C : CASES) {
    for (VIA HOW : {VIA::INPROCESS, VIA::EXECUTABLE}) {
      RESULT RES = COMPILE(C.SOURCE, HOW);
      EXPECT_EQ(RES.STATUS, 0) << C.WHY;
      EXPECT_EQ(RES.CONSOLE,
                BANNER + "PREMATURE END OF SOURCE FILE\nCompiler errors in T.PAS see T.err\n")
          << C.WHY;
      EXPECT_EQ(RES.OBJECT, C.OBJECT) << C.WHY;
      EXPECT_EQ(RES.LISTING, C.LISTING + FAILED) << C.WHY;
    }
  }
}

}  // namespace
