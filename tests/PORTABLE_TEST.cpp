// Where the compiler takes a hand-tuned step (eight identifier characters
// tested at once, a line copied sixteen bytes at a time), the plain path
// that other machines compile must give the same result. Both are compiled
// here, and every case that tells them apart is compared.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lexer/LEXER.h"
#include "source/SOURCE.h"

namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
TEST(PortablePaths, IdentifierStartsAgree) {
  // Runs of 0 to 8 letters and digits, then every byte value, then a tail
  // that would continue the run.
  const char RUN[] = "A1Z9B0YQ";
  for (int K = 0; K <= 8; K++)
    for (int B = 0; B < 256; B++) {
      char P[16];
      std::memcpy(P, RUN, 8);
      std::memset(P + 8, 'X', 8);
      if (K < 8) P[K] = char(B);
      const KESTRIN::WORDSTART FAST = KESTRIN::ALNUMWORD(P);
      const KESTRIN::WORDSTART PLAIN = KESTRIN::ALNUMWORDBYTES(P);
      ASSERT_EQ(FAST.KK, PLAIN.KK) << "run " << K << ", byte " << B;
      ASSERT_EQ(FAST.CHARS, PLAIN.CHARS) << "run " << K << ", byte " << B;
      if (K == 8) break;
    }
  // The bounds of both ranges and their neighbours, with the top bit set.
  for (unsigned char C : {'/', '0', '9', ':', '@', 'A', 'Z', '[', 'a', 'z'})
    for (unsigned char TOP : {0x00, 0x80}) {
      const char P[16] = {'K', char(C | TOP), 'K', 'K', 'K', 'K', 'K', 'K'};
      EXPECT_EQ(KESTRIN::ALNUMWORD(P).KK, KESTRIN::ALNUMWORDBYTES(P).KK) << int(C | TOP);
      EXPECT_EQ(KESTRIN::ALNUMWORD(P).CHARS, KESTRIN::ALNUMWORDBYTES(P).CHARS) << int(C | TOP);
    }
}
#endif

#if defined(__SSE2__)
TEST(PortablePaths, LineCopiesAgree) {
  // A line of every length up to the longest kept, ended by LF, CR, CR LF
  // or nothing, taken with a limit at, below and above its length.
  for (size_t LENGTH = 0; LENGTH <= 130; LENGTH++)
    for (const char* END : {"\n", "\r", "\r\n", ""})
      for (size_t LIMIT : {LENGTH, LENGTH / 2, size_t(120)}) {
        if (LIMIT > 120) continue;
        std::vector<unsigned char> SOURCE(LENGTH + 160, 'Q');
        for (size_t I = 0; I < LENGTH; I++) SOURCE[I] = (unsigned char)(' ' + I % 90);
        std::memcpy(SOURCE.data() + LENGTH, END, std::strlen(END));
        std::vector<char> FAST(LIMIT + 32, '#'), PLAIN(LIMIT + 32, '#');
        size_t N1 = KESTRIN::TAKELINE16(SOURCE.data(), LIMIT, FAST.data());
        size_t N2 = KESTRIN::TAKELINEBYTES(SOURCE.data(), LIMIT, PLAIN.data());
        ASSERT_EQ(N1, N2) << "length " << LENGTH << ", limit " << LIMIT;
        ASSERT_EQ(std::string(FAST.data(), N1), std::string(PLAIN.data(), N2))
            << "length " << LENGTH << ", limit " << LIMIT;
      }
}
#endif

}  // namespace
