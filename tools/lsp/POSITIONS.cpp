// Conversions between byte columns and the protocol's characters.
#include "POSITIONS.h"

#include <algorithm>

namespace KESTRIN::LSP {

namespace {

// The length in bytes of the UTF-8 sequence at P (at most N bytes there),
// and in UTF-16 units in UNITS; a byte that starts no valid sequence is
// one unit on its own.
std::size_t SEQUENCE(const unsigned char* P, std::size_t N, int& UNITS) {
  UNITS = 1;
  unsigned char C = P[0];
  std::size_t LEN = C < 0x80 ? 1 : (C >> 5) == 6 ? 2 : (C >> 4) == 14 ? 3 : (C >> 3) == 30 ? 4 : 0;
  if (LEN <= 1 || LEN > N) return 1;
  for (std::size_t I = 1; I < LEN; I++)
    if ((P[I] & 0xC0) != 0x80) return 1;
  if (LEN == 4) UNITS = 2;
  return LEN;
}

std::size_t CLAMPEDLINE(const LINEINDEX& L, long long LINE) {
  if (LINE < 0) return 0;
  return std::min<std::size_t>(LINE, L.START.size() - 1);
}

}  // namespace

LINEINDEX INDEXLINES(std::string_view TEXT) {
  LINEINDEX L;
  std::size_t P = 0;
  L.START.push_back(0);
  while (P < TEXT.size()) {
    char C = TEXT[P];
    if (C != '\n' && C != '\r') {
      P++;
      continue;
    }
    L.END.push_back(P);
    P += (C == '\r' && P + 1 < TEXT.size() && TEXT[P + 1] == '\n') ? 2 : 1;
    L.START.push_back(P);
  }
  L.END.push_back(TEXT.size());
  return L;
}

std::size_t OFFSETOF(std::string_view TEXT, const LINEINDEX& L, long long LINE,
                     long long CHARACTER, bool UTF8) {
  if (LINE >= (long long)L.START.size()) return L.END.back();
  std::size_t N = CLAMPEDLINE(L, LINE);
  std::size_t P = L.START[N], E = L.END[N];
  if (CHARACTER <= 0) return P;
  if (UTF8) return P + std::min<std::size_t>(CHARACTER, E - P);
  const unsigned char* U = (const unsigned char*)TEXT.data();
  long long UNITSEEN = 0;
  while (P < E && UNITSEEN < CHARACTER) {
    int UNITS;
    P += SEQUENCE(U + P, E - P, UNITS);
    UNITSEEN += UNITS;
  }
  return P;
}

long long CHARACTEROF(std::string_view TEXT, const LINEINDEX& L, long long LINE,
                      long long BYTECOL, bool UTF8) {
  std::size_t N = CLAMPEDLINE(L, LINE);
  std::size_t P = L.START[N], E = L.END[N];
  std::size_t STOP = P + (BYTECOL <= 0 ? 0 : std::min<std::size_t>(BYTECOL, E - P));
  if (UTF8) return STOP - P;
  const unsigned char* U = (const unsigned char*)TEXT.data();
  long long UNITSEEN = 0;
  while (P < STOP) {
    int UNITS;
    P += SEQUENCE(U + P, E - P, UNITS);
    UNITSEEN += UNITS;
  }
  return UNITSEEN;
}

}  // namespace KESTRIN::LSP
