// The server's answers, from the diagnostics and the source map of the
// document's last compile.
#include "FEATURES.h"

#include <algorithm>
#include <map>

#include "JSONFIELDS.h"
#include "MAPTEXT.h"

namespace KESTRIN::LSP {

using json = nlohmann::json;

namespace {

// ---- positions: lines from 1, byte columns from 1, as the compiler has them

bool BEFORE(long L1, long C1, long L2, long C2) { return L1 < L2 || (L1 == L2 && C1 < C2); }

json POSITION(const SERVER& S, const DOCUMENT& D, long LINE, long COL) {
  long long L = LINE < 1 ? 0 : LINE - 1;
  if (L >= (long long)D.LINES.START.size()) L = D.LINES.START.size() - 1;
  return {{"line", L}, {"character", CHARACTEROF(D.TEXT, D.LINES, L, COL - 1, S.UTF8)}};
}

json RANGE(const SERVER& S, const DOCUMENT& D, long LINE, long COL, long ENDLINE, long ENDCOL) {
  return {{"start", POSITION(S, D, LINE, COL)}, {"end", POSITION(S, D, ENDLINE, ENDCOL)}};
}

// The text of line LINE, without its line end ("" past the last).
std::string_view LINETEXT(const DOCUMENT& D, long LINE) {
  if (LINE < 1 || LINE > (long)D.LINES.START.size()) return {};
  std::size_t A = D.LINES.START[LINE - 1], B = D.LINES.END[LINE - 1];
  return std::string_view(D.TEXT).substr(A, B - A);
}

bool WORDCHAR(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9'); }

// The column behind the word that starts at COL (COL itself when none does).
long WORDEND(const DOCUMENT& D, long LINE, long COL) {
  std::string_view T = LINETEXT(D, LINE);
  long E = COL;
  while (E >= 1 && E <= (long)T.size() && WORDCHAR(T[E - 1])) E++;
  return E;
}

std::string WORDAT(const DOCUMENT& D, long LINE, long COL) {
  long E = WORDEND(D, LINE, COL);
  return E > COL ? std::string(LINETEXT(D, LINE).substr(COL - 1, E - COL)) : std::string();
}

json WORDRANGE(const SERVER& S, const DOCUMENT& D, long LINE, long COL) {
  return RANGE(S, D, LINE, COL, LINE, WORDEND(D, LINE, COL));
}

// The request's position as a line and a byte column.
void PLACEOF(const SERVER& S, const DOCUMENT& D, const json& PARAMS, long& LINE, long& COL) {
  long long L = 0, C = 0;
  POSITIONFIELD(PARAMS, "position", L, C);
  std::size_t OFFSET = OFFSETOF(D.TEXT, D.LINES, L, C, S.UTF8);
  if (L >= (long long)D.LINES.START.size()) L = D.LINES.START.size() - 1;
  LINE = L + 1;
  COL = long(OFFSET - D.LINES.START[L]) + 1;
}

// ---- the map

const SOURCEMAP& MAPOF(const DOCUMENT& D) { return D.ANALYSED.MAP; }

// The name of declaration X as the source spells it (all its characters,
// where the compiler keeps eight).
std::string SPELLING(const DOCUMENT& D, int X) {
  const MAPDECL& E = MAPOF(D).DECLS[X];
  std::string W = E.LINE > 0 ? WORDAT(D, E.LINE, E.COL) : "";
  return W.empty() ? E.NAME : W;
}

// The declaration named at (LINE, COL): by a use there, or by the
// declaration's own name; -1 for none. ATDECL tells which.
int DECLAT(const DOCUMENT& D, long LINE, long COL, bool* ATDECL = nullptr) {
  const SOURCEMAP& M = MAPOF(D);
  auto COVERS = [&](int L, int C) { return L == LINE && C <= COL && COL < WORDEND(D, L, C); };
  for (const MAPUSE& U : M.USES)
    if (COVERS(U.LINE, U.COL) && U.DECL >= 0 && U.DECL < (int)M.DECLS.size()) {
      if (ATDECL) *ATDECL = false;
      return U.DECL;
    }
  for (std::size_t I = 0; I < M.DECLS.size(); I++)
    if (M.DECLS[I].LINE > 0 && COVERS(M.DECLS[I].LINE, M.DECLS[I].COL)) {
      if (ATDECL) *ATDECL = true;
      return int(I);
    }
  return -1;
}

std::string ROUTINETEXT(const SOURCEMAP& M, int R) {
  if (R < 0 || R >= (int)M.ROUTINES.size()) return "";
  const MAPROUTINE& X = M.ROUTINES[R];
  return std::string(MAPROUTINEKINDNAME(X.KIND)) + " " + X.NAME;
}

json LOCATION(const SERVER& S, const DOCUMENT& D, const std::string& URI, long LINE, long COL) {
  return {{"uri", URI}, {"range", WORDRANGE(S, D, LINE, COL)}};
}

std::string URIOF(const json& PARAMS) {
  std::string URI;
  const json* TD = FIELD(PARAMS, {"textDocument"});
  if (TD) STRINGFIELD(*TD, "uri", URI);
  return URI;
}

}  // namespace

json CAPABILITIES(const SERVER& S) {
  return {{"positionEncoding", S.UTF8 ? "utf-8" : "utf-16"},
          {"textDocumentSync", {{"openClose", true}, {"change", 1}, {"save", {{"includeText", false}}}}},
          {"hoverProvider", true},
          {"definitionProvider", true},
          {"referencesProvider", true},
          {"documentSymbolProvider", true},
          {"completionProvider", {{"triggerCharacters", {"."}}}}};
}

json DIAGNOSTICS(const SERVER& S, const DOCUMENT& D) {
  json A = json::array();
  for (std::size_t I = 0; I < D.ANALYSED.PROBLEMS.size(); I++) {
    const ERRORS::DIAGNOSTIC& P = D.ANALYSED.PROBLEMS[I];
    json J = {{"range", RANGE(S, D, P.LINE, P.COL, P.LINE, P.ENDCOL)}, {"severity", 1}, {"source", "kestrin"}};
    std::string MESSAGE = P.NUMBER ? P.TEXT + " [" + std::to_string(P.NUMBER) + "]" : P.TEXT;
    // The first error at a lower-case letter says why, as kestrin-errors does.
    if ((long)I == D.ANALYSED.LOWERCASE) MESSAGE += std::string("\nnote: ") + ERRORS::LOWERCASENOTE;
    J["message"] = MESSAGE;
    if (P.NUMBER) J["code"] = P.NUMBER;
    A.push_back(std::move(J));
  }
  return A;
}

// An error mark: its words; a name: its declaration in Pascal, what it is
// and where it is declared.
json HOVER(SERVER& S, DOCUMENT& D, const json& PARAMS) {
  long LINE, COL;
  PLACEOF(S, D, PARAMS, LINE, COL);
  std::string TEXT;
  for (const ERRORS::DIAGNOSTIC& P : D.ANALYSED.PROBLEMS)
    if (P.LINE == LINE && COL >= P.COL && COL < std::max(P.ENDCOL, P.COL + 1)) {
      if (!TEXT.empty()) TEXT += "\n\n";
      TEXT += P.NUMBER ? "error " + std::to_string(P.NUMBER) + ": " + P.TEXT : P.TEXT;
    }
  int X = DECLAT(D, LINE, COL);
  if (X >= 0) {
    const SOURCEMAP& M = MAPOF(D);
    const MAPDECL& E = M.DECLS[X];
    std::string WHERE = E.LEVEL == 0 ? "predeclared"
                                     : "declared at line " + std::to_string(E.LINE) + ", column " + std::to_string(E.COL);
    if (E.LEVEL > 0 && E.ROUTINE >= 0) WHERE += ", in " + ROUTINETEXT(M, E.ROUTINE);
    std::string NAME = "```pascal\n" + DECLTEXT(M, X, SPELLING(D, X)) + "\n```\n" + CLASSTEXT(M, X) + ", " + WHERE;
    TEXT = TEXT.empty() ? NAME : NAME + "\n\n---\n" + TEXT;
  }
  if (TEXT.empty()) return nullptr;
  return {{"contents", {{"kind", "markdown"}, {"value", TEXT}}}};
}

json DEFINITION(SERVER& S, DOCUMENT& D, const json& PARAMS) {
  long LINE, COL;
  PLACEOF(S, D, PARAMS, LINE, COL);
  int X = DECLAT(D, LINE, COL);
  if (X < 0 || MAPOF(D).DECLS[X].LINE <= 0) return nullptr;
  const MAPDECL& E = MAPOF(D).DECLS[X];
  return LOCATION(S, D, URIOF(PARAMS), E.LINE, E.COL);
}

json REFERENCES(SERVER& S, DOCUMENT& D, const json& PARAMS) {
  long LINE, COL;
  PLACEOF(S, D, PARAMS, LINE, COL);
  int X = DECLAT(D, LINE, COL);
  json A = json::array();
  if (X < 0) return A;
  const SOURCEMAP& M = MAPOF(D);
  const std::string URI = URIOF(PARAMS);
  const json* WITHDECL = FIELD(PARAMS, {"context", "includeDeclaration"});
  if (M.DECLS[X].LINE > 0 && !(WITHDECL && WITHDECL->is_boolean() && !WITHDECL->get<bool>()))
    A.push_back(LOCATION(S, D, URI, M.DECLS[X].LINE, M.DECLS[X].COL));
  for (const MAPUSE& U : M.USES)
    if (U.DECL == X) A.push_back(LOCATION(S, D, URI, U.LINE, U.COL));
  return A;
}

// ---- the outline

namespace {

// LSP symbol kinds.
constexpr int SKMODULE = 2, SKFIELD = 8, SKENUM = 10, SKFUNCTION = 12, SKVARIABLE = 13, SKCONSTANT = 14,
              SKSTRUCT = 23, SKENUMMEMBER = 22, SKTYPEPARAMETER = 26;

int SYMBOLKIND(const SOURCEMAP& M, const MAPDECL& E) {
  bool VALID = E.TYPE >= 0 && E.TYPE < (int)M.TYPES.size();
  MAPFORM F = VALID ? M.TYPES[E.TYPE].FORM : MAPFORM::INTEGER;
  switch (E.KLASS) {
    case MAPCLASS::TYPE: return F == MAPFORM::RECORD ? SKSTRUCT : F == MAPFORM::ENUMERATION ? SKENUM : SKTYPEPARAMETER;
    case MAPCLASS::CONSTANT: return VALID && F == MAPFORM::ENUMERATION ? SKENUMMEMBER : SKCONSTANT;
    case MAPCLASS::VARIABLE: return SKVARIABLE;
    case MAPCLASS::FIELD: return SKFIELD;
    default: return SKFUNCTION;
  }
}

struct OUTLINE {
  const SERVER& S;
  const DOCUMENT& D;
  const SOURCEMAP& M;
  std::vector<std::vector<int>> DECLSOF;     // by routine: the declarations of its block
  std::vector<std::vector<int>> ROUTINESOF;  // by routine: the routines nested in it
};

// The symbols of a declaration's own name; range and selection are the name.
json DECLSYMBOL(const OUTLINE& O, int X) {
  const MAPDECL& E = O.M.DECLS[X];
  json R = WORDRANGE(O.S, O.D, E.LINE, E.COL);
  return {{"name", SPELLING(O.D, X)}, {"detail", DECLTEXT(O.M, X, SPELLING(O.D, X))},
          {"kind", SYMBOLKIND(O.M, E)}, {"range", R}, {"selectionRange", R}};
}

// Widens SYMBOL's range over its children's.
void COVERCHILDREN(json& SYMBOL) {
  if (!SYMBOL.contains("children")) return;
  auto KEY = [](const json& P) { return std::make_pair(P["line"].get<long long>(), P["character"].get<long long>()); };
  for (const json& C : SYMBOL["children"])
    if (KEY(C["range"]["end"]) > KEY(SYMBOL["range"]["end"])) SYMBOL["range"]["end"] = C["range"]["end"];
}

json ROUTINESYMBOL(const OUTLINE& O, int R);

// The declarations of routine R and the routines nested in it, in the
// order written; fields and enumeration constants under the type or
// variable they belong to.
json CHILDREN(const OUTLINE& O, int R) {
  const SOURCEMAP& M = O.M;
  std::vector<std::pair<std::pair<int, int>, json>> LIST;  // by position
  int OWNER = -1;     // index into LIST of the last type or variable
  std::vector<int> ORDER;
  for (int I : O.DECLSOF[R])
    if (M.DECLS[I].LINE > 0) ORDER.push_back(I);
  std::stable_sort(ORDER.begin(), ORDER.end(), [&](int A, int B) {
    return BEFORE(M.DECLS[A].LINE, M.DECLS[A].COL, M.DECLS[B].LINE, M.DECLS[B].COL);
  });
  for (int X : ORDER) {
    const MAPDECL& E = M.DECLS[X];
    bool ISROUTINE = E.KLASS == MAPCLASS::PROCEDURE || E.KLASS == MAPCLASS::FUNCTION;
    if (ISROUTINE && E.BODY >= 0) continue;  // shown by its body
    bool ENUMCONST = E.KLASS == MAPCLASS::CONSTANT && SYMBOLKIND(M, E) == SKENUMMEMBER;
    if ((E.KLASS == MAPCLASS::FIELD || ENUMCONST) && OWNER >= 0) {
      LIST[OWNER].second["children"].push_back(DECLSYMBOL(O, X));
      continue;
    }
    bool CANOWN = E.KLASS == MAPCLASS::TYPE || (E.KLASS == MAPCLASS::VARIABLE && !E.PARAMETER);
    if (!CANOWN && E.KLASS != MAPCLASS::FIELD) OWNER = -1;
    LIST.push_back({{E.LINE, E.COL}, DECLSYMBOL(O, X)});
    if (CANOWN) OWNER = int(LIST.size()) - 1;
  }
  for (int I : O.ROUTINESOF[R]) LIST.push_back({{M.ROUTINES[I].LINE, M.ROUTINES[I].COL}, ROUTINESYMBOL(O, I)});
  std::stable_sort(LIST.begin(), LIST.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  json A = json::array();
  for (auto& [P, J] : LIST) {
    COVERCHILDREN(J);
    A.push_back(std::move(J));
  }
  return A;
}

json ROUTINESYMBOL(const OUTLINE& O, int R) {
  const MAPROUTINE& X = O.M.ROUTINES[R];
  json SELECTION = WORDRANGE(O.S, O.D, X.LINE, X.COL);
  long EL = X.ENDLINE, EC = X.ENDCOL > 0 ? WORDEND(O.D, X.ENDLINE, X.ENDCOL) : 0;
  if (EL <= 0 || BEFORE(EL, EC, X.LINE, X.COL)) EL = X.LINE, EC = WORDEND(O.D, X.LINE, X.COL);
  std::string NAME = X.DECL >= 0 ? SPELLING(O.D, X.DECL) : X.NAME.empty() ? "program" : X.NAME;
  std::string DETAIL = X.DECL >= 0 ? DECLTEXT(O.M, X.DECL, NAME) : "PROGRAM " + NAME;
  return {{"name", NAME}, {"detail", DETAIL}, {"kind", X.KIND == MAPROUTINEKIND::PROGRAM ? SKMODULE : SKFUNCTION},
          {"range", RANGE(O.S, O.D, X.LINE, X.COL, EL, EC)}, {"selectionRange", SELECTION},
          {"children", CHILDREN(O, R)}};
}

}  // namespace

json DOCUMENTSYMBOLS(SERVER& S, DOCUMENT& D, const json&) {
  // The top level is bucket N: the routines without a parent (the main
  // program; in a program the source ended in, the routines whose
  // enclosing body never began) and the program's own names while its
  // block never ended.
  const SOURCEMAP& M = MAPOF(D);
  const int N = int(M.ROUTINES.size());
  OUTLINE O{S, D, M, std::vector<std::vector<int>>(N + 1), std::vector<std::vector<int>>(N + 1)};
  // A name of a block that never ended belongs to the body still open at
  // its level, if that body began before it (the parameters of a FORWARD
  // heading further up belong to none).
  std::map<int, int> OPENAT;  // level -> the last routine of that level without an end
  for (int I = 0; I < N; I++)
    if (M.ROUTINES[I].ENDLINE <= 0) OPENAT[M.ROUTINES[I].LEVEL] = I;
  for (std::size_t I = 0; I < M.DECLS.size(); I++) {
    const MAPDECL& E = M.DECLS[I];
    int R = E.ROUTINE;
    if (R < 0 && E.LEVEL > 0) {
      auto OPEN = OPENAT.find(E.LEVEL);
      bool INSIDE = OPEN != OPENAT.end() &&
                    !BEFORE(E.LINE, E.COL, M.ROUTINES[OPEN->second].LINE, M.ROUTINES[OPEN->second].COL);
      R = INSIDE ? OPEN->second : E.LEVEL == 1 ? N : -1;
    }
    if (R >= 0 && R <= N) O.DECLSOF[R].push_back(int(I));
  }
  for (int I = 0; I < N; I++) {
    int P = M.ROUTINES[I].PARENT;
    O.ROUTINESOF[P >= 0 && P < N ? P : N].push_back(I);
  }
  return CHILDREN(O, N);
}

// ---- completion

namespace {

constexpr int CKFUNCTION = 3, CKFIELD = 5, CKVARIABLE = 6, CKCLASS = 7, CKENUM = 13, CKKEYWORD = 14,
              CKENUMMEMBER = 20, CKCONSTANT = 21, CKSTRUCT = 22;

int COMPLETIONKIND(const SOURCEMAP& M, const MAPDECL& E) {
  switch (SYMBOLKIND(M, E)) {
    case SKSTRUCT: return CKSTRUCT;
    case SKENUM: return CKENUM;
    case SKTYPEPARAMETER: return CKCLASS;
    case SKENUMMEMBER: return CKENUMMEMBER;
    case SKCONSTANT: return CKCONSTANT;
    case SKVARIABLE: return CKVARIABLE;
    case SKFIELD: return CKFIELD;
    default: return CKFUNCTION;
  }
}

const char* const RESERVEDWORDS[] = {
    "AND", "ARRAY", "BEGIN", "CASE", "CONST", "DIV", "DO", "DOWNTO", "ELSE", "END", "EXTERN",
    "FOR", "FORWARD", "FUNCTION", "IF", "IN", "MOD", "NOT", "OF", "OR", "PACKED", "PROCEDURE",
    "PROGRAM", "RECORD", "REPEAT", "SET", "THEN", "TO", "TYPE", "UNTIL", "VAR", "WHILE"};

json ITEM(const DOCUMENT& D, int X) {
  const SOURCEMAP& M = MAPOF(D);
  std::string NAME = SPELLING(D, X);
  return {{"label", NAME}, {"kind", COMPLETIONKIND(M, M.DECLS[X])}, {"detail", DECLTEXT(M, X, NAME)}};
}

// After "NAME." or "NAME^.": the fields of NAME's record type, or false
// when the cursor is not behind such a selector.
bool FIELDITEMS(const DOCUMENT& D, long LINE, long COL, json& ITEMS) {
  std::string_view T = LINETEXT(D, LINE);
  long P = std::min<long>(COL - 1, T.size());  // bytes before the cursor
  while (P > 0 && WORDCHAR(T[P - 1])) P--;
  if (P < 2 || T[P - 1] != '.') return false;
  P--;
  bool DEREF = P > 0 && T[P - 1] == '^';
  if (DEREF) P--;
  long E = P;
  while (P > 0 && WORDCHAR(T[P - 1])) P--;
  if (P == E) return false;
  int X = DECLAT(D, LINE, P + 1);
  const SOURCEMAP& M = MAPOF(D);
  if (X < 0) return false;
  int Y = M.DECLS[X].TYPE;
  auto VALID = [&](int I) { return I >= 0 && I < (int)M.TYPES.size(); };
  if (DEREF && VALID(Y) && M.TYPES[Y].FORM == MAPFORM::POINTER) Y = M.TYPES[Y].BASE;
  if (!VALID(Y) || M.TYPES[Y].FORM != MAPFORM::RECORD) return false;
  for (const MAPFIELD& F : M.TYPES[Y].FIELDS)
    ITEMS.push_back({{"label", F.NAME}, {"kind", CKFIELD}, {"detail", F.NAME + ": " + TYPETEXT(M, F.TYPE)}});
  return true;
}

}  // namespace

// The names visible at the cursor (a deeper declaration hides an outer one
// of the same name), the reserved words and the standard names; behind a
// record selector the record's fields.
json COMPLETION(SERVER& S, DOCUMENT& D, const json& PARAMS) {
  long LINE, COL;
  PLACEOF(S, D, PARAMS, LINE, COL);
  json ITEMS = json::array();
  if (!FIELDITEMS(D, LINE, COL, ITEMS)) {
    const SOURCEMAP& M = MAPOF(D);
    std::map<std::string, int> SEEN;  // name as the compiler keeps it -> declaration
    for (std::size_t I = 0; I < M.DECLS.size(); I++) {
      const MAPDECL& E = M.DECLS[I];
      if (E.KLASS == MAPCLASS::FIELD || E.NAME.empty()) continue;
      // A scope without an end is one the source ended in: it reaches the cursor.
      bool ENDED = E.ENDLINE > 0 && BEFORE(E.ENDLINE, E.ENDCOL, LINE, COL);
      bool INSCOPE = E.LEVEL == 0 || (BEFORE(E.LINE, E.COL, LINE, COL) && !ENDED);
      if (!INSCOPE) continue;
      auto IT = SEEN.find(E.NAME);
      if (IT == SEEN.end() || M.DECLS[IT->second].LEVEL <= E.LEVEL) SEEN[E.NAME] = int(I);
    }
    for (const auto& [NAME, X] : SEEN) ITEMS.push_back(ITEM(D, X));
    for (const char* W : RESERVEDWORDS) ITEMS.push_back({{"label", W}, {"kind", CKKEYWORD}});
  }
  return {{"isIncomplete", false}, {"items", ITEMS}};
}

std::string NAMEOFURI(const std::string& URI) {
  std::string NAME = URI.substr(URI.rfind('/') + 1);
  std::string OUT;
  auto HEX = [](char C) {
    return C >= '0' && C <= '9' ? C - '0' : C >= 'a' && C <= 'f' ? C - 'a' + 10 : C >= 'A' && C <= 'F' ? C - 'A' + 10 : -1;
  };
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
