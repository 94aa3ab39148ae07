/*
 * Walks a dump line by line, takes the address off the front of each instruction line, looks up
 * the source line it came from, and writes that source line ahead of it when it differs from the
 * last one found.
 */
#include "dump/SOURCEDUMP.h"

#include <sstream>

namespace KESTRIN::DUMP {

namespace {
// The address an instruction line starts with, -1 for other lines.
int ADDRESSOF(const std::string& LINE) {
  size_t I = 0;
  while (I < LINE.size() && LINE[I] == ' ') I++;
  if (I == 0 || I >= LINE.size() || LINE[I] < '0' || LINE[I] > '9') return -1;
  int A = 0;
  for (; I < LINE.size() && LINE[I] >= '0' && LINE[I] <= '9' && A < 100000; I++) A = A * 10 + (LINE[I] - '0');
  return I + 1 < LINE.size() && LINE[I] == ' ' && LINE[I + 1] == ' ' ? A : -1;
}
}  // namespace

std::string INTERLEAVE(const std::string& DUMP, const SOURCELEVEL::SOURCEPROGRAM& P) {
  std::ostringstream OUT;
  std::istringstream IN(DUMP);
  int SHOWN = 0, CURRENT = 0;
  for (std::string LINE; std::getline(IN, LINE);) {
    int A = ADDRESSOF(LINE);
    int L = A < 0 ? 0 : SOURCELEVEL::LINEOF(P.MAP, A);
    if (L > 0 && L != CURRENT) {
      for (int K = L > SHOWN ? SHOWN + 1 : L; K <= L; K++)
        OUT << P.NAME << ":" << K << ": " << SOURCELEVEL::LINETEXT(P, K) << "\n";
      if (L > SHOWN) SHOWN = L;
      CURRENT = L;
    }
    OUT << LINE << "\n";
  }
  return OUT.str();
}

}  // namespace KESTRIN::DUMP
