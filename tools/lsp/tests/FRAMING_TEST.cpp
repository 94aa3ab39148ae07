// The message reader: whole, split and glued messages, and every kind of
// broken framing, after which the reader must find the next good message.
#include <gtest/gtest.h>

#include "FRAMING.h"

namespace L = KESTRIN::LSP;

namespace {

// What the reader makes of the pieces: each message body, or "BAD" for a
// part thrown away.
std::vector<std::string> READALL(const std::vector<std::string>& PIECES) {
  L::READER R;
  std::vector<std::string> GOT;
  for (const std::string& P : PIECES) {
    L::FEED(R, P);
    std::string BODY, WHY;
    for (L::FRAME F; (F = L::TAKE(R, BODY, WHY)) != L::FRAME::NONE;)
      GOT.push_back(F == L::FRAME::MESSAGE ? BODY : "BAD");
  }
  return GOT;
}

std::vector<std::string> BYTEWISE(const std::string& S) {
  std::vector<std::string> V;
  for (char C : S) V.push_back(std::string(1, C));
  return V;
}

TEST(Framing, ReadsMessagesHoweverTheyArrive) {
  const std::string A = L::FRAMED("{\"a\":1}"), B = L::FRAMED("[]");
  struct CASE {
    const char* WHAT;
    std::vector<std::string> PIECES;
    std::vector<std::string> MESSAGES;
  };
  const CASE CASES[] = {
      {"whole", {A}, {"{\"a\":1}"}},
      {"two in one piece", {A + B}, {"{\"a\":1}", "[]"}},
      {"byte by byte", BYTEWISE(A + B), {"{\"a\":1}", "[]"}},
      {"split in the header", {A.substr(0, 9), A.substr(9)}, {"{\"a\":1}"}},
      {"split in the body", {A.substr(0, A.size() - 2), A.substr(A.size() - 2)}, {"{\"a\":1}"}},
      {"no body yet", {A.substr(0, A.size() - 1)}, {}},
      {"lines ended by LF alone", {"Content-Length: 2\n\n[]"}, {"[]"}},
      {"other fields, any case", {"content-type: x\r\nCONTENT-LENGTH:2 \r\n\r\n[]"}, {"[]"}},
      {"an empty body", {"Content-Length: 0\r\n\r\n"}, {""}},
      {"stray line ends between messages", {"\r\n" + A + "\r\n\n" + B}, {"{\"a\":1}", "[]"}},
      {"no Content-Length", {"Content-Type: x\r\n\r\n" + A}, {"BAD", "{\"a\":1}"}},
      {"a length that is no number", {"Content-Length: 2x\r\n\r\n" + B}, {"BAD", "[]"}},
      {"a negative length", {"Content-Length: -2\r\n\r\n" + B}, {"BAD", "[]"}},
      {"a length of 30 digits", {"Content-Length: " + std::string(30, '9') + "\r\n\r\n" + B}, {"BAD", "[]"}},
      {"two lengths that differ", {"Content-Length: 2\r\nContent-Length: 3\r\n\r\n" + B}, {"BAD", "[]"}},
      {"a header line without colon", {"Content-Length 2\r\n\r\n" + B}, {"BAD", "[]"}},
  };
  for (const CASE& C : CASES) EXPECT_EQ(READALL(C.PIECES), C.MESSAGES) << C.WHAT;
}

TEST(Framing, ThrowsAwayWhatIsTooLongAndGoesOn) {
  // A body over the limit is skipped as it arrives, never kept.
  const std::string OVER = "Content-Length: " + std::to_string(L::MAXCONTENT + 1) + "\r\n\r\n";
  const std::string CHUNK(1 << 20, 'x');
  L::READER R;
  L::FEED(R, OVER);
  std::string BODY, WHY;
  EXPECT_EQ(L::TAKE(R, BODY, WHY), L::FRAME::BAD);
  EXPECT_NE(WHY.find("bytes"), std::string::npos);
  for (std::size_t SENT = 0; SENT <= L::MAXCONTENT; SENT += CHUNK.size()) {
    L::FEED(R, std::string_view(CHUNK).substr(0, std::min(CHUNK.size(), L::MAXCONTENT + 1 - SENT)));
    EXPECT_EQ(L::TAKE(R, BODY, WHY), L::FRAME::NONE);
    EXPECT_LT(R.BUF.size(), 2 * CHUNK.size());
  }
  EXPECT_TRUE(L::DRAINED(R));
  L::FEED(R, L::FRAMED("[]"));
  ASSERT_EQ(L::TAKE(R, BODY, WHY), L::FRAME::MESSAGE);
  EXPECT_EQ(BODY, "[]");

  // Garbage that never ends a header is dropped once past the limit; the
  // reader takes up again at the next line.
  const std::string GARBAGE(L::MAXHEADER + 10, 'g');
  EXPECT_EQ(READALL({GARBAGE, "\n" + L::FRAMED("[]")}), (std::vector<std::string>{"BAD", "[]"}));
  std::string LINES;
  while (LINES.size() <= L::MAXHEADER) LINES += "X: y\r\n";
  EXPECT_EQ(READALL({LINES, "\r\n" + L::FRAMED("[]")}), (std::vector<std::string>{"BAD", "[]"}));
}

}  // namespace
