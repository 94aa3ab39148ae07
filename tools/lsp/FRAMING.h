// The base protocol of the language server: messages framed by a header
// block ("Content-Length: N", other fields ignored, an empty line) and N
// bytes of JSON. The reader takes the bytes as they come, in pieces of any
// size, and hands out one message body at a time; it keeps no more than
// one message and its header in memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace KESTRIN::LSP {

constexpr std::size_t MAXHEADER = 8192;            // bytes of one header block
constexpr std::size_t MAXCONTENT = 64u << 20;      // bytes of one message body

struct READER {
  std::string BUF;         // bytes received and not yet taken
  std::size_t START = 0;   // first byte of BUF not yet taken
  std::size_t DROP = 0;    // bytes of an over-long body still to throw away
};

enum class FRAME {
  NONE,     // no whole message yet: feed more bytes
  MESSAGE,  // BODY holds the next message
  BAD       // a header block or body was thrown away; PROBLEM says why
};

void FEED(READER& R, std::string_view BYTES);

// The next message of what was fed. After BAD the reader has resumed
// behind the bad part, so TAKE may be called again at once.
FRAME TAKE(READER& R, std::string& BODY, std::string& PROBLEM);

// True when the fed bytes hold nothing but what TAKE already returned.
bool DRAINED(const READER& R);

// A body with its header, ready to be written.
std::string FRAMED(std::string_view BODY);

}  // namespace KESTRIN::LSP
