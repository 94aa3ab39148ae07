// The lexer: which characters start which symbols, the errors it raises
// itself, and the values it delivers for numbers and strings.
#include <gtest/gtest.h>

#include "harness/HARNESS.h"

using namespace KTEST;

namespace {

// The mark line for errors recorded at these positions: a caret under each
// position, or right behind the previous number when that one reaches
// further; a shared position gets a comma.
std::string MARKLINE(const std::vector<MARK>& MARKS) {
  std::string L = "****";
  int LASTPOS = 0, FREEPOS = 1;
  for (const MARK& M : MARKS) {
    if (M.POS == LASTPOS) {
      L += ',';
    } else {
      for (; FREEPOS < M.POS; ++FREEPOS) L += ' ';
      L += '^';
      LASTPOS = M.POS;
    }
    std::string N = std::to_string(M.NMR);
    L += N;
    FREEPOS += int(N.size()) + 1;
  }
  return L;
}

// Fragments placed in the program heading, which is passed over symbol by
// symbol up to its semicolon: only the lexer can object to them. AT is the
// position in the fragment (from 1) where each error is marked.
TEST(Lexer, ReportsOnlyItsOwnErrorsInsideAHeading) {
  struct CASE {
    std::string FRAGMENT;
    std::vector<MARK> MARKS;  // POS counted within the fragment
  } CASES[] = {
      {"begin", {{2, 399}, {3, 399}, {4, 399}, {5, 399}, {6, 399}}},
      {"PROCEDURES FUNCTIONAL BEGINNING A1B2 1A Z9999999999", {}},
      {"32767 32768 32769 0 00000000000000032769", {}},
      {"32770", {{6, 203}}},
      {"100000 ", {{7, 203}}},
      {"$7FFF $FFFF $ $1G $FFFFFFFFFFFF $abc", {{35, 399}, {36, 399}, {37, 399}}},
      {"'' \"\" 'A' '''' \"it's\" 'say \"hi\"' \"\"\"\" 'a;b{c}(*d*)'", {}},
      {":= : .. . <= <> >= = =< / ^ [ ] , ( ) + - * > <", {}},
      {"\t\t", {}},
      {"\f", {{2, 399}}},
      {"_ ! } ~ ? @ #", {{2, 399}, {4, 399}, {6, 399}, {8, 399}, {10, 399}, {12, 399}, {14, 399}}},
      {"\x80 \xff", {{2, 399}, {4, 399}}},
      {std::string("\0", 1), {{2, 399}}},
      {"{ ; x } (* ; y *) {*)} (*}*)", {}},
      {"(*) x *)", {}},
      {"(**) x", {{7, 399}}},
      {"(*x**)", {}},
      {"{ (* } x *)", {{9, 399}}},
  };
  for (const CASE& C : CASES) {
    std::string LINE = "PROGRAM P " + C.FRAGMENT + ";";
    RESULT RES = COMPILE(LINE + "\nBEGIN END.\n");
    if (C.MARKS.empty()) {
      EXPECT_EQ(RES.LISTING, "No errors in T.PAS\n") << C.FRAGMENT;
      continue;
    }
    std::vector<MARK> AT = C.MARKS;
    for (MARK& M : AT) M.POS += 10;
    EXPECT_EQ(RES.LISTING, "\n    1 " + LINE + "\n" + MARKLINE(AT) + "\nCompiler errors in T.PAS\n")
        << C.FRAGMENT;
  }
}

TEST(Lexer, CarriesCommentsAcrossLines) {
  RESULT RES = COMPILE("PROGRAM P { one\n two ;\n} (* three\n\n*) ;\nBEGIN END.\n");
  EXPECT_EQ(RES.LISTING, "No errors in T.PAS\n");
}

// Integer constants assigned to I (INTEGER at offset 8): the constant's
// code shows the value the lexer delivered.
TEST(Lexer, DeliversIntegerValues) {
  struct CASE {
    std::string TEXT;
    BYTEVEC CODE;
    std::vector<int> ERRORS;
  } CASES[] = {
      {"0", BYTES("0"), {}},
      {"15", BYTES("15"), {}},
      {"16", BYTES("160 0 16"), {}},
      {"00032767", BYTES("160 127 255"), {}},
      {"32769", BYTES("160 128 1"), {}},
      {"32770", BYTES("160 12 205"), {203}},     // 3277: the digits before the test failed
      {"100000", BYTES("160 39 16"), {203}},     // 10000
      {"$7FFF", BYTES("160 127 255"), {}},
      {"$FFFF", BYTES("160 255 255"), {}},
      {"$", BYTES("0"), {}},
      {"$1F", BYTES("160 0 31"), {}},
      {"$123456789", BYTES("160 103 137"), {}},  // 32-bit: the 1 is shifted out
      {"$FFFFFFFF", BYTES("176 0 1"), {}},       // -1 as a 32-bit integer
  };
  for (const CASE& C : CASES) {
    RESULT RES = COMPILE(PROGRAM("VAR I: INTEGER;", "I := " + C.TEXT));
    EXPECT_EQ(RES.ERRNUMS(), C.ERRORS) << C.TEXT;
    EXPECT_EQ(SHOW(STATEMENTCODE(RES)), SHOW(C.CODE + BYTES("128 8"))) << C.TEXT;
  }
}

// One-character strings are CHAR constants; C is a CHAR at offset 7.
TEST(Lexer, DeliversSingleCharacters) {
  struct CASE {
    std::string TEXT;
    int CODE;
  } CASES[] = {
      {"'A'", 65}, {"\"A\"", 65}, {"''''", 39}, {"\"'\"", 39}, {"'\"'", 34}, {"\"\"\"\"", 34},
      {"'a'", 97}, {"' '", 32},   {"'}'", 125},
  };
  for (const CASE& C : CASES) {
    RESULT RES = COMPILE(PROGRAM("VAR C: CHAR;", "C := " + C.TEXT));
    EXPECT_TRUE(RES.ERRNUMS().empty()) << C.TEXT << "\n" << RES.LISTING;
    EXPECT_EQ(SHOW(STATEMENTCODE(RES)), SHOW(BYTES("160 0") + BYTEVEC{C.CODE} + BYTES("112 7")))
        << C.TEXT;
  }
}

// Longer strings are written from their inline copy: LCA, the length, the
// characters, then width and length and CSP 2.
TEST(Lexer, DeliversStringsOfEveryChunkCount) {
  auto LDCI = [](int N) { return N <= 15 ? BYTEVEC{N} : BYTEVEC{160, N / 256, N % 256}; };
  auto WRITTEN = [&LDCI](const std::string& CHARS) {
    int N = int(CHARS.size());
    BYTEVEC B{188, N};
    for (unsigned char C : CHARS) B.push_back(C);
    return B + LDCI(N) + LDCI(N) + BYTES("189 2");
  };
  struct CASE {
    std::string TEXT, CHARS;
  } CASES[] = {
      {"'AB'", "AB"},
      {"'ABCDEFGH'", "ABCDEFGH"},
      {"'ABCDEFGHI'", "ABCDEFGHI"},
      {"'ABCDEFGHIJKLMNOP'", "ABCDEFGHIJKLMNOP"},
      {"'ABCDEFGHIJKLMNOPQ'", "ABCDEFGHIJKLMNOPQ"},
      {"'IT''S'", "IT'S"},
      {"\"A\"\"B\"", "A\"B"},
      {"'it''s \"x\"'", "it's \"x\""},
      {"''''''''''''''''''''", "'''''''''"},
      {"''", ""},
  };
  for (const CASE& C : CASES) {
    RESULT RES = COMPILE(PROGRAM("", "WRITE(" + C.TEXT + ")"));
    EXPECT_TRUE(RES.ERRNUMS().empty()) << C.TEXT << "\n" << RES.LISTING;
    EXPECT_EQ(SHOW(STATEMENTCODE(RES)), SHOW(WRITTEN(C.CHARS))) << C.TEXT;
  }
}

// A string crossing a line end keeps the end-of-line blank as a character.
TEST(Lexer, KeepsTheLineEndBlankInAnOpenString) {
  RESULT RES = COMPILE("BEGIN WRITE('AB\nCD')\nEND.\n");
  EXPECT_EQ(RES.ERRNUMS(), (std::vector<int>{202}));
  EXPECT_EQ(SHOW(STATEMENTCODE(RES)), SHOW(BYTES("188 5 65 66 32 67 68 5 5 189 2")));
}

// Identifiers are significant to 8 characters; reserved words are found
// on the truncated spelling.
TEST(Lexer, TruncatesIdentifiersToEightCharacters) {
  RESULT RES = COMPILE(PROGRAM("VAR ABCDEFGHX, BEGINNING: INTEGER;",
                               "ABCDEFGHY := 3; BEGINNIN := 4"));
  EXPECT_TRUE(RES.ERRNUMS().empty()) << RES.LISTING;
  // BEGINNIN is allocated first (offset 8), ABCDEFGH behind it (10).
  EXPECT_EQ(SHOW(STATEMENTCODE(RES)), "3 128 10 4 128 8");
}

TEST(Lexer, ReadsOperatorsWithOneCharacterLookAhead) {
  // 3.5 is 3, a period and 5; the period ends the program at once.
  RESULT RES = COMPILE("VAR I: INTEGER;\nBEGIN I := 3.5 END.\n");
  EXPECT_FALSE(RES.ERRNUMS().empty());
  RESULT OK = COMPILE(PROGRAM("VAR I: INTEGER;", "I:=7;I :=8"));
  EXPECT_TRUE(OK.ERRNUMS().empty()) << OK.LISTING;
  EXPECT_EQ(SHOW(STATEMENTCODE(OK)), "7 128 8 8 128 8");
}

}  // namespace
