// The object file reader, the decoder and the dumper's texts on raw bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "objfile/OBJFILE.h"

using namespace KESTRIN::OBJFILE;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* DATA, size_t SIZE) {
  const std::string TEXT(reinterpret_cast<const char*>(DATA), SIZE);
  OBJECT OBJ = READOBJECT(TEXT);
  DUMPPROGRAM(OBJ, "F.obp");
  DUMPRECORDS(OBJ);
  DUMPSUMMARY(OBJ);
  DUMPPROBLEMS(OBJ, "F.obp");
  if (OBJ.IMAGE.size() != OBJ.PATCHEDBY.size()) __builtin_trap();
  // The same bytes read as bare code, from the start and from every
  // routine's start, as the dumper does.
  BYTES CODE(DATA, DATA + SIZE);
  MNEMONICLINES(CODE);
  DECODE(CODE, 0, int(CODE.size()));
  for (const ROUTINE& R : OBJ.ROUTINES) DECODE(OBJ.IMAGE, R.START, R.END);
  return 0;
}
