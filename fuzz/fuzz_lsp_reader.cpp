// The language server's message reader and dispatch on raw bytes: the
// bytes are fed in pieces whose size the first byte chooses, every message
// taken goes to the server, and everything the server sends must be JSON.
// With the first byte's top bit set the session starts initialized, so
// that the inputs reach the document requests without spelling out the
// initialize request.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "FRAMING.h"
#include "SERVER.h"

using namespace KESTRIN::LSP;

namespace {

void CHECKSENT(SERVER& S) {
  for (const std::string& M : S.OUT)
    if (nlohmann::json::parse(M, nullptr, false).is_discarded()) __builtin_trap();
  S.OUT.clear();
  S.LOG.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* DATA, size_t SIZE) {
  if (SIZE == 0) return 0;
  const std::size_t PIECE = 1 + (DATA[0] & 0x3F) * 7;
  SERVER S;
  if (DATA[0] & 0x80) HANDLE(S, R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{}}})");
  if (DATA[0] & 0x40) S.UTF8 = true;
  READER R;
  std::string BODY, WHY;
  for (std::size_t AT = 1; AT < SIZE && !S.EXITED; AT += PIECE) {
    FEED(R, std::string_view(reinterpret_cast<const char*>(DATA) + AT, std::min(PIECE, SIZE - AT)));
    for (FRAME F; !S.EXITED && (F = TAKE(R, BODY, WHY)) != FRAME::NONE;)
      if (F == FRAME::MESSAGE) HANDLE(S, BODY);
    CHECKSENT(S);
  }
  PUBLISHDUE(S);
  CHECKSENT(S);
  return 0;
}
