// The target's limits: a routine numbered past 255 (252), code past
// address 32767 (253), a type or a frame past 32767 bytes (254). Each is
// reported once where it is first passed, and the object stays as it was
// without the report: every value still takes its low bits.
#include <gtest/gtest.h>

#include <string>

#include "harness/HARNESS.h"

using namespace KTEST;

namespace {

// N procedures with empty bodies, one to a line, and the main program.
std::string ROUTINES(int N) {
  std::string S;
  for (int K = 1; K <= N; ++K) S += "PROCEDURE P" + std::to_string(K) + "; BEGIN END;\n";
  return S + "BEGIN END.\n";
}

// A main program of 8 + 3 N code bytes: ENT, "I := I" (4 bytes), N
// assignments "I := 1" (3 bytes each), eight to a line from line 3 on,
// and RET.
std::string CODEOF(int N) {
  std::string S = "VAR I: INTEGER;\nBEGIN I := I;";
  for (int K = 0; K < N; ++K) S += (K % 8 == 0 ? "\nI := 1;" : " I := 1;");
  return S + "\nEND.\n";
}

struct LIMITCASE {
  const char* WHY;
  std::string SOURCE;
  std::string MARKS;  // line:position:number of every report
};

void CHECKLIMITS(const LIMITCASE& C) {
  RESULT RES = COMPILE(C.SOURCE);
  EXPECT_EQ(MARKS(RES), C.MARKS) << C.WHY << "\n" << RES.LISTING.substr(0, 800);
  EXPECT_EQ(RES.LST.SUMMARY, C.MARKS.empty() ? "No errors in T.PAS" : "Compiler errors in T.PAS")
      << C.WHY;
}

TEST(Limits, RoutineNumbersPast255) {
  std::string EXTERNS;
  for (int K = 1; K <= 255; ++K) EXTERNS += "PROCEDURE X" + std::to_string(K) + "; EXTERN = 1;\n";
  const LIMITCASE CASES[] = {
      {"255 routines", ROUTINES(255), ""},
      // reported before routine 256's header, with END read after BEGIN
      {"256 routines", ROUTINES(256), "256:26:252"},
      {"257 routines: once per run", ROUTINES(257), "256:26:252"},
      {"external routines use up numbers", EXTERNS + "PROCEDURE P; BEGIN END;\nBEGIN END.\n",
       "256:23:252"},
      {"an external routine numbered past 255 has no header",
       "PROCEDURE X; EXTERN = 300;\nBEGIN X END.\n", ""},
  };
  for (const LIMITCASE& C : CASES) CHECKLIMITS(C);
  // Routine 256's header holds the number's low byte, and so does its call.
  std::string SOURCE = ROUTINES(256);
  SOURCE.replace(SOURCE.rfind("BEGIN END."), 10, "BEGIN P256 END.");
  RESULT RES = COMPILE(SOURCE);
  ASSERT_EQ(RES.OBJ.ROUTINES.size(), 257u);
  EXPECT_EQ(RES.OBJ.ROUTINES[255].NUMBER, 0);
  EXPECT_EQ(SHOW(RES.OBJ.ROUTINES.back().CODE), "181 0 0 48 190 0 161");
}

TEST(Limits, CodePastAddress32767) {
  const LIMITCASE CASES[] = {
      {"RET at 32767", CODEOF(10920), ""},
      // the assignment at 32767..32769, the first of line 1368, is stored
      // once its ";" has been read
      {"a byte at 32768", CODEOF(10929), "1368:8:253"},
      {"past 65535: once per run", CODEOF(22000), "1368:8:253"},
      // a jump table that crosses the limit; RET comes after END
      {"a long CASE table", "VAR I: INTEGER;\nBEGIN CASE I OF 0, 16400: END\nEND.\n", "2:30:253"},
  };
  for (const LIMITCASE& C : CASES) CHECKLIMITS(C);
  // The code is as long as it was: 8 + 3 N bytes.
  EXPECT_EQ(COMPILE(CODEOF(10929)).OBJ.IMAGE.size(), 8u + 3 * 10929);
}

// Types and frames in one table: a type denoter reports its own size as
// soon as it is known, a block its frame just before the ENT operand is
// planted, with the body's END and the symbol after it read.
TEST(Limits, DataPast32767Bytes) {
  const std::string BIG = "TYPE BIG = ARRAY [1..32760] OF CHAR;\n";
  const LIMITCASE CASES[] = {
      {"array of 32767 bytes", "TYPE T = ARRAY [1..32767] OF CHAR;\nBEGIN END.\n", ""},
      {"array of 32768 bytes", "TYPE T = ARRAY [1..32768] OF CHAR;\nBEGIN END.\n", "1:35:254"},
      {"two indexes: one type denoter", "TYPE T = ARRAY [1..2, 1..16384] OF CHAR;\nBEGIN END.\n",
       "1:41:254"},
      {"two indexes within the limit", "TYPE T = ARRAY [1..2, 1..16383] OF CHAR;\nBEGIN END.\n", ""},
      {"an array of arrays: the outer one", "TYPE T = ARRAY [1..2] OF ARRAY [1..16384] OF CHAR;\nBEGIN END.\n",
       "1:51:254"},
      {"an empty index range is 102 only", "TYPE T = ARRAY [5..1] OF CHAR;\nBEGIN END.\n", "1:22:102"},
      {"record of 32767 bytes",
       "TYPE T = RECORD A: ARRAY [1..32000] OF CHAR; B: ARRAY [1..767] OF CHAR END;\nBEGIN END.\n", ""},
      {"record of 32768 bytes: before END is tested",
       "TYPE T = RECORD A: ARRAY [1..32000] OF CHAR; B: ARRAY [1..768] OF CHAR END;\nBEGIN END.\n",
       "1:75:254"},
      {"the largest variant counts",
       "TYPE T = RECORD A: ARRAY [1..32000] OF CHAR;\n"
       "CASE B: BOOLEAN OF TRUE: (C: ARRAY [1..767] OF CHAR); FALSE: (D: CHAR) END;\nBEGIN END.\n",
       "2:75:254"},
      // 65536 bytes in all, stored as 0
      {"fields that wrap to 0", "TYPE H = ARRAY [1..32768] OF CHAR;\nT = RECORD A, B: H END;\nBEGIN END.\n",
       "1:35:254 2:23:254"},
      {"frame of 32767 bytes", "VAR A: ARRAY [1..32761] OF CHAR;\nBEGIN\nEND.\n", ""},
      {"frame of 32768 bytes", "VAR A: ARRAY [1..32762] OF CHAR;\nBEGIN\nEND.\n", "3:5:254"},
      {"a frame of two variables: once", "VAR A, B: ARRAY [1..20000] OF CHAR;\nBEGIN\nEND.\n",
       "3:5:254"},
      // 65540 bytes wrap to 4: the type and the frame are both reported
      {"a frame that wraps back", "VAR A: ARRAY [1..32767] OF INTEGER;\nBEGIN\nEND.\n",
       "1:36:254 3:5:254"},
      {"a parameter's copy area at the limit",
       "TYPE BIG = ARRAY [1..32759] OF CHAR;\nPROCEDURE P(B: BIG); BEGIN END;\nBEGIN END.\n", ""},
      {"a parameter's copy area past it", BIG + "PROCEDURE P(B: BIG); BEGIN END;\nBEGIN END.\n",
       "2:32:254"},
      {"a forward heading reports nothing, its body does",
       BIG + "PROCEDURE P(B: BIG); FORWARD;\nPROCEDURE P; BEGIN END;\nBEGIN END.\n", "3:24:254"},
      {"an inner routine's frame is its own",
       "VAR A: ARRAY [1..32000] OF CHAR;\nPROCEDURE P; VAR B: ARRAY [1..32000] OF CHAR; BEGIN END;\n"
       "BEGIN\nEND.\n",
       ""},
      // a string constant passed as a structured value is copied into a
      // temporary of the calling frame
      {"a temporary at the limit",
       "TYPE S = ARRAY [1..16] OF CHAR;\nVAR A: ARRAY [1..32745] OF CHAR;\nPROCEDURE Q(X: S); BEGIN END;\n"
       "BEGIN Q('ABCDEFGHIJKLMNOP')\nEND.\n",
       ""},
      {"a temporary past it",
       "TYPE S = ARRAY [1..16] OF CHAR;\nVAR A: ARRAY [1..32746] OF CHAR;\nPROCEDURE Q(X: S); BEGIN END;\n"
       "BEGIN Q('ABCDEFGHIJKLMNOP')\nEND.\n",
       "5:5:254"},
  };
  for (const LIMITCASE& C : CASES) CHECKLIMITS(C);
}

}  // namespace
