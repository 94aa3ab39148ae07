// Object records end to end: routine headers, code records of at most 30
// bytes, and the planting of the entry operand either in the buffer or by
// a fix-up record once its bytes have been written.
#include <gtest/gtest.h>

#include "harness/HARNESS.h"

using namespace KTEST;

namespace {

// N assignments I := 1 .. I := N (3 bytes each) behind the 3-byte entry.
std::string ASSIGNMENTS(int N) {
  std::string BODY;
  for (int K = 1; K <= N; ++K) BODY += (K > 1 ? "; I := " : "I := ") + std::to_string(K);
  return PROGRAM("VAR I: INTEGER;", BODY);
}

TEST(ObjectCode, WritesTheRecordsOfWholePrograms) {
  struct CASE {
    const char* WHY;
    std::string SOURCE, OBJECT;
  } CASES[] = {
      {"empty main program", "BEGIN END.\n", "P400        FF\nP105B50000A1A4\nP9\n"},
      {"inner routine first, numbered 1", "PROCEDURE INIT; BEGIN END;\nBEGIN END.\n",
       "P401INIT    4A\nP105B50000A1A4\nP400        FF\nP105B50000A1A4\nP9\n"},
      // 28 bytes in all: the entry operand is planted in the buffer.
      {"8 statements", ASSIGNMENTS(8),
       "P400        FF\nP11DB50002018008028008038008048008058008068008078008088008A126\nP9\n"},
      // 30 bytes fill the buffer; RET is the 31st and flushes them, so the
      // operand at address 1 is planted by a fix-up behind the RET record.
      {"9 statements", ASSIGNMENTS(9),
       "P400        FF\n"
       "P11FB5000001800802800803800804800805800806800807800808800809800836\n"
       "P102A15C\nP200010002FC\nP9\n"},
      {"10 statements", ASSIGNMENTS(10),
       "P400        FF\n"
       "P11FB5000001800802800803800804800805800806800807800808800809800836\n"
       "P1050A8008A1C7\nP200010002FC\nP9\n"},
  };
  for (const CASE& C : CASES) {
    RESULT RES = COMPILE(C.SOURCE);
    EXPECT_EQ(RES.LISTING, "No errors in T.PAS\n") << C.WHY;
    EXPECT_EQ(RES.OBJECT, C.OBJECT) << C.WHY;
  }
}

TEST(ObjectCode, ImageAfterFixUpsHoldsThePlantedEntryOperand) {
  RESULT RES = COMPILE(ASSIGNMENTS(9));
  BYTEVEC WANT = BYTES("181 0 2");
  for (int K = 1; K <= 9; ++K) WANT = WANT + BYTEVEC{K, 128, 8};
  EXPECT_EQ(SHOW(RES.MAINCODE()), SHOW(WANT + BYTES("161")));
  EXPECT_EQ(RES.OBJ.P2COUNT, 1);
}

// Every routine's code begins at the address where its header appeared and
// the main program comes last.
TEST(ObjectCode, PlacesEachRoutineBehindItsHeader) {
  RESULT RES = COMPILE(
      "PROGRAM OUTER;\n"
      "VAR I: INTEGER;\n"
      "PROCEDURE A; BEGIN END;\n"
      "PROCEDURE B; VAR J: INTEGER; BEGIN J := 1 END;\n"
      "BEGIN I := 2 END.\n");
  EXPECT_EQ(RES.LISTING, "No errors in T.PAS\n");
  ASSERT_EQ(RES.OBJ.ROUTINES.size(), 3u);
  EXPECT_EQ(RES.OBJ.ROUTINES[0].NAME, "A       ");
  EXPECT_EQ(RES.OBJ.ROUTINES[1].NAME, "B       ");
  EXPECT_EQ(RES.OBJ.ROUTINES[2].NAME, "OUTER   ");
  EXPECT_EQ(RES.OBJ.ROUTINES[1].START, 4u);
  EXPECT_EQ(RES.OBJ.ROUTINES[2].START, 11u);
  EXPECT_EQ(SHOW(RES.CODE(1)), "181 0 0 161");
  EXPECT_EQ(SHOW(RES.CODE(2)), "181 0 2 1 128 8 161");
  EXPECT_EQ(SHOW(RES.MAINCODE()), "181 0 2 2 128 8 161");
}

}  // namespace
