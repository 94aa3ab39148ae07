// Object records end to end: routine headers, code records of at most 30
// bytes, and the planting of the entry operand either in the buffer or by
// a fix-up record once its bytes have been written.
#include <gtest/gtest.h>

#include <set>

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

// A main program with VAR I: INTEGER (offset 8) built statement by
// statement beside the code it must compile to.
struct STRAIGHTCODE {
  std::string BODY;
  BYTEVEC WANT = BYTES("181 0 2");
  void ADD(const std::string& STATEMENT, const BYTEVEC& CODE) {
    BODY += STATEMENT;
    WANT = WANT + CODE;
  }
  // "I := I" (LOD2 0 8, STR2 0 8), 4 bytes
  void SELFASSIGN(int COUNT) {
    for (int K = 0; K < COUNT; ++K) ADD("I := I; ", BYTES("96 8 128 8"));
  }
  // compiled with a last "I := I", which needs no semicolon, and RET
  RESULT COMPILEIT() {
    SELFASSIGN(1);
    WANT = WANT + BYTES("161");
    return COMPILE(PROGRAM("VAR I: INTEGER;", BODY.substr(0, BODY.size() - 2)));
  }
};

// Records of every length from 1 to 30, both in a fresh buffer and behind a
// full record whose bytes are still in the buffer past the count: each
// holds its own bytes and a check byte over them alone (the harness checks
// every record's count and check byte).
TEST(ObjectCode, RecordsOfEveryLengthHoldTheirBytesAndCheckByte) {
  std::set<size_t> LENGTHS;
  for (int COPIES = 0; COPIES <= 2; ++COPIES) {
    for (int N = 0; N <= 19; ++N) {
      // "I := I" is 4 bytes and "I := K" 3, so the total of 4 + 4 COPIES + 3 N
      // leaves every remainder after the full records.
      STRAIGHTCODE P;
      P.SELFASSIGN(COPIES);
      for (int K = 0; K < N; ++K) P.ADD("I := " + std::to_string(K % 16) + "; ", {K % 16, 128, 8});
      RESULT RES = P.COMPILEIT();
      EXPECT_EQ(SHOW(RES.MAINCODE()), SHOW(P.WANT)) << COPIES << " " << N;
      for (const RECORD& REC : RES.OBJ.RECORDS)
        if (REC.TAG == "P1") LENGTHS.insert(REC.FIELDS.size() - 1);
    }
  }
  EXPECT_EQ(LENGTHS.size(), 30u);
}

// An object file far larger than the compiler's 64 KB output buffer: the
// records that meet the buffer's end come out whole. Each unit is
// "IF I = K THEN" and a part of 33 bytes, so its jump is planted by a
// fix-up after its code was written; the code stays below 65536 bytes,
// where addresses would wrap. The four statements in front place a fix-up
// record across the end of the buffer, not only code records.
TEST(ObjectCode, RecordsAcrossTheOutputBufferComeOutWhole) {
  const int UNITS = 1500, FRONT = 4;
  STRAIGHTCODE P;
  P.SELFASSIGN(FRONT);
  for (int U = 0; U < UNITS; ++U) {
    int K = U % 16, END = 3 + 4 * FRONT + 40 * (U + 1);
    std::string PART = "I := 1";
    for (int S = 1; S < 11; ++S) PART += "; I := 1";
    BYTEVEC CODE = {96, 8, K, 150, 177, END / 256, END % 256};
    for (int S = 0; S < 11; ++S) CODE = CODE + BYTES("1 128 8");
    P.ADD("IF I = " + std::to_string(K) + " THEN BEGIN " + PART + " END;\n", CODE);
  }
  RESULT RES = P.COMPILEIT();
  ASSERT_GT(RES.OBJECT.size(), size_t(2) << 16);
  EXPECT_EQ(RES.OBJ.P2COUNT, UNITS + 1);
  EXPECT_EQ(SHOW(RES.MAINCODE()), SHOW(P.WANT));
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

// The program of the jump case below: the CASE table ends at 64036 with a
// flush (its exit jump is planted by a fix-up), so the buffer then holds
// 64036..65535 in 50 full records. The assignments lead to the FJP of
// "IF I = 0" at 65534: its high byte is the last byte of a full buffer and
// its low byte, at the wrapped address 0, starts the next.
std::string JUMPAT65535() {
  std::string S = "VAR I: INTEGER;\nBEGIN I := 1; CASE I OF 0, 32005: END;\n";
  for (int K = 0; K < 498; ++K) S += "I := 1;\n";
  return S + "IF I = 0 THEN I := 1 END.\n";
}

// Every number the object code holds takes the low 16 bits (or 8) of its
// value, negative and oversized ones included, whether it is emitted,
// planted in the buffer or planted by a fix-up record.
TEST(ObjectCode, ValuesTakeTheLowBitsOfTheirFields) {
  const std::string IFS = "IF TRUE THEN; IF TRUE THEN; IF TRUE THEN; IF TRUE THEN; ";
  const std::string INDEXED = "VAR I: INTEGER; C: CHAR; A: ARRAY [S] OF CHAR;\nBEGIN C := A[I] END.\n";
  struct CASE {
    const char* WHY;
    std::string SOURCE, RECORDS;  // RECORDS: consecutive lines of the object
  } CASES[] = {
      {"frame 65540 ends at 4: ENT operand -2", "VAR A: ARRAY [1..32767] OF INTEGER;\nBEGIN END.\n",
       "P105B5FFFEA1A7\nP9\n"},
      {"frame 65536 ends at 0: ENT operand -6", "VAR A: ARRAY [1..32765] OF INTEGER;\nBEGIN END.\n",
       "P105B5FFFAA1AB\nP9\n"},
      // error 102 leaves the array's size at -3, so the frame ends at 3
      {"negative frame planted in the buffer", "VAR X: ARRAY [5..1] OF CHAR;\nBEGIN END.\n",
       "P105B5FFFDA1A8\nP9\n"},
      {"negative frame planted by a fix-up",
       "VAR X: ARRAY [5..1] OF CHAR;\nBEGIN " + IFS + "\n" + IFS + "END.\n",
       "P10601B10023A183\nP20001FFFD02\nP9\n"},
      {"jump operand at 65535 across a flush", JUMPAT65535(),
       "P1050001800871\nP2FFFF0004FD\nP102A15C\nP200010002FC\nP9\n"},
      {"index bound -2^31: INC 2^31", "TYPE S = $80000000..$80000002;\n" + INDEXED,
       "P110B50006100C6008B40000A29A7009A1A6\n"},
      {"index bound -2^31+1: INC 2^31-1", "TYPE S = $80000001..$80000002;\n" + INDEXED,
       "P110B50005100B6008B4FFFFA29A7009A1AA\n"},
      {"index bound 2^31-2: DEC", "TYPE S = $7FFFFFFE..$7FFFFFFF;\n" + INDEXED,
       "P110B50005100B6008B3FFFEA29A7009A1AC\n"},
      {"index bound -32769: INC 32769", "TYPE S = $FFFF7FFF..$FFFF8000;\n" + INDEXED,
       "P110B50005100B6008B48001A29A7009A127\n"},
      {"constants -2^31, -65535 and 65541",
       "VAR I: INTEGER;\nBEGIN I := $80000000; I := $FFFF0001; I := $10005 END.\n",
       "P114B50002B000008008B0FFFF8008A000058008A1F8\n"},
      {"XJP bounds -32768 and -32766",
       "VAR I: INTEGER;\nBEGIN CASE I OF -32768, -32766: END END.\n",
       "P11DB500026008B2000EB2001BB20008B6800080020000000B0000000BA10D\n"},
      {"external routine number -1", "PROCEDURE P; EXTERN = $FFFFFFFF;\nBEGIN P END.\n",
       "P109B5000000BBFFFFA1E7\n"},
  };
  for (const CASE& C : CASES) {
    RESULT RES = COMPILE(C.SOURCE);
    EXPECT_NE(RES.OBJECT.find("\n" + C.RECORDS), std::string::npos)
        << C.WHY << "\n" << RES.OBJECT.substr(RES.OBJECT.size() > 400 ? RES.OBJECT.size() - 400 : 0);
  }
}

}  // namespace
