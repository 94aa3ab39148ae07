// Raw bytes as a source compiled with its source map: collecting the map
// changes nothing the compiler writes, and every index of the map points
// into the map.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/DRIVER.h"
#include "sourcemap/SOURCEMAP.h"

namespace {
void CHECK(bool OK, const char* WHAT) {
  if (OK) return;
  std::fprintf(stderr, "kestrin fuzz map: %s\n", WHAT);
  std::abort();
}

// Accepts -1 besides the real indexes, so with 3 types T may be -1, 0, 1 or 2. The cast keeps the
// comparison signed; against a size_t, -1 would become a huge number and fail.
bool TYPEINDEX(const KESTRIN::SOURCEMAP& M, int T) { return T >= -1 && T < int(M.TYPES.size()); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* DATA, size_t SIZE) {
  using namespace KESTRIN;
  std::string TEXT(reinterpret_cast<const char*>(DATA), SIZE);
  // The run without a map is the reference that the mapped run is compared with.
  COMPILEOUTPUT PLAIN = COMPILETEXT("T.PAS", TEXT);
  SOURCEMAP M;
  COMPILEOUTPUT MAPPED = COMPILETEXT("T.PAS", TEXT, &M);
  CHECK(PLAIN.OBJECT == MAPPED.OBJECT && PLAIN.LISTING == MAPPED.LISTING &&
            PLAIN.CONSOLE == MAPPED.CONSOLE && PLAIN.STATUS == MAPPED.STATUS,
        "the map changed the compiler's output");
  const int ROUTINES = int(M.ROUTINES.size()), DECLS = int(M.DECLS.size());
  // PARENT points into ROUTINES itself and DECL into DECLS. START may equal END, so an empty range
  // passes.
  for (const MAPROUTINE& R : M.ROUTINES)
    CHECK(R.PARENT >= -1 && R.PARENT < ROUTINES && R.DECL >= -1 && R.DECL < DECLS && R.START <= R.END,
          "a routine's index");
  for (const MAPSTATEMENT& S : M.STATEMENTS) CHECK(S.ROUTINE >= -1 && S.ROUTINE < ROUTINES, "a statement's routine");
  // BODY, like ROUTINE, is an index into ROUTINES, not into DECLS.
  for (const MAPDECL& D : M.DECLS)
    CHECK(TYPEINDEX(M, D.TYPE) && D.ROUTINE >= -1 && D.ROUTINE < ROUTINES && D.BODY >= -1 && D.BODY < ROUTINES,
          "a declaration's index");
  for (const MAPTYPE& T : M.TYPES) {
    CHECK(TYPEINDEX(M, T.BASE) && TYPEINDEX(M, T.INDEX), "a type's index");
    for (const MAPFIELD& F : T.FIELDS) CHECK(TYPEINDEX(M, F.TYPE), "a field's type");
  }
  // Here -1 is refused, since a use must name a declaration.
  for (const MAPUSE& U : M.USES) CHECK(U.DECL >= 0 && U.DECL < DECLS, "a use's declaration");
  return 0;
}
