// Raw bytes as the commands of a debugger session on a fixed program with
// nested routines, recursion, records, arrays, sets, pointers and
// enumerations: every line is carried out, none may crash or hang.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "dbg/DEBUGGER.h"

namespace {
const char* const PROGRAM =
    "PROGRAM F;\n"
    "TYPE C = (RED, GREEN); L = ^N; N = RECORD V: INTEGER; K: C; NEXT: L END;\n"
    "VAR A: ARRAY [1..3] OF INTEGER; S: SET OF 0..9; P: L; I: INTEGER; W: ARRAY [1..2] OF CHAR;\n"
    "FUNCTION G(X: INTEGER; VAR Y: INTEGER): INTEGER;\n"
    "  PROCEDURE H; BEGIN Y := Y + 1 END;\n"
    "BEGIN H; IF X > 0 THEN G := G(X - 1, Y) ELSE G := Y END;\n"
    "BEGIN\n"
    "  NEW(P); P^.V := 1; P^.NEXT := NIL; S := [1, 2, 5];\n"
    "  FOR I := 1 TO 3 DO A[I] := G(I, A[1]);\n"
    "  W := 'OK';\n"
    "  WRITELN(A[3])\n"
    "END.\n";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* DATA, size_t SIZE) {
  namespace D = KESTRIN::DBG;
  static std::ostringstream SINK;
  D::SESSION S;
  std::ostringstream ERR;
  if (!D::OPENSESSION(S, "F.PAS", PROGRAM, ERR)) __builtin_trap();
  std::istringstream NOINPUT;
  S.TERMINAL = &NOINPUT;
  S.PROGRAMOUT = &SINK;
  S.MAXSTEPS = 20000;
  S.FILEINPUTS = false;
  std::istringstream IN(std::string(reinterpret_cast<const char*>(DATA), SIZE));
  int LINES = 0;
  for (std::string LINE; std::getline(IN, LINE) && LINES < 200; LINES++) {
    SINK.str("");
    if (!D::EXECUTE(S, LINE, SINK)) break;
  }
  return 0;
}
