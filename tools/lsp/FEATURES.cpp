// The server's answers.
#include "FEATURES.h"

#include "JSONFIELDS.h"

namespace KESTRIN::LSP {

using json = nlohmann::json;

namespace {

// The protocol position of line LINE, byte column COL (both from 1).
json POSITION(const SERVER& S, const DOCUMENT& D, long LINE, long COL) {
  long long L = LINE < 1 ? 0 : LINE - 1;
  if (L >= (long long)D.LINES.START.size()) L = D.LINES.START.size() - 1;
  return {{"line", L}, {"character", CHARACTEROF(D.TEXT, D.LINES, L, COL - 1, S.UTF8)}};
}

json RANGE(const SERVER& S, const DOCUMENT& D, long LINE, long COL, long ENDCOL) {
  return {{"start", POSITION(S, D, LINE, COL)}, {"end", POSITION(S, D, LINE, ENDCOL)}};
}

// The request's position as a line (from 1) and a byte column (from 1).
void PLACEOF(const SERVER& S, const DOCUMENT& D, const json& PARAMS, long& LINE, long& COL) {
  long long L = 0, C = 0;
  POSITIONFIELD(PARAMS, "position", L, C);
  std::size_t OFFSET = OFFSETOF(D.TEXT, D.LINES, L, C, S.UTF8);
  if (L >= (long long)D.LINES.START.size()) L = D.LINES.START.size() - 1;
  LINE = L + 1;
  COL = long(OFFSET - D.LINES.START[L]) + 1;
}

}  // namespace

json CAPABILITIES(const SERVER& S) {
  return {{"positionEncoding", S.UTF8 ? "utf-8" : "utf-16"},
          {"textDocumentSync", {{"openClose", true}, {"change", 1}, {"save", {{"includeText", false}}}}},
          {"hoverProvider", true}};
}

json DIAGNOSTICS(const SERVER& S, const DOCUMENT& D) {
  json A = json::array();
  for (const PROBLEM& P : D.ANALYSED.PROBLEMS)
    A.push_back({{"range", RANGE(S, D, P.LINE, P.COL, P.ENDCOL)},
                 {"severity", 1},
                 {"code", P.NUMBER},
                 {"source", "kestrin"},
                 {"message", P.TEXT + " [" + std::to_string(P.NUMBER) + "]"}});
  return A;
}

json HOVER(SERVER& S, DOCUMENT& D, const json& PARAMS) {
  long LINE, COL;
  PLACEOF(S, D, PARAMS, LINE, COL);
  std::string TEXT;
  for (const PROBLEM& P : D.ANALYSED.PROBLEMS)
    if (P.LINE == LINE && COL >= P.COL && COL < std::max(P.ENDCOL, P.COL + 1)) {
      if (!TEXT.empty()) TEXT += "\n\n";
      TEXT += "error " + std::to_string(P.NUMBER) + ": " + P.TEXT;
    }
  if (TEXT.empty()) return nullptr;
  return {{"contents", {{"kind", "plaintext"}, {"value", TEXT}}}};
}

std::string NAMEOFURI(const std::string& URI) {
  std::string NAME = URI.substr(URI.rfind('/') + 1);
  std::string OUT;
  auto HEX = [](char C) { return C >= '0' && C <= '9' ? C - '0' : C >= 'a' && C <= 'f' ? C - 'a' + 10 : C >= 'A' && C <= 'F' ? C - 'A' + 10 : -1; };
  for (std::size_t I = 0; I < NAME.size(); I++) {
    if (NAME[I] == '%' && I + 2 < NAME.size() && HEX(NAME[I + 1]) >= 0 && HEX(NAME[I + 2]) >= 0) {
      OUT += char(HEX(NAME[I + 1]) * 16 + HEX(NAME[I + 2]));
      I += 2;
    } else {
      OUT += NAME[I];
    }
  }
  return OUT.empty() ? "UNTITLED.PAS" : OUT;
}

}  // namespace KESTRIN::LSP
