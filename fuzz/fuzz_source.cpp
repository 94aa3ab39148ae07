// Raw bytes as the source file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "COMPILERUN.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* DATA, size_t SIZE) {
  KFUZZ::COMPILEANDCHECK(std::string(reinterpret_cast<const char*>(DATA), SIZE));
  return 0;
}
