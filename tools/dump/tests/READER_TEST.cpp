// The strict record reader: well-formed files load into the image the
// loader would see; every kind of malformed record is reported with its line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "objfile/OBJFILE.h"

namespace {

using namespace KESTRIN::OBJFILE;

// The count 0F is 15: 14 code bytes and the checksum byte. Count and bytes add up to 994, 994 mod
// 256 is 226, and 255 - 226 = 29 gives the closing 1D.
const std::string DEMO = "P400DEMO    5A\nP10FB50002058008600806BD00BD06A11D\nP9\n";

// Only the low eight bits are written, as two capital digits; P2 relies on this when it passes a
// whole LOC or VAL to get the low byte.
std::string HEX(int V) {
  const char* D = "0123456789ABCDEF";
  return std::string(1, D[(V >> 4) & 15]) + D[V & 15];
}
// Well-formed records, checksums computed here independently of the reader.
std::string P1(const std::vector<int>& B) {
  // S starts as the count, which covers the checksum byte too and is itself part of the sum.
  // Twenty zero bytes give S = 21, so the count is 15 in hexadecimal and the checksum 255 - 21 =
  // 234, EA. The length of B is not limited here, which lets a test build a record that is too
  // long.
  int S = int(B.size()) + 1;
  std::string T = "P1" + HEX(S);
  for (int V : B) T += HEX(V), S += V;
  return T + HEX(255 - S % 256) + "\n";
}
// Address and value are written high byte first, and the tag is not summed: P2(18, 261) adds 0 +
// 18 + 1 + 5 = 24 and ends in E7, 255 - 24.
std::string P2(int LOC, int VAL) {
  int S = (LOC >> 8) + (LOC & 255) + (VAL >> 8) + (VAL & 255);
  return "P2" + HEX(LOC >> 8) + HEX(LOC) + HEX(VAL >> 8) + HEX(VAL) + HEX(255 - S % 256) + "\n";
}
// NAME8 must hold exactly eight characters, padded with blanks, or the record misses its length of
// 14. The name is summed by its character codes and not checked, so a test can give an
// unacceptable name a correct checksum.
std::string P4(int N, const std::string& NAME8) {
  int S = N;
  for (unsigned char C : NAME8) S += C;
  return "P4" + HEX(N) + NAME8 + HEX(255 - S % 256) + "\n";
}

TEST(Reader, DemoObjectFileLoadsAsOneRoutine) {
  OBJECT O = READOBJECT(DEMO);
  ASSERT_TRUE(O.OK()) << O.PROBLEMS[0].TEXT;
  EXPECT_EQ(O.IMAGE, (BYTES{181, 0, 2, 5, 128, 8, 96, 8, 6, 189, 0, 189, 6, 161}));
  ASSERT_EQ(O.ROUTINES.size(), 1u);
  EXPECT_EQ(O.ROUTINES[0].NUMBER, 0);
  EXPECT_EQ(O.ROUTINES[0].NAME, "DEMO    ");
  EXPECT_EQ(O.ROUTINES[0].START, 0);
  // END is the address just behind the routine's last byte: 14 bytes from address 0 give 0 and 14.
  EXPECT_EQ(O.ROUTINES[0].END, 14);
  ASSERT_EQ(O.RECORDS.size(), 3u);
  EXPECT_EQ(O.RECORDS[1].CHECKSUM, 0x1D);
  EXPECT_EQ(O.RECORDS[1].FIELDS.size(), 15u);  // count and 14 bytes
}

TEST(Reader, WorkedRecordExamplesAreAccepted) {
  // the entry instruction, the header of INIT and a fix-up of address 18
  std::string T = "P401INIT    4A\nP104B5000046\n" + P1(std::vector<int>(20, 0)) +
                  "P200120105E7\nP9\n";
  OBJECT O = READOBJECT(T);
  ASSERT_TRUE(O.OK()) << O.PROBLEMS[0].TEXT;
  // Three bytes of the first code record and twenty of the second make 23. The fix-up then puts
  // 0105 at address 18, high byte first, so 18 holds 1 and 19 holds 5.
  EXPECT_EQ(O.IMAGE.size(), 23u);
  EXPECT_EQ(O.IMAGE[18], 1);
  EXPECT_EQ(O.IMAGE[19], 5);
}

TEST(Reader, FixupsPatchTheImageAndAreRemembered) {
  std::string T = P4(0, "M       ") + P1({181, 0, 0, 178, 0, 0}) + P2(1, 4) + P2(4, 6) +
                  P1({161}) + "P9\n";
  OBJECT O = READOBJECT(T);
  ASSERT_TRUE(O.OK()) << O.PROBLEMS[0].TEXT;
  EXPECT_EQ(O.IMAGE, (BYTES{181, 0, 4, 178, 0, 6, 161}));
  EXPECT_EQ(O.PATCHEDBY, (std::vector<int>{0, 3, 3, 0, 4, 4, 0}));
  ASSERT_EQ(O.FIXUPS.size(), 2u);
  EXPECT_EQ(O.FIXUPS[1].LOC, 4);
  EXPECT_EQ(O.FIXUPS[1].VAL, 6);
}

TEST(Reader, RoutinesSpanToTheNextHeader) {
  // INNER's code comes first; EMPTY has a header but no code of its own
  std::string T = P4(1, "INNER   ") + P1({181, 0, 0, 161}) + P4(2, "EMPTY   ") +
                  P4(0, "        ") + P1({181, 0, 0}) + P1({161}) + "P9\n";
  OBJECT O = READOBJECT(T);
  ASSERT_TRUE(O.OK()) << O.PROBLEMS[0].TEXT;
  ASSERT_EQ(O.ROUTINES.size(), 3u);
  EXPECT_EQ(O.ROUTINES[0].START, 0);
  EXPECT_EQ(O.ROUTINES[0].END, 4);
  // The next header follows before another byte is loaded, so start and end are both 4; such a
  // routine stays in the list instead of being dropped.
  EXPECT_EQ(O.ROUTINES[1].START, 4);
  EXPECT_EQ(O.ROUTINES[1].END, 4);
  EXPECT_EQ(O.ROUTINES[2].START, 4);
  EXPECT_EQ(O.ROUTINES[2].END, 8);
  EXPECT_EQ(O.ROUTINES[2].NAME, "        ");
}

// One damaged text and the complaint it must draw. WHAT also becomes the name of the test, so no
// two entries may have the same one.
struct MALFORMED {
  const char* WHAT;
  std::string TEXT;
  int LINE;            // line of the one violation expected
  const char* SAYS;    // part of its message
};

class Malformed : public testing::TestWithParam<MALFORMED> {};

TEST_P(Malformed, IsReportedOnceWithItsLine) {
  const MALFORMED& M = GetParam();
  OBJECT O = READOBJECT(M.TEXT);
  // More than one problem fails too: a single damage must not set off further complaints. The
  // check is an ASSERT because the lines below index PROBLEMS[0].
  ASSERT_EQ(O.PROBLEMS.size(), 1u) << DUMPPROBLEMS(O, "T.obp");
  EXPECT_EQ(O.PROBLEMS[0].LINE, M.LINE);
  EXPECT_NE(O.PROBLEMS[0].TEXT.find(M.SAYS), std::string::npos) << O.PROBLEMS[0].TEXT;
}

// H and C are the first two lines of DEMO, so H + C + "P9\n" is a well-formed file; the cases
// below damage or rearrange it.
const std::string H = "P400DEMO    5A\n";
const std::string C = "P10FB50002058008600806BD00BD06A11D\n";

// Where a case is not about the checksum, the record often carries a correct one, so that only the
// intended fault is left: "P101FE" has 255 - 1 = FE, and P4 sums the lower-case name properly.
// Columns in the messages count from 1. The fix-up at 13 fails by one byte, since it needs 13 and
// 14 while DEMO's code ends at 13.
INSTANTIATE_TEST_SUITE_P(
    Records, Malformed,
    testing::Values(
        MALFORMED{"wrong checksum of code", H + "P10FB50002058008600806BD00BD06A11E\nP9\n", 2,
                  "checksum 1E is wrong, the fields call for 1D"},
        MALFORMED{"wrong checksum of header", "P400DEMO    5B\n" + C + "P9\n", 1,
                  "checksum 5B is wrong"},
        MALFORMED{"wrong checksum of fix-up", H + C + "P20001000AF3\nP9\n", 3,
                  "checksum F3 is wrong, the fields call for F4"},
        MALFORMED{"count disagrees with the bytes", H + "P10EB50002058008600806BD00BD06A11D\nP9\n",
                  2, "its count 0E needs 32"},
        MALFORMED{"count without bytes", H + "P101FE\nP9\n", 2, "count 01 announces no code bytes"},
        MALFORMED{"count beyond 30 bytes", H + P1(std::vector<int>(31, 0)) + "P9\n", 2,
                  "announces 31 code bytes, a record holds at most 30"},
        MALFORMED{"lower-case hex", H + "P10fB50002058008600806BD00BD06A11D\nP9\n", 2,
                  "lower-case hexadecimal digit 'f' in column 4"},
        MALFORMED{"not a hex digit", H + "P10FB5000205800860080GBD00BD06A11D\nP9\n", 2,
                  "'G' in column 22 is not a hexadecimal digit"},
        MALFORMED{"short code line", H + "P10FB50002058008600806BD00BD06A11\nP9\n", 2,
                  "code record of 33 characters"},
        MALFORMED{"code line without count", H + "P1\nP9\n", 2, "not even a count field"},
        MALFORMED{"short header", "P400DEMO   5A\n" + C + "P9\n", 1,
                  "routine header too short: 13 characters, it needs 14"},
        MALFORMED{"long fix-up", H + C + "P20001000AF40\nP9\n", 3, "fix-up record too long"},
        MALFORMED{"fix-up of bytes not yet loaded", H + C + P2(13, 1) + "P9\n", 3,
                  "fix-up of addresses 13 and 14, but only 14 code bytes are loaded"},
        MALFORMED{"fix-up before any code", H + P2(0, 1) + C + "P9\n", 2,
                  "only 0 code bytes are loaded"},
        MALFORMED{"record after P9", H + C + "P9\n" + C, 4, "line after the end record \"P9\""},
        MALFORMED{"missing P9", H + C, 2, "the file ends without the end record \"P9\""},
        MALFORMED{"empty file", "", 1, "empty file"},
        MALFORMED{"P9 with more", H + C + "P9 \n", 3, "\"P9\" followed by other characters"},
        MALFORMED{"unknown tag", H + "P3\n" + C + "P9\n", 2, "unknown record tag \"P3\""},
        MALFORMED{"empty line", H + "\n" + C + "P9\n", 2, "empty line"},
        MALFORMED{"carriage return", H + C + "P9\r\n", 3, "carriage return"},
        MALFORMED{"no final line end", H + C + "P9", 3, "no line end"},
        MALFORMED{"code before the first header", C + H + "P9\n", 1,
                  "code record before the first routine header"},
        MALFORMED{"lower-case routine name", P4(0, "demo    ") + C + "P9\n", 1,
                  "routine name \"demo    \""},
        MALFORMED{"blank inside routine name", P4(0, "DE MO   ") + C + "P9\n", 1,
                  "routine name"}),
    [](const testing::TestParamInfo<MALFORMED>& I) {
      std::string N;
      // Test names may hold only letters, digits and underscores, so "count beyond 30 bytes"
      // becomes count_beyond_30_bytes. The cast is needed because isalnum is undefined for
      // negative char values.
      for (const char* P = I.param.WHAT; *P; P++) N += isalnum((unsigned char)*P) ? *P : '_';
      return N;
    });

TEST(Reader, EveryViolationOfAFileIsReported) {
  std::string T = "P400DEMO    5b\n"                          // 1: lower-case digit
                  "P10FB50002058008600806BD00BD06A11C\n"      // 2: checksum
                  "P10\n"                                     // 3: short
                  "P4\n"                                      // 4: short header
                  "P9\n"
                  "P9\n";                                     // 6: after P9
  OBJECT O = READOBJECT(T);
  std::vector<int> LINES;
  for (const PROBLEM& P : O.PROBLEMS) LINES.push_back(P.LINE);
  EXPECT_EQ(LINES, (std::vector<int>{1, 2, 3, 4, 6})) << DUMPPROBLEMS(O, "T.obp");
  // The first 52 characters end just before the column number, which is therefore not compared.
  EXPECT_EQ(DUMPPROBLEMS(O, "T.obp").substr(0, 52),
            "T.obp:1: lower-case hexadecimal digit 'b' in column ");
}

TEST(Reader, ABadRecordDoesNotShiftTheAddressesAfterIt) {
  // the bad checksum is reported, but the bytes still count for addresses
  std::string T = P4(0, "M       ") + "P104B5000047\n" + P1({161}) + "P9\n";
  OBJECT O = READOBJECT(T);
  ASSERT_EQ(O.PROBLEMS.size(), 1u);
  // RECORDS[2] is the record holding 161, after the header and the faulty record. It stands at 3
  // because the three bytes B5 00 00 were counted in spite of their checksum.
  EXPECT_EQ(O.RECORDS[2].ADDRESS, 3);
}

// The reader stops where the rest could only repeat what it has seen, or
// where the file is plainly no object file.
TEST(Reader, StopsReadingWhatIsNoObjectFile) {
  std::string MANY = P4(0, "M       ");
  for (int K = 0; K < 150; K++) MANY += "P104B5000047\n";  // bad checksums
  OBJECT O = READOBJECT(MANY + "P9\n");
  ASSERT_EQ(O.PROBLEMS.size(), 101u);
  EXPECT_EQ(O.PROBLEMS.back().LINE, 101);
  EXPECT_EQ(O.PROBLEMS.back().TEXT, "100 problems or more: the rest of the file is not read");
  EXPECT_EQ(O.RECORDS.size(), 101u);

  // An unknown tag on the very first line ends the reading, so the second line draws no complaint.
  // Compare the "P3" case above, where a header came first and the message is the plain one.
  O = READOBJECT("PROGRAM X;\nBEGIN END.\n");
  ASSERT_EQ(O.PROBLEMS.size(), 1u);
  EXPECT_EQ(O.PROBLEMS[0].TEXT, "unknown record tag \"PR\": this is not an object file");

  // The first 15 characters are DEMO's header with its line end. The 5000 characters behind it
  // have no line end and no P9 follows, yet only the length is reported.
  O = READOBJECT(DEMO.substr(0, 15) + std::string(5000, 'P'));
  ASSERT_EQ(O.PROBLEMS.size(), 1u);
  EXPECT_EQ(O.PROBLEMS[0].LINE, 2);
  EXPECT_EQ(O.PROBLEMS[0].TEXT, "a line of more than 1000 characters: this is not an object file");

  // code past the memory in a file: said once, and no byte kept beyond it
  std::string LARGE = P4(0, "M       ");
  std::string LINE = P1(std::vector<int>(30, 1));
  // 2200 records of 30 bytes make 66000 bytes, past the 65536 that READOBJECTFILE accepts.
  for (int K = 0; K < 2200; K++) LARGE += LINE;
  EXPECT_TRUE(READOBJECT(LARGE + "P9\n").OK());  // a text in memory is read whole
  // The braces around the stream below close it, so the text is completely written before the file
  // is read; binary mode keeps the line ends as they are.
  const std::string PATH = testing::TempDir() + "/kestrin-reader-large.obp";
  { std::ofstream(PATH, std::ios::binary) << LARGE + "P9\n"; }
  std::string FAILURE;
  O = READOBJECTFILE(PATH, FAILURE);
  std::remove(PATH.c_str());
  ASSERT_EQ(O.PROBLEMS.size(), 1u);
  EXPECT_EQ(O.PROBLEMS[0].LINE, 2 + 65536 / 30);
  EXPECT_EQ(O.PROBLEMS[0].TEXT, "the code passes 65536 bytes, more than the memory holds");
  EXPECT_LE(O.IMAGE.size(), 65536u);
}

// Read from a file a piece at a time, an object is what its text gives,
// and the records come to the sink in order, each with its problems.
TEST(Reader, AFileReadInPiecesGivesWhatTheTextGives) {
  std::string DAMAGED = DEMO + "P9\n";
  DAMAGED[20] = 'x';
  DAMAGED.pop_back();  // no line end at the end
  const std::string TEXTS[] = {DEMO, DAMAGED, "", "P9", std::string(3000, 'P'),
                               "P" + std::string(70000, '\n')};
  const std::string PATH = testing::TempDir() + "/kestrin-reader-pieces.obp";
  for (const std::string& T : TEXTS) {
    { std::ofstream(PATH, std::ios::binary) << T; }
    OBJECT WHOLE = READOBJECT(T);
    std::vector<RECORD> SEEN;
    std::string FAILURE;
    // With a sink the records go there and O.RECORDS stays empty, so they are copied into SEEN for
    // the comparison. The sink answers true each time, and every record of the whole text is
    // expected to arrive.
    OBJECT O = READOBJECTFILE(PATH, FAILURE, [&](const RECORD& R) {
      SEEN.push_back(R);
      return true;
    });
    EXPECT_EQ(FAILURE, "");
    EXPECT_EQ(DUMPPROBLEMS(O, "F"), DUMPPROBLEMS(WHOLE, "F"));
    EXPECT_EQ(O.IMAGE, WHOLE.IMAGE);
    EXPECT_EQ(DUMPSUMMARY(O), DUMPSUMMARY(WHOLE));
    EXPECT_TRUE(O.RECORDS.empty());
    // The sizes must agree before the loop, which indexes both lists by K.
    ASSERT_EQ(SEEN.size(), WHOLE.RECORDS.size());
    for (size_t K = 0; K < SEEN.size(); K++) EXPECT_EQ(RECORDLINES(SEEN[K]), RECORDLINES(WHOLE.RECORDS[K]));
  }
  std::string FAILURE;
  // The temporary directory itself serves as the folder. FAILURE is reused, so each call has to
  // replace the text left by the one before.
  READOBJECTFILE(testing::TempDir(), FAILURE);
  EXPECT_EQ(FAILURE, "is a folder, not an object file");
  READOBJECTFILE(PATH + ".none", FAILURE);
  EXPECT_EQ(FAILURE, "No such file or directory");
  std::remove(PATH.c_str());
}

}  // namespace
