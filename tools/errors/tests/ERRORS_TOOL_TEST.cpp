// kestrin-errors: its meanings against docs/errors.md, the splitting of a
// source into the lines the compiler numbers, the reading of mark lines,
// and whole runs of the compiler followed by kestrin-errors.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "../ERRORSDOC.h"
#include "../../cli/tests/SHELLFOLDER.h"
#include "DIAGNOSTICS.h"
#include "LISTING.h"
#include "MEANINGS.h"

namespace K = KESTRIN::ERRORS;
namespace FS = std::filesystem;

namespace {

// Compares page and table entry by entry, so the order has to agree as well as the numbers and the
// wording.
TEST(Meanings, AgreeWithTheErrorsPage) {
  auto PAGE = KESTRIN::ERRORSDOC::READPAGE(std::string(KESTRIN_SOURCE_DIR) + "/docs/errors.md");
  // The message is built only on failure, so PROBLEMS[0] is not touched while the list is empty.
  ASSERT_TRUE(PAGE.PROBLEMS.empty()) << PAGE.PROBLEMS[0];
  // Must stop the test on a difference, because the loop indexes both lists with one counter.
  ASSERT_EQ(PAGE.ENTRIES.size(), K::MEANINGS().size());
  for (size_t I = 0; I < PAGE.ENTRIES.size(); I++) {
    EXPECT_EQ(PAGE.ENTRIES[I].NMR, K::MEANINGS()[I].NMR);
    EXPECT_EQ(PAGE.ENTRIES[I].MEANING, K::MEANINGS()[I].TEXT) << "error " << PAGE.ENTRIES[I].NMR;
  }
  // A number without a meaning gives a null pointer, not an empty text.
  EXPECT_EQ(K::MEANING(3), nullptr);
}

TEST(Pieces, NumberLinesAsTheCompilerDoes) {
  // The lengths stand around the cut at 120: exactly one piece, one character over, and two full
  // pieces with a rest of one.
  const std::string L120(120, 'A'), L121 = L120 + "B", L241 = L120 + L120 + "C";
  struct CASE {
    std::string SOURCE;
    std::vector<std::pair<long, long>> PIECES;  // file line, start column
  };
  const CASE CASES[] = {
      {"", {}},
      {"A\n", {{1, 1}}},
      {"A", {{1, 1}}},
      {"A\n\nB\n", {{1, 1}, {2, 1}, {3, 1}}},
      {"A\r\nB\rC\n", {{1, 1}, {2, 1}, {3, 1}}},
      {"\r\n\r\nB", {{1, 1}, {2, 1}, {3, 1}}},
      {L120 + "\nX\n", {{1, 1}, {2, 1}}},
      {L121 + "\nX\n", {{1, 1}, {1, 121}, {2, 1}}},
      {L241 + "\r\nX", {{1, 1}, {1, 121}, {1, 241}, {2, 1}}},
  };
  for (const CASE& C : CASES) {
    std::vector<std::pair<long, long>> GOT;
    for (const K::PIECE& P : K::PIECES(C.SOURCE)) GOT.push_back({P.FILELINE, P.STARTCOL});
    // Names the length, as printing hundreds of equal characters would tell the reader little.
    EXPECT_EQ(GOT, C.PIECES) << "source of " << C.SOURCE.size() << " characters";
  }
  // The rest holds just the characters behind the cut, without the line end.
  EXPECT_EQ(K::PIECES(L121 + "\n")[1].TEXT, "B");
}

// Checks how a caret's column becomes a position and when that position counts as exact.
TEST(Listing, ReadsMarksAndTellsCrowdedCaretsApart) {
  struct CASE {
    std::string MARKLINE;
    std::vector<std::tuple<long, int, bool>> MARKS;  // position, number, exact
  };
  // In the first case 12 blanks follow the four asterisks, so the caret is in column 17 and the
  // position is 13. In the third, "104,59" fills columns 14 to 19 and pushes the next caret to
  // column 20, position 16, which is inexact. One blank between number and caret, as in "^2 ^4",
  // is enough to make the second exact. Numbers joined by a comma share the position and exactness
  // of their caret.
  const CASE CASES[] = {
      {"****            ^203", {{13, 203, true}}},
      {"****^6", {{1, 6, true}}},
      // positions 9, 9 and 13: the third caret has to follow "104,59"
      {"****        ^104,59^6", {{9, 104, true}, {9, 59, true}, {16, 6, false}}},
      {"****   ^2 ^4", {{4, 2, true}, {7, 4, true}}},
      {"****   ^2^4,5", {{4, 2, true}, {6, 4, false}, {6, 5, false}}},
  };
  for (const CASE& C : CASES) {
    // Wraps the marks in the smallest complete report: an empty line, the listed line with its
    // number, the marks, and the summary.
    K::LISTING L = K::READLISTING("\n    5 BEGIN X := 1 END\n" + C.MARKLINE + "\nCompiler errors in T.PAS\n");
    ASSERT_EQ(L.PROBLEM, "") << C.MARKLINE;
    // The checks below index the first report, so the test has to stop here if there is none.
    ASSERT_EQ(L.REPORTS.size(), 1u);
    EXPECT_EQ(L.REPORTS[0].LINE, 5);
    // The text begins behind the number and one blank; neither belongs to it.
    EXPECT_EQ(L.REPORTS[0].TEXT, "BEGIN X := 1 END");
    std::vector<std::tuple<long, int, bool>> GOT;
    for (const K::MARK& M : L.REPORTS[0].MARKS) GOT.push_back({M.POS, M.NMR, M.EXACT});
    EXPECT_EQ(GOT, C.MARKS) << C.MARKLINE;
  }
}

// Each text breaks the layout in one place, and the expected message carries the line of the
// listing file where that shows, not a source line.
TEST(Listing, RejectsWhatIsNoListing) {
  const std::pair<std::string, std::string> CASES[] = {
      {"", "line 1: empty listing"},
      {"P9\n", "line 1: no summary line"},
      {"\n    1 X\nCompiler errors in T.PAS\n", "line 3: a line of marks was expected"},
      {"    1 X\n****^6\nCompiler errors in T.PAS\n", "line 1: an error report must begin with an empty line"},
      {"\n    1 X\n****^6\nNo errors in T.PAS\n", "line 4: errors under \"No errors\""},
      {"\n    1 X\n****^x\nCompiler errors in T.PAS\n", "line 3: a line of marks was expected"},
      {"\n    0 X\n****^6\nCompiler errors in T.PAS\n", "line 2: a listed line with its number was expected"},
  };
  // The message must match word for word, because kestrin-errors prints it behind "not a listing:
  // ".
  for (const auto& [TEXT, PROBLEM] : CASES) EXPECT_EQ(K::READLISTING(TEXT).PROBLEM, PROBLEM) << TEXT;
  // The counterpart: a summary without errors is a complete listing by itself.
  EXPECT_TRUE(K::READLISTING("No errors in T.PAS\n").PROBLEM.empty());
}

// The name is cut at the first dot of its last component, so A.B.PAS gives A, while dots in a
// folder name or in "./" stay. A backslash does not separate folders here: in the last case the
// leading dot is the first one, and nothing is left before it.
TEST(Listing, BaseNameFollowsTheCompiler) {
  const std::pair<const char*, const char*> CASES[] = {
      {"DEMO.PAS", "DEMO"}, {"A.B.PAS", "A"}, {"./demo.pas", "./demo"},
      {"dir.v2/x.pas", "dir.v2/x"}, {"NODOT", "NODOT"}, {".\\PROG.PAS", ""},
  };
  for (const auto& [NAME, BASE] : CASES) EXPECT_EQ(K::BASENAME(NAME), BASE) << NAME;
}

// Whole runs in a fresh folder: the compiler, then kestrin-errors.
using KTESTCLI::TOOLRUN;

// Adds the usual pair of runs to the shell fixture; paths in the tests are relative to its folder,
// DIR.
class Runs : public KTESTCLI::SHELLFOLDER {
 protected:
  // The compiler's own result is dropped, since a source with errors is the normal case here.
  // OPTIONS is glued to the program's path, so it is either empty or begins with a blank.
  TOOLRUN COMPILEANDLIST(const std::string& NAME, const std::string& SOURCE, const std::string& OPTIONS) {
    WRITE(NAME, SOURCE);
    SH(std::string(KESTRIN_EXE) + " '" + NAME + "'");
    return SH(std::string(KESTRIN_ERRORS_EXE) + OPTIONS + " '" + NAME + "'");
  }
};

// For tests that write the command line themselves, without a compile just before it.
const std::string ERRORSEXE = std::string(KESTRIN_ERRORS_EXE);

// Every line kestrin-errors -q prints matches the problem matcher, and its
// groups give back the file, line and column; so does the pattern of the
// gcc problem matcher editors have built in.
void EXPECTMATCHED(const std::string& OUT, const std::string& FILE) {
  // Both patterns have file, line, column and severity as groups 1 to 4.
  const std::regex RE(K::MATCHERREGEX);
  const std::regex GCC(R"(^(.*?):(\d+):(\d*):?\s+(?:fatal\s+)?(warning|error):\s+(.*)$)");
  std::istringstream IN(OUT);
  // Goes through the output line by line; empty output passes, so callers compare the text itself
  // as well.
  for (std::string L; std::getline(IN, L);) {
    std::smatch M, G;
    // A failed ASSERT leaves this helper but not the calling test, which then goes on with its
    // next case.
    ASSERT_TRUE(std::regex_match(L, G, GCC)) << L;
    EXPECT_EQ(G[1].str(), FILE) << L;
    EXPECT_EQ(G[4].str(), "error") << L;
    ASSERT_TRUE(std::regex_match(L, M, RE)) << L;
    EXPECT_EQ(M[1].str(), FILE) << L;
    EXPECT_EQ(M[4].str(), "error") << L;
    // Puts the prefix together again from the groups, which proves that line and column were split
    // at the right colons.
    EXPECT_TRUE(L.starts_with(FILE + ":" + M[2].str() + ":" + M[3].str() + ": ")) << L;
  }
}

// Every case runs the real compiler, so the expected lines depend on its marks as well as on the
// way kestrin-errors places and words them.
TEST_F(Runs, ErrorLinesPlacedAtTheSymbolAndWordedForIt) {
  struct CASE {
    const char* WHAT;
    std::string SOURCE;
    std::string WANT;  // the lines of kestrin-errors -q T.PAS
  };
  const std::string PAD(125, ' ');
  // In A:=B+C+D the names stand two or three columns apart while "^104" takes four, so later
  // carets are pushed to the right and the names must be found from the source: columns 7, 10, 12
  // and 14. Two errors may share a column, as at the first letter of "begin". The last case has no
  // number and so no brackets, and its column 6 lies just behind the five letters of BEGIN.
  const CASE CASES[] = {
      {"a name", "BEGIN CONT := 1 END.\n", "T.PAS:1:7: error: 'CONT' is not declared [104]\n"},
      {"a number, and a name behind a caret moved on",
       "PROGRAM SHOW;\nBEGIN\n  I := 32770 + J\nEND.\n",
       "T.PAS:3:3: error: 'I' is not declared [104]\n"
       "T.PAS:3:8: error: The integer constant '32770' is too large (above 32769) [203]\n"
       "T.PAS:3:16: error: 'J' is not declared [104]\n"},
      {"undeclared name after name: each crowded caret placed at the next name",
       "BEGIN A:=B+C+D END.\n",
       "T.PAS:1:7: error: 'A' is not declared [104]\n"
       "T.PAS:1:10: error: 'B' is not declared [104]\n"
       "T.PAS:1:12: error: 'C' is not declared [104]\n"
       "T.PAS:1:14: error: 'D' is not declared [104]\n"},
      {"a name entered once the symbol behind it is read: in a list the one before, else unnamed",
       "CONST C = 1; C = 2;\nPROCEDURE P(X, X: INTEGER);\nBEGIN END;\nBEGIN END.\n",
       "T.PAS:1:19: error: The name is already declared in this scope [101]\n"
       "T.PAS:2:16: error: 'X' is already declared in this scope [101]\n"},
      {"a name as written, beyond the eight characters that count", "BEGIN COUNTER12 := 1 END.\n",
       "T.PAS:1:7: error: 'COUNTER12' is not declared [104]\n"},
      {"a string in place of a constant", "CONST C = -'A';\nBEGIN END.\n",
       "T.PAS:1:12: error: A number or a constant name is expected before 'A' (also after \"EXTERN =\") [106]\n"},
      {"a field name", "VAR R: RECORD A: INTEGER END;\nBEGIN R.B := 1 END.\n",
       "T.PAS:2:9: error: The record has no field 'B' [152]\n"},
      {"a string left open runs over the line end",
       "BEGIN WRITE('AB\n  ');\nEND.\n", "T.PAS:1:13: error: The string is not closed on its line [202]\n"},
      {"a symbol in place of the one expected", "VAR S SET OF CHAR;\nBEGIN END.\n",
       "T.PAS:1:7: error: \":\" is expected before SET (in a subrange, \"..\" is expected) [5]\n"},
      {"a missing semicolon is marked at the next symbol, on the next line",
       "VAR I: INTEGER\nBEGIN END.\n", "T.PAS:2:1: error: \";\" is expected before BEGIN [14]\n"},
      {"an error at the end of a line", "BEGIN\n  X\nEND.\n",
       "T.PAS:2:3: error: 'X' is not declared [104]\nT.PAS:3:1: error: \":=\" is expected before END [51]\n"},
      {"empty lines count", "\n\nBEGIN\n\n  X := 1\nEND.\n", "T.PAS:5:3: error: 'X' is not declared [104]\n"},
      {"CR LF and lone CR line ends", "BEGIN\r\nY := 1;\rX := 1\r\nEND.\r\n",
       "T.PAS:2:1: error: 'Y' is not declared [104]\nT.PAS:3:1: error: 'X' is not declared [104]\n"},
      {"a tab is one column", "BEGIN\n\tX := 1\nEND.\n", "T.PAS:2:2: error: 'X' is not declared [104]\n"},
      {"a line split at 120 characters, later lines keep their own numbers",
       "BEGIN" + PAD + "X := 1;\nY := 2\nEND.\n",
       "T.PAS:1:131: error: 'X' is not declared [104]\nT.PAS:2:1: error: 'Y' is not declared [104]\n"},
      {"a quote and a brace inside comments over several lines",
       "(* 'A {\n B' *) { (* ' }\nBEGIN X := 1 END.\n", "T.PAS:3:7: error: 'X' is not declared [104]\n"},
      {"lower case: each letter on its own, also where carets crowd", "begin\nEND.\n",
       "T.PAS:1:1: error: Not accepted: the character 'b' begins no symbol [399]\n"
       "T.PAS:1:1: error: Declarations out of order, or something other than BEGIN after them [18]\n"
       "T.PAS:1:2: error: Not accepted: the character 'e' begins no symbol [399]\n"
       "T.PAS:1:3: error: Not accepted: the character 'g' begins no symbol [399]\n"
       "T.PAS:1:4: error: Not accepted: the character 'i' begins no symbol [399]\n"
       "T.PAS:1:5: error: Not accepted: the character 'n' begins no symbol [399]\n"},
      {"a character that is no letter", "BEGIN\f END.\n",
       "T.PAS:1:6: error: Not accepted: the character with code 12 begins no symbol [399]\n"
       "T.PAS:1:6: error: The character with code 12 may not stand here; the compiler skips ahead to"
       " a symbol it can go on with [6]\n"},
      {"the source ends early", "BEGIN\n",
       "T.PAS:1:6: error: The compilation did not complete: the source ended before the program's"
       " final \".\"\n"},
  };
  // Each round overwrites T.PAS and its listing, so no case sees the errors of the one before.
  for (const CASE& C : CASES) {
    TOOLRUN R = COMPILEANDLIST("T.PAS", C.SOURCE, " -q");
    EXPECT_EQ(R.OUT, C.WANT) << C.WHAT;
    // Silence here also means that the source was found and agrees with its listing.
    EXPECT_EQ(R.ERR, "") << C.WHAT;
    // The source that ends early counts as a failed compile too, though its error has no number.
    EXPECT_EQ(R.STATUS, 1) << C.WHAT;
    EXPECTMATCHED(R.OUT, "T.PAS");
  }
}

// Checks the full output, where order matters: error line, source line, caret line, then the note
// behind the first 399, and the count last.
TEST_F(Runs, ShowsTheLineWithACaretTheNoteOnceAndTheCount) {
  TOOLRUN R = COMPILEANDLIST("L.PAS", "VAR I: INTEGER;\nBEGIN\n\tI := 'AB' + 1; JOB := 1 x\nEND.\n",
                             " --color=never");
  // Repeated under each of the four errors. The tab is one column: ";" is at 15, JOB at 17 to 19
  // and x at 26, so the caret lines begin with the same tab and then 13, 15 and 24 blanks.
  const std::string LINE = "\tI := 'AB' + 1; JOB := 1 x\n";
  EXPECT_EQ(R.OUT,
            "L.PAS:3:15: error: The operator does not apply to operands of these types [134]\n" + LINE +
            "\t             ^\n"
            "L.PAS:3:17: error: 'JOB' is not declared [104]\n" + LINE +
            "\t               ^~~\n"
            "L.PAS:3:26: error: Not accepted: the character 'x' begins no symbol [399]\n" + LINE +
            "\t                        ^\n"
            "L.PAS:3:26: note: " + std::string(K::LOWERCASENOTE) + "\n"
            "L.PAS:3:26: error: 'x' may not stand here; the compiler skips ahead to a symbol it can go on"
            " with [6]\n" + LINE +
            "\t                        ^\n"
            "4 errors\n");
  EXPECT_EQ(R.STATUS, 1);

  const std::string ESC = "\033[";
  // An explicit "always" beats NO_COLOR, and without the option captured output stays plain.
  const std::pair<std::string, bool> COLOURED[] = {
      {"NO_COLOR=1 " + ERRORSEXE + " --color=always L.PAS", true},
      {ERRORSEXE + " --color=never L.PAS", false},
      {ERRORSEXE + " L.PAS", false},  // not a terminal
  };
  for (const auto& [COMMAND, WANT] : COLOURED)
    EXPECT_EQ(SH(COMMAND).OUT.find(ESC) != std::string::npos, WANT) << COMMAND;
  // colour on a terminal unless NO_COLOR is set, through script(1) when there is one
  if (std::system("command -v script >/dev/null 2>&1") == 0) {
    // script runs the command on a terminal of its own, so the default "auto" turns colour on
    // although the test captures the output.
    EXPECT_NE(SH("script -qec '" + ERRORSEXE + " L.PAS' /dev/null").OUT.find(ESC), std::string::npos);
    // The variable is set for script and reaches kestrin-errors through the environment.
    EXPECT_EQ(SH("NO_COLOR=1 script -qec '" + ERRORSEXE + " L.PAS' /dev/null").OUT.find(ESC), std::string::npos);
  }

  // one note for a file full of lower case
  TOOLRUN LOW = COMPILEANDLIST("LOW.PAS", "begin\nwriteln\nEND.\n", "");
  size_t NOTES = 0;
  // Going on from AT + 1 steps past the note just found; without that the search would find the
  // same one forever.
  for (size_t AT = LOW.OUT.find(": note: "); AT != std::string::npos; AT = LOW.OUT.find(": note: ", AT + 1)) NOTES++;
  EXPECT_EQ(NOTES, 1u) << LOW.OUT;
  EXPECT_TRUE(LOW.OUT.starts_with("LOW.PAS:1:1: error: ")) << LOW.OUT;

  // A compile without errors prints nothing at all, not even a count of 0.
  TOOLRUN GOOD = COMPILEANDLIST("GOOD.PAS", "BEGIN END.\n", "");
  EXPECT_EQ(GOOD.OUT, "");
  EXPECT_EQ(GOOD.STATUS, 0);
}

// The folder name has a dot as well, so a base name cut at the first dot of the whole path would
// fail here.
TEST_F(Runs, TakesTheSourceItsListingOrItsBaseName) {
  FS::create_directory(DIR + "/dir.v2");
  const std::string WANT = "dir.v2/A.B.PAS:1:7: error: 'X' is not declared [104]\n";
  COMPILEANDLIST("dir.v2/A.B.PAS", "BEGIN X := 1 END.\n", "");
  // The listing lies beside its source and is named after the part before the first dot, A and not
  // A.B.
  EXPECT_TRUE(FS::exists(DIR + "/dir.v2/A.err"));
  // One argument for each way main tells them apart: a source, an existing listing, and a base
  // name that is no file itself. All three must print the same path.
  for (const char* ARG : {"dir.v2/A.B.PAS", "dir.v2/A.err", "dir.v2/A"}) {
    TOOLRUN R = SH(ERRORSEXE + " -q " + ARG);
    EXPECT_EQ(R.OUT, WANT) << ARG;
    EXPECT_EQ(R.ERR, "") << ARG;
    EXPECT_EQ(R.STATUS, 1) << ARG;
  }
  // compiled inside the folder: the listing names the source without it
  SH("cd dir.v2 && " + std::string(KESTRIN_EXE) + " A.B.PAS");
  // The listing now names plain A.B.PAS, which does not exist in the current folder. It is found
  // beside the listing, and the printed path has the folder in front again.
  EXPECT_EQ(SH(ERRORSEXE + " -q dir.v2/A.err").OUT, WANT);
}

// The files are prepared first and the cases only read them, so the order of the writes and
// compiles below decides what each case finds.
TEST_F(Runs, MissingStaleAndForeignListings) {
  struct CASE {
    const char* WHAT;
    std::string ARG, OUT, ERR;
    int STATUS;
  };
  WRITE("A.B.PAS", "BEGIN X := 1 END.\n");
  // Has the same base name as A.B.PAS but is not compiled, so A.err belongs to the other source.
  WRITE("A.PAS", "BEGIN END.\n");
  SH(std::string(KESTRIN_EXE) + " A.B.PAS");
  WRITE("S.PAS", "BEGIN X := 1 END.\n");
  SH(std::string(KESTRIN_EXE) + " S.PAS");
  WRITE("S.PAS", "BEGIN\n  X := 1 END.\n");
  WRITE("G.PAS", "BEGIN X := 1 END.\n");
  SH(std::string(KESTRIN_EXE) + " G.PAS");
  // Leaves G.err without its source, so only the listed line is there to take positions and words
  // from.
  FS::remove(DIR + "/G.PAS");
  // Needs no BAD.PAS beside it, as the listing is read and rejected before the source is opened.
  WRITE("BAD.err", "P9\n");
  // A missing or unusable listing gives no error lines. A changed or missing source still gives
  // them, at the listed positions, with the message kept apart on standard error. For S.PAS that
  // is 1:7, where X stood when it was compiled.
  const CASE CASES[] = {
      {"no listing", "MISSING.PAS", "", "kestrin-errors: MISSING.err: No such file or directory\n", 1},
      {"a listing of another source", "A.PAS", "",
       "kestrin-errors: A.err: the listing of A.B.PAS, not of A.PAS; compile A.PAS again\n", 1},
      {"the source changed since", "S.PAS", "S.PAS:1:7: error: 'X' is not declared [104]\n",
       "kestrin-errors: S.PAS: differs from the lines in S.err; compile it again for exact positions\n", 1},
      {"the source is gone", "G.err", "G.PAS:1:7: error: 'X' is not declared [104]\n",
       "kestrin-errors: G.PAS: source not found; lines and columns as listed\n", 1},
      {"no listing at all", "BAD.PAS", "",
       "kestrin-errors: BAD.err: not a listing: line 1: no summary line\n", 1},
  };
  for (const CASE& C : CASES) {
    TOOLRUN R = SH(ERRORSEXE + " -q " + C.ARG);
    EXPECT_EQ(R.OUT, C.OUT) << C.WHAT;
    EXPECT_EQ(R.ERR, C.ERR) << C.WHAT;
    // The status is 1 throughout, for a listing that cannot be used as well as for one that
    // reports errors.
    EXPECT_EQ(R.STATUS, C.STATUS) << C.WHAT;
  }
}

// Calls DIAGNOSE directly on a listing written by hand, without running either program.
TEST(Diagnose, RecordsForOtherTools) {
  const std::string SOURCE = "BEGIN\n  CONT := 1 END.\n";
  // The caret is in column 11, position 7, directly behind CONT. The diagnostic must go back to
  // the name: COL 3 at its first letter and ENDCOL 7, one past its last.
  const std::string LISTING = "\n    2   CONT := 1 END.\n****      ^104\nCompiler errors in T.PAS\n";
  K::DIAGNOSTICS DS = K::DIAGNOSE(LISTING, SOURCE);
  ASSERT_EQ(DS.LIST.size(), 1u);
  const K::DIAGNOSTIC& D = DS.LIST[0];
  // The literals carry an L because three of the four fields are compared as long.
  EXPECT_EQ(std::tie(D.LINE, D.COL, D.ENDCOL, D.NUMBER), std::make_tuple(2L, 3L, 7L, 104));
  EXPECT_EQ(D.TEXT, "'CONT' is not declared");
  EXPECT_EQ(K::FORMATDIAGNOSTIC("T.PAS", D), "T.PAS:2:3: error: 'CONT' is not declared [104]");
  EXPECT_TRUE(DS.ERRORS);
  EXPECT_FALSE(DS.STALE);
  EXPECT_EQ(DS.SOURCENAME, "T.PAS");
  // without the source: positions and words from the listed line
  K::DIAGNOSTICS NONE = K::DIAGNOSE(LISTING, std::nullopt);
  ASSERT_EQ(NONE.LIST.size(), 1u);
  // For an unsplit line the listed line and position already are those of the file, so the result
  // is the same as with the source.
  EXPECT_EQ(std::tie(NONE.LIST[0].LINE, NONE.LIST[0].COL), std::make_tuple(2L, 3L));
  EXPECT_EQ(NONE.LIST[0].TEXT, D.TEXT);
  // A layout problem found by READLISTING comes through in the same words, even when a source is
  // given.
  EXPECT_EQ(K::DIAGNOSE("P9\n", SOURCE).PROBLEM, "line 1: no summary line");
}

}  // namespace
