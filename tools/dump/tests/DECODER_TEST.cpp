// Instruction decoding: every operand form, the CASE table, and the size
// byte in front of CXP and CUPS.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "objfile/OBJFILE.h"

namespace {

using namespace KESTRIN::OBJFILE;
using LINES = std::vector<std::string>;
using CODE = std::vector<int>;

struct ONE {
  CODE BYTES;
  const char* LINE;
};

class SingleInstruction : public testing::TestWithParam<ONE> {};

TEST_P(SingleInstruction, ReadsAsOneLine) {
  EXPECT_EQ(MNEMONICLINES(GetParam().BYTES), LINES{GetParam().LINE});
}

// Two-byte operands come high byte first: 127, 255 is 127 * 256 + 255 = 32767. Opcodes with a
// level carry it in their low four bits: 18 is 16 + 2, hence LDA1 2. A set has eight bytes,
// highest bit first: 112 gives 1..3, and 96 in the last byte, which starts at 56, gives 57 and 58.
// A string has its length in front; a quote inside is doubled and byte 10 is written #10.
INSTANTIATE_TEST_SUITE_P(
    Operands, SingleInstruction,
    testing::Values(
        ONE{{15}, "LDCI 15"}, ONE{{160, 0, 16}, "LDCIW 16"}, ONE{{160, 127, 255}, "LDCIW 32767"},
        ONE{{176, 0, 1}, "LDCN 1"}, ONE{{18, 255}, "LDA1 2,255"}, ONE{{32, 1, 0}, "LDA2 0,256"},
        ONE{{80, 7}, "LOD1 0,7"}, ONE{{97, 10}, "LOD2 1,10"}, ONE{{112, 9}, "STR1 0,9"},
        ONE{{139, 200}, "STR2 11,200"}, ONE{{64, 1}, "MSTF 0 size=1"},
        ONE{{146, 0, 10}, "LEQM 10"}, ONE{{149, 1, 0}, "LESM 256"}, ONE{{152, 0, 3}, "EQUM 3"},
        ONE{{153}, "EQUS"}, ONE{{156}, "LDI8"}, ONE{{158}, "STI2"},
        ONE{{183, 0, 10}, "MOV 10"}, ONE{{179, 0, 2}, "DEC 2"}, ONE{{180, 1, 44}, "INC 300"},
        ONE{{184}, "DEC1"}, ONE{{185}, "INC1"}, ONE{{181, 0, 12}, "ENT 12"},
        ONE{{177, 0, 108}, "FJP 108"}, ONE{{145, 0, 108}, "FOR 108"},
        ONE{{189, 0}, "CSP WRITEINT"}, ONE{{189, 12}, "CSP ODD"}, ONE{{189, 11}, "CSP 11"},
        ONE{{192}, "FRB"}, ONE{{193}, "LDCE"}, ONE{{172}, "NOT"}, ONE{{166}, "INN"},
        ONE{{186, 240, 0, 0, 0, 0, 0, 0, 0}, "LDCS [0..3]"},
        ONE{{186, 112, 0, 0, 0, 0, 0, 0, 96}, "LDCS [1..3,57,58]"},
        ONE{{186, 255, 255, 255, 255, 255, 255, 255, 224}, "LDCS [0..58]"},
        ONE{{186, 132, 0, 0, 0, 0, 0, 0, 0}, "LDCS [0,5]"},
        ONE{{188, 3, 65, 66, 67}, "LCA 'ABC'"}, ONE{{188, 0}, "LCA ''"},
        ONE{{188, 5, 73, 39, 77, 10, 33}, "LCA 'I''M'#10'!'"},
        ONE{{148}, ".BYTE 148"}, ONE{{151}, ".BYTE 151"}, ONE{{194}, ".BYTE 194"},
        ONE{{178, 0}, "UJP (cut off)"}, ONE{{188, 5, 65}, "LCA (cut off)"}));

TEST(Decoder, DemoProgram) {
  EXPECT_EQ(MNEMONICLINES(CODE{181, 0, 2, 5, 128, 8, 96, 8, 6, 189, 0, 189, 6, 161}),
            (LINES{"ENT 2", "LDCI 5", "STR2 0,8", "LOD2 0,8", "LDCI 6", "CSP WRITEINT",
                   "CSP WRITELN", "RET"}));
}

// CASE I OF 1: X := 1; 3: X := 2 END at address 100, with and without ELSE
TEST(Decoder, CaseTableWithEveryValue) {
  // Laid out for address 100: the XJP at 120 holds two bounds, an else entry and three targets, 1
  // + 4 + 2 + 6 = 13 bytes, and so ends before 133. A target of 0 reads as none.
  CODE CASE = {96, 8, 178, 0, 120, 178, 0, 133, 1, 128, 10, 178, 0, 105, 2, 128, 10,
               178, 0, 105, 182, 0, 1, 0, 3, 0, 0, 0, 108, 0, 0, 0, 114};
  EXPECT_EQ(MNEMONICLINES(CASE),
            (LINES{"LOD2 0,8", "UJP 120", "UJP 133", "LDCI 1", "STR2 0,10", "UJP 105", "LDCI 2",
                   "STR2 0,10", "UJP 105", "XJP 1..3", "else: none", "case 1: 108",
                   "case 2: none", "case 3: 114"}));

  // at 100, with the ELSE part X := 0 after the table
  CODE ELSE = {0, 128, 10, 178, 0, 105, 161};
  // The 100 zero bytes in front are not decoded; they make each index equal the address the jumps
  // use.
  BYTES IMAGE(100 + CASE.size() + ELSE.size(), 0);
  for (size_t I = 0; I < CASE.size(); I++) IMAGE[100 + I] = uint8_t(CASE[I]);
  for (size_t I = 0; I < ELSE.size(); I++) IMAGE[100 + CASE.size() + I] = uint8_t(ELSE[I]);
  // The else entry follows the opcode and the two bounds, at 120 + 5 = 125.
  IMAGE.at(125) = 0, IMAGE.at(126) = 133;  // its else entry
  // LDCI, STR2 and UJP of the ELSE part fill 133 to 138, so the exit is now the RET at 139.
  IMAGE.at(106) = 0, IMAGE.at(107) = 139;  // the exit jump passes it
  DECODED D = DECODE(IMAGE, 100, int(IMAGE.size()));
  ASSERT_EQ(D.MODE, DECODEMODE::CLEAN);
  const INSTRUCTION& X = D.CODE[9];
  EXPECT_EQ(X.ADDRESS, 120);
  EXPECT_EQ(X.LENGTH, 13);
  EXPECT_EQ(X.ELSEADDR, 133);
  ASSERT_EQ(X.TABLE.size(), 3u);
  // The targets start at 120 + 7 = 127, two bytes each, which puts the third at 131.
  EXPECT_EQ(X.TABLE[2].ADDRESS, 131);
  EXPECT_EQ(X.TABLE[2].VALUE, 3);
  EXPECT_EQ(X.TABLE[2].TARGET, 114);
  EXPECT_EQ(D.CODE[10].ADDRESS, 133);  // the ELSE part follows the table
  for (const INSTRUCTION& I : D.CODE) EXPECT_EQ(I.NOTE, "") << I.TEXT;
}

TEST(Decoder, CaseBoundsAreSigned) {
  // labels -1 and 1 (two's complement bounds), then -300..-299
  EXPECT_EQ(MNEMONICLINES(CODE{182, 255, 255, 0, 1, 0, 0, 0, 50, 0, 0, 0, 60}),
            (LINES{"XJP -1..1", "else: none", "case -1: 50", "case 0: none", "case 1: 60"}));
  // 254, 212 is 65236 unsigned, and 65236 - 65536 = -300.
  EXPECT_EQ(MNEMONICLINES(CODE{182, 254, 212, 254, 213, 0, 9, 0, 50, 0, 60}),
            (LINES{"XJP -300..-299", "else: 9", "case -300: 50", "case -299: 60"}));
}

// EXPECTED holds the chosen reading; AMBIGUITIES counts the size bytes that could be read another
// way just as well.
struct CALL {
  const char* WHAT;
  CODE BYTES;
  LINES EXPECTED;
  int AMBIGUITIES;
};

class Calls : public testing::TestWithParam<CALL> {};

TEST_P(Calls, SizeByteIsToldApartFromOpcodes) {
  const CALL& C = GetParam();
  EXPECT_EQ(MNEMONICLINES(C.BYTES), C.EXPECTED);
  BYTES B(C.BYTES.begin(), C.BYTES.end());
  EXPECT_EQ(DECODE(B, 0, int(B.size())).AMBIGUITIES, C.AMBIGUITIES);
}

// MST (48) and MSTF (64) open a call, CUP (190) and CUPS (191) close one. A byte before CUPS may
// be a size or belong to an LDCI or LDA1, and the pairing of calls helps to decide. WHAT becomes
// part of the test name, so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Calls,
    testing::Values(
        // P(F(i), i, ch): the size byte 5 can only be a size
        CALL{"cups_size_5",
             {48, 64, 2, 96, 8, 190, 2, 16, 8, 80, 9, 5, 191, 1},
             {"MST 0", "MSTF 0 size=2", "LOD2 0,8", "CUP 2", "LDA1 0,8", "LOD1 0,9",
              "CUPS 1 size=5"},
             0},
        // 20 would also be LDA 4,191, but that leaves the MST open
        CALL{"cups_size_20",
             {181, 0, 0, 48, 64, 2, 96, 8, 190, 2, 16, 8, 80, 9, 20, 191, 1, 161},
             {"ENT 0", "MST 0", "MSTF 0 size=2", "LOD2 0,8", "CUP 2", "LDA1 0,8", "LOD1 0,9",
              "CUPS 1 size=20", "RET"},
             0},
        // no call is open, so 16 191 is LDA 0,191 and not a call
        CALL{"lda_offset_191",
             {181, 0, 0, 16, 191, 96, 8, 158, 161},
             {"ENT 0", "LDA1 0,191", "LOD2 0,8", "STI2", "RET"},
             0},
        // both readings pair the calls: CUPS 190 then LDCI 5, or LDA then CUP 5
        CALL{"cups_both_ways",
             {48, 20, 191, 190, 5, 161},
             {"MST 0", "CUPS 190 size=20 (ambiguous)", "LDCI 5", "RET"},
             1},
        CALL{"cxp_size_2", {96, 8, 2, 187, 16, 0}, {"LOD2 0,8", "CXP 4096 size=2"}, 0},
        CALL{"cxp_no_parameters", {0, 187, 0, 7}, {"CXP 7 size=0"}, 0},
        // CXP closes no call, so LDA 4,187 then LDA 0,0 reads just as well
        CALL{"cxp_size_20", {20, 187, 16, 0}, {"CXP 4096 size=20 (ambiguous)"}, 1},
        // F(F(1)) inside P(...): calls nest
        CALL{"nested",
             {48, 64, 2, 64, 2, 1, 190, 2, 2, 191, 2, 2, 191, 1},
             {"MST 0", "MSTF 0 size=2", "MSTF 0 size=2", "LDCI 1", "CUP 2", "CUPS 2 size=2",
              "CUPS 1 size=2"},
             0},
        // a size byte 0..15 before CUPS reads as a size even with no call open
        CALL{"unopened_cups", {5, 191, 1}, {"CUPS 1 size=5"}, 0}),
    [](const testing::TestParamInfo<CALL>& I) { return std::string(I.param.WHAT); });

TEST(Decoder, AmbiguityNamesTheOtherReading) {
  BYTES B = {20, 187, 16, 0};
  DECODED D = DECODE(B, 0, 4);
  ASSERT_EQ(D.CODE.size(), 1u);
  EXPECT_TRUE(D.CODE[0].AMBIGUOUS);
  // ALTERNATIVE holds just the first instruction of the other reading, not the LDA1 0,0 that would
  // follow it.
  EXPECT_EQ(D.CODE[0].ALTERNATIVE, "LDA1 4,187");
  EXPECT_NE(D.CODE[0].NOTE.find("ambiguous"), std::string::npos);
}

TEST(Decoder, ModesForCodeThatDoesNotPairOrSplit) {
  // These bytes split into ENT, CUP and RET without trouble; only the pairing fails, which gives
  // UNBALANCED.
  BYTES UNPAIRED = {181, 0, 0, 190, 1, 161};  // CUP without MST
  EXPECT_EQ(DECODE(UNPAIRED, 0, 6).MODE, DECODEMODE::UNBALANCED);
  // 148 is no opcode, so the code cannot be split into instructions throughout. The byte gets a
  // line of its own and decoding goes on to find the RET.
  BYTES BROKEN = {181, 0, 0, 148, 161};
  DECODED D = DECODE(BROKEN, 0, 5);
  EXPECT_EQ(D.MODE, DECODEMODE::LINEAR);
  EXPECT_EQ(MNEMONICLINES(BROKEN), (LINES{"ENT 0", ".BYTE 148", "RET"}));
}

TEST(Decoder, JumpsThatMissAnInstructionAreNoted) {
  // UJP 5 lands inside the LDCIW at 4; FJP 99 leaves the code
  BYTES B = {178, 0, 5, 0, 160, 0, 16, 177, 0, 99, 161};
  DECODED D = DECODE(B, 0, int(B.size()));
  EXPECT_EQ(D.CODE[0].NOTE, "target inside another instruction");
  // CODE[3] is the FJP at 7, after UJP, LDCI and LDCIW; the code ends at 11.
  EXPECT_EQ(D.CODE[3].NOTE, "target outside this code");
}

TEST(Decoder, CupNamesItsRoutine) {
  BYTES B = {48, 190, 1, 48, 0, 191, 7};
  // The name loses its padding blanks in the text. Routine 7 is not in the map, which adds a note
  // but leaves the text as it is.
  std::map<int, std::string> NAMES = {{1, "INIT    "}};
  DECODED D = DECODE(B, 0, int(B.size()), &NAMES);
  EXPECT_EQ(D.CODE[1].TEXT, "CUP 1 (INIT)");
  EXPECT_EQ(D.CODE[3].TEXT, "CUPS 7 size=0");
  EXPECT_EQ(D.CODE[3].NOTE, "no routine header has this number");
}

TEST(Decoder, NeverFailsOnArbitraryBytes) {
  std::mt19937 RNG(8);
  for (int ROUND = 0; ROUND < 3000; ROUND++) {
    BYTES B(RNG() % 64);
    // About one byte in four is drawn from 180..193, where XJP, LDCS, LCA and the calls lie, so
    // that long and cut-off operands turn up often.
    for (uint8_t& V : B) V = uint8_t(RNG() % 4 ? RNG() % 256 : 180 + RNG() % 14);
    DECODED D = DECODE(B, 0, int(B.size()));
    int AT = 0;
    for (const INSTRUCTION& I : D.CODE) {
      // Each instruction must start where the one before ended, so that no byte is skipped or read
      // twice; the check after the loop finds bytes left over at the end.
      ASSERT_EQ(I.ADDRESS, AT);
      ASSERT_GE(I.LENGTH, 1);
      AT += I.LENGTH;
    }
    ASSERT_EQ(AT, int(B.size()));
  }
}

}  // namespace
