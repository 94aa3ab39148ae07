// The diagnostics library on raw bytes: everything before the first NUL is
// taken as a listing and the rest as its source. Whatever the two hold,
// every record must stand at a line and column from 1, its symbol must
// not end before it starts, and a record of a line the source has must
// stand within that line or just behind it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DIAGNOSTICS.h"

using namespace KESTRIN::ERRORS;

namespace {

void CHECK(const DIAGNOSTICS& DS, const std::vector<std::string>* LINES) {
  for (const DIAGNOSTIC& D : DS.LIST) {
    if (D.LINE < 1 || D.COL < 1 || D.ENDCOL < D.COL) __builtin_trap();
    if (LINES && !DS.STALE && D.NUMBER != 0 &&
        (D.LINE > long(LINES->size()) || D.COL > long((*LINES)[D.LINE - 1].size()) + 1))
      __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* DATA, size_t SIZE) {
  const std::string ALL(reinterpret_cast<const char*>(DATA), SIZE);
  const size_t CUT = ALL.find('\0');
  const std::string LISTING = ALL.substr(0, CUT);
  const std::string SOURCE = CUT == std::string::npos ? "" : ALL.substr(CUT + 1);
  const std::vector<std::string> LINES = SOURCELINES(SOURCE);
  CHECK(DIAGNOSE(LISTING, SOURCE), &LINES);
  CHECK(DIAGNOSE(LISTING, std::nullopt), nullptr);
  return 0;
}
