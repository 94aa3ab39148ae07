// The source map: what it records of routines, statements, declarations,
// types and uses, and that collecting it changes nothing the compiler
// writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "driver/DRIVER.h"
#include "sourcemap/SOURCEMAP.h"

namespace FS = std::filesystem;
using namespace KESTRIN;

namespace {

// Binary mode keeps carriage returns and other bytes as they are on disk, so the text compiled is
// the file byte for byte. A file that cannot be opened gives an empty string, not an error.
std::string READ(const std::string& NAME) {
  std::ifstream IN(NAME, std::ios::binary);
  std::ostringstream S;
  S << IN.rdbuf();
  return S.str();
}

// A folder of its own for generated files, removed at the end.
struct FOLDER {
  std::string PATH;
  FOLDER() {
    std::string T = (FS::temp_directory_path() / "kestrin-map-XXXXXX").string();
    // mkdtemp overwrites the X's of the template in place and needs a terminating zero, hence the
    // writable copy with a 0 pushed on.
    std::vector<char> B(T.begin(), T.end());
    B.push_back(0);
    // An empty PATH records that no folder was made, and the destructor then removes nothing.
    PATH = mkdtemp(B.data()) ? B.data() : "";
  }
  ~FOLDER() {
    // With an error code, remove_all reports a failed removal without throwing, which matters
    // inside a destructor.
    std::error_code E;
    if (!PATH.empty()) FS::remove_all(PATH, E);
  }
};

// The compiler's output is dropped here, so errors in TEXT do not show; a test that uses the map
// of a correct program relies on its own expectations to notice them.
SOURCEMAP MAPOF(const std::string& TEXT) {
  SOURCEMAP MAP;
  COMPILETEXT("T.PAS", TEXT, &MAP);
  return MAP;
}

// The compiler's outputs with and without the map, and the map's uses
// checked against the source: each use and each declaration names its
// declaration's name at its position.
void SAMEWITHMAP(const std::string& WHAT, const std::string& TEXT) {
  // Both runs get the same file name, because messages and the listing contain it and would
  // otherwise differ.
  COMPILEOUTPUT PLAIN = COMPILETEXT("T.PAS", TEXT);
  SOURCEMAP MAP;
  COMPILEOUTPUT MAPPED = COMPILETEXT("T.PAS", TEXT, &MAP);
  EXPECT_EQ(PLAIN.CONSOLE, MAPPED.CONSOLE) << WHAT;
  EXPECT_EQ(PLAIN.ERRTEXT, MAPPED.ERRTEXT) << WHAT;
  EXPECT_EQ(PLAIN.STATUS, MAPPED.STATUS) << WHAT;
  // A plain comparison instead of EXPECT_EQ keeps a failure from printing two whole object files;
  // the same goes for the listings.
  EXPECT_TRUE(PLAIN.OBJECT == MAPPED.OBJECT) << WHAT << ": object files differ";
  EXPECT_TRUE(PLAIN.LISTING == MAPPED.LISTING) << WHAT << ": listings differ";

  // The first line exists from the start, so even an empty text has one line. Carriage returns are
  // left out and a final newline leaves an empty last line.
  std::vector<std::string> LINES{""};
  for (char CH : TEXT) {
    if (CH == '\n')
      LINES.emplace_back();
    else if (CH != '\r')
      LINES.back() += CH;
  }
  // Lines and columns count from 1. compare clips at the end of the line, so a name cut off there
  // counts as different.
  auto NAMEDAT = [&](int LINE, int COL, const std::string& NAME) {
    if (LINE < 1 || size_t(LINE) > LINES.size() || COL < 1) return false;
    return LINES[size_t(LINE) - 1].compare(size_t(COL) - 1, NAME.size(), NAME) == 0;
  };
  // The count is shared by the checks below. It goes up only when a check fails, and from the
  // fourth failure on nothing more is reported, so a badly wrong map does not flood the log.
  size_t BAD = 0;
  for (const MAPUSE& U : MAP.USES) {
    // at() throws on an index out of range. A negative DECL becomes a huge size_t and is caught
    // the same way.
    const MAPDECL& D = MAP.DECLS.at(size_t(U.DECL));
    if (!NAMEDAT(U.LINE, U.COL, D.NAME) && ++BAD <= 3)
      ADD_FAILURE() << WHAT << ": use of " << D.NAME << " at " << U.LINE << ":" << U.COL;
  }
  for (const MAPDECL& D : MAP.DECLS)
    if (D.LEVEL > 0 && !NAMEDAT(D.LINE, D.COL, D.NAME) && ++BAD <= 3)
      ADD_FAILURE() << WHAT << ": declaration of " << D.NAME << " at " << D.LINE << ":" << D.COL;
  // a program without errors: every name has its type, and its storage
  // fits the type, even where a finished block's storage was used again
  for (const MAPDECL& D : PLAIN.ERRORS ? std::vector<MAPDECL>{} : MAP.DECLS) {
    // Standard names (level 0) are not declared in the source, and procedures have no type, so
    // neither can meet the rule.
    if (D.LEVEL == 0 || D.KLASS == MAPCLASS::PROCEDURE) continue;
    // A missing or out-of-range type gives size -1, which matches no real storage size.
    int SIZE = D.TYPE >= 0 && size_t(D.TYPE) < MAP.TYPES.size() ? MAP.TYPES[size_t(D.TYPE)].SIZE : -1;
    // Functions and VAR parameters need only have a type; their recorded size is not compared with
    // it.
    bool FITS = D.TYPE >= 0 && (D.KLASS == MAPCLASS::FUNCTION || D.VARPARAM || D.SIZE == SIZE);
    if (!FITS && ++BAD <= 3) ADD_FAILURE() << WHAT << ": " << D.NAME << " has type " << D.TYPE << " of size " << SIZE;
    if (D.KLASS == MAPCLASS::VARIABLE && D.ROUTINE < 0 && ++BAD <= 3) ADD_FAILURE() << WHAT << ": " << D.NAME << " has no routine";
  }
  for (const MAPROUTINE& R : MAP.ROUTINES)
    if (R.END < R.START && ++BAD <= 3) ADD_FAILURE() << WHAT << ": " << R.NAME << " ends before it starts";
  // Neighbours are compared, starting at the second statement, so a map with no or one statement
  // passes. Equal addresses are allowed, and the address may drop where the routine changes.
  for (size_t I = 1; I < MAP.STATEMENTS.size(); I++) {
    const MAPSTATEMENT &A = MAP.STATEMENTS[I - 1], &B = MAP.STATEMENTS[I];
    if (A.ROUTINE == B.ROUTINE && B.ADDRESS < A.ADDRESS && ++BAD <= 3)
      ADD_FAILURE() << WHAT << ": statement addresses go down at " << B.LINE;
  }
}

std::vector<std::string> PROGRAMFILES() {
  std::vector<std::string> NAMES;
  for (const char* DIR : {"examples", "tests/programs", "tools/run/tests/programs"}) {
    // With an error code, a folder that does not exist gives an empty iteration and not an
    // exception; the caller's minimum count notices if too little was found.
    std::error_code E;
    for (const auto& X : FS::directory_iterator(std::string(KESTRIN_SOURCE_DIR) + "/" + DIR, E))
      if (X.path().extension() == ".PAS") NAMES.push_back(X.path().string());
  }
  // The directory iterator gives no fixed order; sorting makes runs repeatable and fixes which
  // file comes first.
  std::sort(NAMES.begin(), NAMES.end());
  return NAMES;
}

TEST(SourceMap, CollectingChangesNoOutputOfTheExamples) {
  std::vector<std::string> NAMES = PROGRAMFILES();
  // Without a minimum the loop below could pass without having compiled anything.
  EXPECT_GE(NAMES.size(), 10u);
  for (const std::string& NAME : NAMES) SAMEWITHMAP(NAME, READ(NAME));
  // Equal outputs would prove little if no map had been collected, so one map is checked to have
  // content.
  EXPECT_FALSE(MAPOF(READ(NAMES.at(0))).ROUTINES.empty());
}

TEST(SourceMap, CollectingChangesNoOutputOfGeneratedPrograms) {
  if (std::system("python3 -c '' 2>/dev/null") != 0) GTEST_SKIP() << "python3 is missing";
  // The destructor removes the folder on each way out of the test, also when the ASSERT below
  // returns early.
  FOLDER F;
  for (const char* ARGS : {"4000", "3000 --dense", "2000 --fixups"}) {
    std::string OUT = F.PATH + "/G.PAS";
    std::string CMD = std::string("python3 ") + KESTRIN_SOURCE_DIR + "/bench/genprog.py " + ARGS +
                      " -o " + OUT;
    // This must stop the test: after a failed run G.PAS may be missing or still hold the program
    // of the round before.
    ASSERT_EQ(std::system(CMD.c_str()), 0) << CMD;
    SAMEWITHMAP(std::string("genprog ") + ARGS, READ(OUT));
  }
}

// Sources with errors, cut short, and with lines longer than the compiler
// reads at once.
TEST(SourceMap, CollectingChangesNoOutputOfFaultySources) {
  const char* const CASES[] = {
      "PROGRAM P; VAR I: INTEGER; BEGIN I := ; J := 1; I := 'A' END.\n",
      "PROGRAM P; PROCEDURE Q(X: INTEGER); BEGIN X := 1 END; BEGIN Q(1, 2) END",
      "PROGRAM P; TYPE T = RECORD A: INTEGER; CASE B: BOOLEAN OF TRUE: (C: CHAR) END;\n"
      "VAR V: T; BEGIN V.D := 1; V.A := V.C END.\n",
      "PROGRAM P; PROCEDURE Q; FORWARD; PROCEDURE Q; BEGIN END; BEGIN Q; Q(1) END.\n",
      "PROGRAM",
      "PROGRAM P; PROCEDURE A; BEGIN END; PROCEDURE Q; VAR I: INTEGER; BEGIN I := 1;",
  };
  // When a source has compile errors, SAMEWITHMAP leaves out the type and storage checks, but name
  // positions, routine ranges and address order must still hold.
  for (const char* SRC : CASES) SAMEWITHMAP(SRC, SRC);
  // The compiler takes a line in pieces of 120 characters. The first statement starts in column
  // 131, in the second piece, and the next in column 338, in the third.
  std::string LONG = "PROGRAM P; VAR I: INTEGER;\nBEGIN\n" + std::string(130, ' ') +
                     "I := 1;" + std::string(200, ' ') + "I := I + 1\nEND.\n";
  SAMEWITHMAP("long lines", LONG);
}

// The tests below expect exact lines, columns, addresses and indexes of this program, so any
// change to its text, even to its spacing, means changing them too. The numbers at the right are
// its source lines.
const char* const SHOW =
    "PROGRAM SHOW;\n"                               // 1
    "TYPE COLOR = (RED, GREEN, BLUE);\n"            // 2
    "     CELL = RECORD N: INTEGER; C: CHAR END;\n" // 3
    "VAR I: INTEGER;\n"                             // 4
    "    K: COLOR;\n"                               // 5
    "PROCEDURE P(VAR X: INTEGER; Y: CHAR);\n"       // 6
    "VAR L: INTEGER;\n"                             // 7
    "BEGIN\n"                                       // 8
    "  L := X;\n"                                   // 9
    "  X := L + 1\n"                                // 10
    "END;\n"                                        // 11
    "BEGIN\n"                                       // 12
    "  I := 1; K := GREEN;\n"                       // 13
    "  P(I, 'A')\n"                                 // 14
    "END.\n";                                       // 15

// Gives the first declaration of that name and passes over standard names, so a name declared
// twice finds the earlier one. The pointer leads into M.DECLS and is good only while M lives
// unchanged.
const MAPDECL* FIND(const SOURCEMAP& M, const std::string& NAME) {
  for (const MAPDECL& D : M.DECLS)
    if (D.NAME == NAME && D.LEVEL > 0) return &D;
  return nullptr;
}

TEST(SourceMap, RoutinesWithTheirHeadingsCodeAndParents) {
  SOURCEMAP M = MAPOF(SHOW);
  ASSERT_EQ(M.ROUTINES.size(), 2u);
  // Routines are listed in the order of their code, inner ones first and the main program last.
  const MAPROUTINE &P = M.ROUTINES[0], &MAIN = M.ROUTINES[1];
  EXPECT_EQ(P.NAME, "P");
  EXPECT_EQ(P.KIND, MAPROUTINEKIND::PROCEDURE);
  EXPECT_EQ(P.NUMBER, 1);
  EXPECT_EQ(P.LEVEL, 2);
  EXPECT_EQ(P.LINE, 6);
  // The position is that of the routine's name: "PROCEDURE " takes ten columns. The main program
  // below is placed at its first word instead, in column 1.
  EXPECT_EQ(P.COL, 11);
  EXPECT_EQ(P.ENDLINE, 11);
  EXPECT_EQ(P.ENDCOL, 1);
  EXPECT_EQ(P.START, 0);
  EXPECT_EQ(P.FRAMESIZE, 6);  // X, Y and L
  // PARENT is an index into ROUTINES, not a routine number: the main program has index 1 but
  // number 0.
  EXPECT_EQ(P.PARENT, 1);
  EXPECT_EQ(M.DECLS.at(size_t(P.DECL)).NAME, "P");
  EXPECT_EQ(M.DECLS.at(size_t(P.DECL)).BODY, 0);
  EXPECT_EQ(MAIN.NAME, "SHOW");
  EXPECT_EQ(MAIN.KIND, MAPROUTINEKIND::PROGRAM);
  EXPECT_EQ(MAIN.NUMBER, 0);
  EXPECT_EQ(MAIN.LEVEL, 1);
  EXPECT_EQ(MAIN.LINE, 1);
  EXPECT_EQ(MAIN.COL, 1);
  EXPECT_EQ(MAIN.PARENT, -1);
  // END is the address just past a routine's last byte, so the next routine starts exactly there.
  EXPECT_EQ(MAIN.START, P.END);
  EXPECT_EQ(MAIN.ENDLINE, 15);
}

TEST(SourceMap, StatementsInOrderWithTheFinalReturn) {
  SOURCEMAP M = MAPOF(SHOW);
  std::vector<std::string> GOT;
  for (const MAPSTATEMENT& S : M.STATEMENTS)
    GOT.push_back(std::to_string(S.ROUTINE) + " " + std::to_string(S.LINE) + ":" +
                  std::to_string(S.COL) + (S.RETURN ? " RET" : ""));
  // The leading number is the index into ROUTINES, 0 for P and 1 for the main program. The final
  // return takes the position of the closing END.
  EXPECT_EQ(GOT, (std::vector<std::string>{"0 9:3", "0 10:3", "0 11:1 RET", "1 13:3", "1 13:11",
                                            "1 14:3", "1 15:1 RET"}));
  // P's first statement follows its ENT; each RET is the last byte of its routine
  EXPECT_EQ(M.STATEMENTS[0].ADDRESS, M.ROUTINES[0].START + 3);
  EXPECT_EQ(M.STATEMENTS[2].ADDRESS, M.ROUTINES[0].END - 1);
  EXPECT_EQ(M.STATEMENTS[6].ADDRESS, M.ROUTINES[1].END - 1);
}

TEST(SourceMap, DeclarationsWithTheirTypesAndStorage) {
  SOURCEMAP M = MAPOF(SHOW);
  struct ROW {
    const char* NAME;
    MAPCLASS KLASS;
    int LINE, COL, LEVEL, ADDRESS, SIZE;
    MAPFORM FORM;
    bool PARAMETER, VARPARAM;
    int ROUTINE;
  };
  const ROW ROWS[] = {
      {"COLOR", MAPCLASS::TYPE, 2, 6, 1, 0, 1, MAPFORM::ENUMERATION, false, false, 1},
      {"GREEN", MAPCLASS::CONSTANT, 2, 20, 1, 0, 1, MAPFORM::ENUMERATION, false, false, 1},
      {"CELL", MAPCLASS::TYPE, 3, 6, 1, 0, 3, MAPFORM::RECORD, false, false, 1},
      {"C", MAPCLASS::FIELD, 3, 32, 1, 2, 1, MAPFORM::CHAR, false, false, 1},
      {"I", MAPCLASS::VARIABLE, 4, 5, 1, 8, 2, MAPFORM::INTEGER, false, false, 1},
      {"K", MAPCLASS::VARIABLE, 5, 5, 1, 9, 1, MAPFORM::ENUMERATION, false, false, 1},
      {"X", MAPCLASS::VARIABLE, 6, 17, 2, 8, 2, MAPFORM::INTEGER, true, true, 0},
      {"Y", MAPCLASS::VARIABLE, 6, 29, 2, 10, 1, MAPFORM::CHAR, true, false, 0},
      {"L", MAPCLASS::VARIABLE, 7, 5, 2, 12, 2, MAPFORM::INTEGER, false, false, 0},
  };
  for (const ROW& R : ROWS) {
    const MAPDECL* D = FIND(M, R.NAME);
    // D is used in the lines that follow, so a missing name must end the test here.
    ASSERT_TRUE(D) << R.NAME;
    EXPECT_EQ(D->KLASS, R.KLASS) << R.NAME;
    EXPECT_EQ(D->LINE, R.LINE) << R.NAME;
    EXPECT_EQ(D->COL, R.COL) << R.NAME;
    EXPECT_EQ(D->LEVEL, R.LEVEL) << R.NAME;
    EXPECT_EQ(D->ADDRESS, R.ADDRESS) << R.NAME;
    EXPECT_EQ(D->SIZE, R.SIZE) << R.NAME;
    // TYPE is used as an index next, and -1 would read outside TYPES.
    ASSERT_GE(D->TYPE, 0) << R.NAME;
    EXPECT_EQ(M.TYPES[size_t(D->TYPE)].FORM, R.FORM) << R.NAME;
    EXPECT_EQ(D->PARAMETER, R.PARAMETER) << R.NAME;
    EXPECT_EQ(D->VARPARAM, R.VARPARAM) << R.NAME;
    EXPECT_EQ(D->ROUTINE, R.ROUTINE) << R.NAME;
    // ENDLINE is the line where the enclosing block ends: 11 for names of P, 15 for those of the
    // main program.
    EXPECT_EQ(D->ENDLINE, R.ROUTINE == 0 ? 11 : 15) << R.NAME;
  }
  // Constants of an enumeration count from 0, so RED is 0, GREEN 1 and BLUE 2, which is also the
  // type's MAX.
  EXPECT_EQ(FIND(M, "GREEN")->VALUE, 1);
  const MAPTYPE& COLOR = M.TYPES[size_t(FIND(M, "K")->TYPE)];
  EXPECT_EQ(COLOR.NAME, "COLOR");
  EXPECT_EQ(COLOR.CONSTANTS, (std::vector<std::string>{"RED", "GREEN", "BLUE"}));
  EXPECT_EQ(COLOR.MAX, 2);
  const MAPTYPE& CELL = M.TYPES[size_t(FIND(M, "CELL")->TYPE)];
  ASSERT_EQ(CELL.FIELDS.size(), 2u);
  EXPECT_EQ(CELL.FIELDS[0].NAME, "N");
  // N is an INTEGER and takes bytes 0 and 1, so C follows at 2.
  EXPECT_EQ(CELL.FIELDS[1].OFFSET, 2);
  EXPECT_EQ(M.TYPES[size_t(CELL.FIELDS[1].TYPE)].FORM, MAPFORM::CHAR);
}

TEST(SourceMap, UsesPointAtWhatTheSearchFound) {
  SOURCEMAP M = MAPOF(SHOW);
  std::vector<std::string> GOT;
  for (const MAPUSE& U : M.USES)
    GOT.push_back(std::to_string(U.LINE) + ":" + std::to_string(U.COL) + " " +
                  M.DECLS[size_t(U.DECL)].NAME);
  EXPECT_EQ(GOT, (std::vector<std::string>{
                     "3:23 INTEGER", "3:35 CHAR", "4:8 INTEGER", "5:8 COLOR", "6:20 INTEGER",
                     "6:32 CHAR", "7:8 INTEGER", "9:3 L", "9:8 X", "10:3 X", "10:8 L", "13:3 I",
                     "13:11 K", "13:16 GREEN", "14:3 P", "14:5 I"}));
  // INTEGER is a standard name
  EXPECT_EQ(M.DECLS[size_t(M.USES[0].DECL)].LEVEL, 0);
  EXPECT_EQ(M.DECLS[size_t(M.USES[0].DECL)].LINE, 0);
}

TEST(SourceMap, StructuredTypesDescribedForShowingValues) {
  SOURCEMAP M = MAPOF(
      "PROGRAM T;\n"
      "TYPE LINK = ^NODE;\n"
      "     NODE = RECORD V: INTEGER; NEXT: LINK END;\n"
      "     SHAPE = RECORD ID: CHAR;\n"
      "       CASE KIND: BOOLEAN OF\n"
      "         TRUE: (R: INTEGER);\n"
      "         FALSE: (W, H: CHAR)\n"
      "     END;\n"
      "VAR A: ARRAY [1..5] OF 0..9; S: SET OF 1..20; P: LINK; Q: SHAPE;\n"
      "CONST GREET = 'HELLO';\n"
      "BEGIN END.\n");
  const MAPTYPE& A = M.TYPES[size_t(FIND(M, "A")->TYPE)];
  EXPECT_EQ(A.FORM, MAPFORM::ARRAY);
  EXPECT_EQ(A.MIN, 1);
  EXPECT_EQ(A.MAX, 5);
  // Five elements of two bytes each: the subrange 0..9 takes as much room as an INTEGER.
  EXPECT_EQ(A.SIZE, 10);
  const MAPTYPE& DIGIT = M.TYPES[size_t(A.BASE)];
  EXPECT_EQ(DIGIT.FORM, MAPFORM::SUBRANGE);
  EXPECT_EQ(DIGIT.MAX, 9);
  EXPECT_EQ(M.TYPES[size_t(DIGIT.BASE)].FORM, MAPFORM::INTEGER);
  const MAPTYPE& S = M.TYPES[size_t(FIND(M, "S")->TYPE)];
  EXPECT_EQ(S.FORM, MAPFORM::SET);
  EXPECT_EQ(M.TYPES[size_t(S.BASE)].MAX, 20);
  // the pointer's target is the record that points back at its own type
  const MAPTYPE& P = M.TYPES[size_t(FIND(M, "P")->TYPE)];
  EXPECT_EQ(P.FORM, MAPFORM::POINTER);
  const MAPTYPE& NODE = M.TYPES[size_t(P.BASE)];
  ASSERT_EQ(NODE.FIELDS.size(), 2u);
  EXPECT_EQ(NODE.NAME, "NODE");
  // Types refer to each other by index, so a type that leads back to itself ends in the same
  // index. Code that follows BASE and FIELDS must expect such a circle.
  EXPECT_EQ(NODE.FIELDS[1].TYPE, FIND(M, "P")->TYPE);
  const MAPTYPE& Q = M.TYPES[size_t(FIND(M, "Q")->TYPE)];
  std::vector<std::string> FIELDS;
  for (const MAPFIELD& F : Q.FIELDS)
    FIELDS.push_back(F.NAME + "@" + std::to_string(F.OFFSET) + "/" + std::to_string(F.VARIANT));
  // Variant 0 marks the fields common to all variants, the tag KIND included. Variants 1 and 2
  // both start at offset 2, as they share storage. In the list W, H the last name gets the lower
  // offset: H 2, W 3.
  EXPECT_EQ(FIELDS, (std::vector<std::string>{"ID@0/0", "KIND@1/0", "R@2/1", "W@3/2", "H@2/2"}));
  EXPECT_EQ(FIND(M, "GREET")->TEXT, "HELLO");
  EXPECT_EQ(M.TYPES[size_t(FIND(M, "GREET")->TYPE)].FORM, MAPFORM::STRING);
}

// A FORWARD routine's parameters keep their attributes across the bodies
// of its siblings and belong to its own body.
TEST(SourceMap, ForwardRoutinesAndNesting) {
  SOURCEMAP M = MAPOF(
      "PROGRAM T;\n"
      "PROCEDURE A(N: INTEGER); FORWARD;\n"
      "PROCEDURE B(M: INTEGER);\n"
      "  PROCEDURE C; BEGIN A(M) END;\n"
      "BEGIN C END;\n"
      "PROCEDURE A;\n"
      "BEGIN IF N > 0 THEN B(N - 1) END;\n"
      "BEGIN A(3) END.\n");
  std::vector<std::string> GOT;
  for (const MAPROUTINE& R : M.ROUTINES)
    GOT.push_back(R.NAME + " " + std::to_string(R.LEVEL) + " " +
                  (R.PARENT < 0 ? "-" : M.ROUTINES[size_t(R.PARENT)].NAME));
  // The order is that in which the bodies come: C inside B before B itself, then A, although A's
  // heading stands first.
  EXPECT_EQ(GOT, (std::vector<std::string>{"C 3 B", "B 2 T", "A 2 T", "T 1 -"}));
  const MAPDECL* N = FIND(M, "N");
  ASSERT_TRUE(N);
  // N is declared in the FORWARD heading, before the bodies of C and B, yet must point to the body
  // of A, which comes after them.
  EXPECT_EQ(M.ROUTINES[size_t(N->ROUTINE)].NAME, "A");
  EXPECT_TRUE(N->PARAMETER);
  EXPECT_EQ(N->ADDRESS, 8);
  EXPECT_EQ(M.TYPES[size_t(N->TYPE)].FORM, MAPFORM::INTEGER);
  EXPECT_TRUE(FIND(M, "A")->FORWARD == false);  // its body came
  int USESOFN = 0;
  for (const MAPUSE& U : M.USES) USESOFN += M.DECLS[size_t(U.DECL)].NAME == "N";
  // The two uses are N > 0 and N - 1; the parameter's declaration does not count as one.
  EXPECT_EQ(USESOFN, 2);
}

TEST(SourceMap, NamesOfBlocksTheSourceEndedInKeepTheirAttributes) {
  // The text stops in the middle of an assignment, so neither the block of P nor that of the main
  // program reaches its END.
  SOURCEMAP M = MAPOF("PROGRAM T;\nVAR I: INTEGER;\nPROCEDURE P(VAR N: INTEGER);\n  VAR L: CHAR;\nBEGIN\n  L := ");
  EXPECT_TRUE(FIND(M, "N")->PARAMETER && FIND(M, "N")->VARPARAM);
  EXPECT_FALSE(FIND(M, "L")->PARAMETER);
  for (const char* NAME : {"I", "L"}) {
    const MAPDECL* D = FIND(M, NAME);
    ASSERT_TRUE(D) << NAME;
    ASSERT_GE(D->TYPE, 0) << NAME;
    EXPECT_EQ(M.TYPES[size_t(D->TYPE)].FORM, NAME[0] == 'I' ? MAPFORM::INTEGER : MAPFORM::CHAR);
    EXPECT_GT(D->ADDRESS, 0) << NAME;
    EXPECT_EQ(D->ENDLINE, 0) << NAME;  // no end of scope: the block never ended
    // With no finished body to belong to, the name keeps -1, although its type and address are
    // known.
    EXPECT_EQ(D->ROUTINE, -1) << NAME;
  }
}

TEST(SourceMap, PositionsOfLongLinesCountInTheFile) {
  std::string SRC = "PROGRAM P; VAR I: INTEGER;\nBEGIN\n" + std::string(130, ' ') + "I := 1;" +
                    std::string(200, ' ') + "I := I + 1\nEND.\n";
  SOURCEMAP M = MAPOF(SRC);
  // The third statement is indexed below, so a shorter list must end the test here.
  ASSERT_GE(M.STATEMENTS.size(), 3u);
  EXPECT_EQ(M.STATEMENTS[0].LINE, 3);
  EXPECT_EQ(M.STATEMENTS[0].COL, 131);
  EXPECT_EQ(M.STATEMENTS[1].LINE, 3);
  // 130 spaces, 7 characters of "I := 1;" and 200 more spaces come before it, so it starts in
  // column 338 of the line as the file has it, not of the piece the compiler was reading.
  EXPECT_EQ(M.STATEMENTS[1].COL, 338);
  EXPECT_EQ(M.STATEMENTS[2].LINE, 4);
}

}  // namespace
