/*
 * Compiles a source in memory and keeps its text, object code, loaded program and source map
 * together, so that machine addresses can be turned back into routines, statements and lines.
 * BUILD fills the SOURCEPROGRAM first; after errors PRINTDIAGNOSTICS shows them, and after success
 * the lookups and PRINTTRACEBACK work from its map. The address lookups rely on the map's
 * statements being in ascending order of address.
 */
#include "sourcelevel/SOURCELEVEL.h"

#include <algorithm>
#include <ostream>

namespace KESTRIN::SOURCELEVEL {

BUILT BUILD(const std::string& NAME, const std::string& TEXT, SOURCEPROGRAM& P,
            std::vector<std::string>& PROBLEMS) {
  P = SOURCEPROGRAM{};
  P.NAME = NAME;
  P.TEXT = TEXT;
  P.LINES = ERRORS::SOURCELINES(TEXT);
  P.OUT = COMPILETEXT(NAME, TEXT, &P.MAP);
  if (P.OUT.ERRORS || P.OUT.STATUS != EXITOK) {
    P.DIAGNOSTICS = ERRORS::DIAGNOSE(P.OUT.LISTING, TEXT);
    return BUILT::ERRORS;
  }
  if (!RUN::LOAD(P.OUT.OBJECT, P.PROG, PROBLEMS)) return BUILT::UNLOADABLE;
  P.STATEMENTAT.assign(size_t(P.PROG.CODESIZE()), -1);
  // Going backwards lets the first of several statements at one address win: if 3 and 4 both start
  // at 20, STATEMENTAT[20] ends as 3. STATEMENTOF would answer 4 there.
  for (size_t I = P.MAP.STATEMENTS.size(); I-- > 0;) {
    int A = P.MAP.STATEMENTS[I].ADDRESS;
    if (A >= 0 && A < P.PROG.CODESIZE()) P.STATEMENTAT[size_t(A)] = int(I);
  }
  return BUILT::OK;
}

void PRINTDIAGNOSTICS(const SOURCEPROGRAM& P, std::ostream& OUT) {
  const std::vector<ERRORS::DIAGNOSTIC>& LIST = P.DIAGNOSTICS.LIST;
  for (size_t K = 0; K < LIST.size(); K++) {
    const ERRORS::DIAGNOSTIC& D = LIST[K];
    OUT << ERRORS::FORMATDIAGNOSTIC(P.NAME, D) << "\n";
    if (D.LINE >= 1 && size_t(D.LINE) <= P.LINES.size()) {
      const std::string& LINE = P.LINES[size_t(D.LINE) - 1];
      std::string UNDER;
      // Tabs are copied into the underline so that the caret lines up at any tab width.
      for (long I = 1; I < D.COL; I++)
        UNDER += I <= long(LINE.size()) && LINE[size_t(I) - 1] == '\t' ? '\t' : ' ';
      // ENDCOL is exclusive: COL 5 and ENDCOL 9 give a caret and three tildes, under columns 5 to
      // 8.
      OUT << LINE << "\n"
          << UNDER << "^" << std::string(size_t(std::max(0L, D.ENDCOL - D.COL - 1)), '~') << "\n";
    }
    if (long(K) == P.DIAGNOSTICS.LOWERCASE)
      OUT << P.NAME << ":" << D.LINE << ":" << D.COL << ": note: " << ERRORS::LOWERCASENOTE << "\n";
  }
  if (P.OUT.STATUS != EXITOK) OUT << P.OUT.ERRTEXT;
  if (!LIST.empty()) OUT << LIST.size() << (LIST.size() == 1 ? " error" : " errors") << "\n";
}

std::string LINETEXT(const SOURCEPROGRAM& P, int LINE) {
  if (LINE < 1 || size_t(LINE) > P.LINES.size()) return "";
  std::string S = P.LINES[size_t(LINE) - 1];
  while (!S.empty() && (S.back() == '\r' || S.back() == '\n')) S.pop_back();
  return S;
}

int ROUTINEOF(const SOURCEMAP& MAP, int ADDRESS) {
  for (size_t I = 0; I < MAP.ROUTINES.size(); I++)
    if (ADDRESS >= MAP.ROUTINES[I].START && ADDRESS < MAP.ROUTINES[I].END) return int(I);
  return -1;
}

// A statement reaches up to the next one's address: with starts at 10, 20 and 30, address 25
// belongs to the one at 20. The routine check rejects code ahead of a routine's first statement,
// which would otherwise fall to a statement of the routine before it.
int STATEMENTOF(const SOURCEMAP& MAP, int ADDRESS) {
  const std::vector<MAPSTATEMENT>& S = MAP.STATEMENTS;
  auto AFTER = std::upper_bound(S.begin(), S.end(), ADDRESS,
                                [](int A, const MAPSTATEMENT& X) { return A < X.ADDRESS; });
  if (AFTER == S.begin()) return -1;
  int I = int(AFTER - S.begin()) - 1;
  int R = ROUTINEOF(MAP, ADDRESS);
  return R >= 0 && S[size_t(I)].ROUTINE == R ? I : -1;
}

// Code outside any statement gets its routine's line, and 0 means that no routine covers the
// address.
int LINEOF(const SOURCEMAP& MAP, int ADDRESS) {
  int S = STATEMENTOF(MAP, ADDRESS);
  if (S >= 0) return MAP.STATEMENTS[size_t(S)].LINE;
  int R = ROUTINEOF(MAP, ADDRESS);
  return R >= 0 ? MAP.ROUTINES[size_t(R)].LINE : 0;
}

std::vector<int> STATEMENTSON(const SOURCEMAP& MAP, int LINE) {
  std::vector<int> OUT;
  for (size_t I = 0; I < MAP.STATEMENTS.size(); I++)
    if (MAP.STATEMENTS[I].LINE == LINE) OUT.push_back(int(I));
  return OUT;
}

// Names count to eight characters in capitals, so "readnumber" becomes "READNUMB", and
// ROUTINESNAMED finds any routine stored under that form.
std::string COMPILERNAME(const std::string& NAME) {
  std::string S;
  for (char C : NAME) S += char(C >= 'a' && C <= 'z' ? C - 'a' + 'A' : C);
  return S.substr(0, 8);
}

std::vector<int> ROUTINESNAMED(const SOURCEMAP& MAP, const std::string& NAME) {
  std::vector<int> OUT;
  std::string N = COMPILERNAME(NAME);
  for (size_t I = 0; I < MAP.ROUTINES.size(); I++)
    if (MAP.ROUTINES[I].NAME == N) OUT.push_back(int(I));
  return OUT;
}

int FIRSTSTATEMENT(const SOURCEMAP& MAP, int ROUTINE) {
  for (size_t I = 0; I < MAP.STATEMENTS.size(); I++)
    if (MAP.STATEMENTS[I].ROUTINE == ROUTINE) return int(I);
  return -1;
}

std::string FRAMELINE(const SOURCEPROGRAM& P, int N, const RUN::FRAMEINFO& F) {
  int R = ROUTINEOF(P.MAP, F.ADDRESS);
  std::string NAME = R >= 0 ? P.MAP.ROUTINES[size_t(R)].NAME : "?";
  if (NAME.empty()) NAME = "(main program)";
  int LINE = LINEOF(P.MAP, F.ADDRESS);
  std::string TEXT = LINETEXT(P, LINE);
  size_t FIRST = TEXT.find_first_not_of(" \t");
  TEXT = FIRST == std::string::npos ? "" : TEXT.substr(FIRST);
  return "#" + std::to_string(N) + " " + NAME + " at " + P.NAME + ":" + std::to_string(LINE) +
         (TEXT.empty() ? "" : ": " + TEXT);
}

// A cut is made only when it hides at least two frames, since its marker takes a line itself. With
// 20 inner and 5 outer frames, 26 are listed in full, while 27 give 0 to 19, then -1 for the gap,
// then 22 to 26.
std::vector<long> SHOWNFRAMES(size_t COUNT) {
  std::vector<long> SHOWN;
  bool CUT = COUNT > TRACEINNER + TRACEOUTER + 1;
  for (size_t I = 0; I < COUNT; I++) {
    if (CUT && I == TRACEINNER) {
      SHOWN.push_back(-1);
      I = COUNT - TRACEOUTER;
    }
    SHOWN.push_back(long(I));
  }
  return SHOWN;
}

void PRINTTRACEBACK(const SOURCEPROGRAM& P, const RUN::MACHINE& M, std::ostream& OUT) {
  std::vector<RUN::FRAMEINFO> FRAMES = RUN::FRAMESOF(M);
  for (long I : SHOWNFRAMES(FRAMES.size())) {
    if (I < 0)
      OUT << "  ... " << FRAMES.size() - TRACEINNER - TRACEOUTER << " frames not shown ...\n";
    else
      OUT << "  " << FRAMELINE(P, int(I), FRAMES[size_t(I)]) << "\n";
  }
}

}  // namespace KESTRIN::SOURCELEVEL
