// Diagnostics from a listing and its source. The listing's caret stands
// behind the symbol the compiler had just read when it noticed an error;
// the source lines are scanned again, symbol by symbol as the compiler's
// lexer reads them, to find that symbol: its first character gives the
// column and its kind decides how the words name it.
#include "DIAGNOSTICS.h"

#include <algorithm>

#include "LISTING.h"
#include "MEANINGS.h"

namespace KESTRIN::ERRORS {

const char* const LOWERCASENOTE =
    "sources are upper case: names and reserved words must be written in capitals;"
    " strings and comments may hold anything";

const char* const MATCHERREGEX = "^(.*):(\\d+):(\\d+):\\s+(error|warning|note):\\s+(.*)$";

namespace {

enum class KIND { NAME, WORD, NUMBER, STRING, SPECIAL, OTHER };

// One symbol of a listed line: positions START..END-1, END being the
// position of the character behind it (the line's length + 1 for a symbol
// that ends the line).
struct SYMBOL {
  long START = 0, END = 0;
  KIND K = KIND::OTHER;
};

// What a line starts inside: nothing, a comment of either kind, a string.
struct SCANSTATE {
  char COMMENT = 0;  // '{' or '*', or 0
  char QUOTE = 0;    // the quote of an open string, or 0
};

const char* const RESERVED[] = {
    "IF",     "DO",     "OF",     "IN",       "OR",      "TO",      "END",     "FOR",
    "VAR",    "DIV",    "MOD",    "SET",      "AND",     "NOT",     "THEN",    "ELSE",
    "TYPE",   "CASE",   "BEGIN",  "UNTIL",    "WHILE",   "ARRAY",   "CONST",   "REPEAT",
    "RECORD", "PACKED", "EXTERN", "DOWNTO",   "FORWARD", "PROGRAM", "FUNCTION", "PROCEDUR"};

bool ISLETTER(char C) { return C >= 'A' && C <= 'Z'; }
bool ISDIGIT(char C) { return C >= '0' && C <= '9'; }
bool ISHEX(char C) { return ISDIGIT(C) || (C >= 'A' && C <= 'F'); }
bool ISSPECIAL(char C) {
  for (char S : std::string_view("+-*/()=,.[]:^<>;"))
    if (C == S) return true;
  return false;
}

// Identifiers are known by their first eight characters, as the compiler
// knows them: PROCEDURES is the reserved word PROCEDURE.
bool ISRESERVED(std::string_view NAME) {
  NAME = NAME.substr(0, 8);
  for (const char* W : RESERVED)
    if (NAME == W) return true;
  return false;
}

// The symbols of one line T; S says what the line starts inside and
// becomes what the next line starts inside. A string left open runs to
// the line's end (position length + 1) and goes on in the next line.
std::vector<SYMBOL> SCANLINE(std::string_view T, SCANSTATE& S) {
  std::vector<SYMBOL> OUT;
  const long N = long(T.size());
  auto AT = [&](long P) { return P <= N ? T[P - 1] : ' '; };  // P from 1
  long P = 1;
  auto STRINGFROM = [&](long START) {  // P on the first character inside
    for (;;) {
      while (P <= N && T[P - 1] != S.QUOTE) P++;
      if (P > N) {
        OUT.push_back({START, N + 1, KIND::STRING});
        return;
      }
      P++;
      if (AT(P) != S.QUOTE) break;
      P++;
    }
    S.QUOTE = 0;
    OUT.push_back({START, P, KIND::STRING});
  };
  auto COMMENTTOEND = [&]() {
    if (S.COMMENT == '{') {
      while (P <= N && T[P - 1] != '}') P++;
      if (P <= N) { P++; S.COMMENT = 0; }
      return;
    }
    while (P <= N) {
      if (T[P - 1] == '*' && AT(P + 1) == ')') { P += 2; S.COMMENT = 0; return; }
      P++;
    }
  };
  if (S.QUOTE) STRINGFROM(1);
  else if (S.COMMENT) COMMENTTOEND();
  while (P <= N) {
    char C = T[P - 1];
    long START = P;
    if (C == ' ' || C == '\t') { P++; continue; }
    KIND K = KIND::SPECIAL;
    if (ISLETTER(C)) {
      while (ISLETTER(AT(P)) || ISDIGIT(AT(P))) P++;
      K = ISRESERVED(T.substr(START - 1, P - START)) ? KIND::WORD : KIND::NAME;
    } else if (ISDIGIT(C)) {
      while (ISDIGIT(AT(P))) P++;
      K = KIND::NUMBER;
    } else if (C == '$') {
      P++;
      while (ISHEX(AT(P))) P++;
      K = KIND::NUMBER;
    } else if (C == '\'' || C == '"') {
      S.QUOTE = C;
      P++;
      STRINGFROM(START);
      continue;
    } else if (C == '{' || (C == '(' && AT(P + 1) == '*')) {
      // "(*" then the search for "*" starts behind the opening asterisk
      S.COMMENT = C == '{' ? '{' : '*';
      P += C == '{' ? 1 : 2;
      COMMENTTOEND();
      continue;
    } else if ((C == ':' || C == '>') && AT(P + 1) == '=') {
      P += 2;
    } else if (C == '.' && AT(P + 1) == '.') {
      P += 2;
    } else if (C == '<' && (AT(P + 1) == '=' || AT(P + 1) == '>')) {
      P += 2;
    } else {
      P++;
      if (!ISSPECIAL(C)) K = KIND::OTHER;
    }
    OUT.push_back({START, P, K});
  }
  return OUT;
}

// The numbers whose meaning is about "The name".
bool ABOUTANAME(int NMR) { return NMR == 101 || NMR == 103 || NMR == 104; }

// The symbol a mark follows: the one ending at its position. A caret the
// listing had to move on only bounds the position: it lies behind the
// previous error's and at most at the caret. Every character that begins
// no symbol is reported as 399 when it is read, so a 399 there is the
// first such character in that range. Names are looked up as they are
// read, so an error about a name there is the first name in that range:
// carets crowd where name after name is undeclared, and each error
// follows the previous one's name. Any other number is taken to be the
// last symbol in the range, the one nearest the caret.
const SYMBOL* FOLLOWED(const std::vector<SYMBOL>& SYMS, const MARK& M, long AFTER) {
  const SYMBOL* FOUND = nullptr;
  for (const SYMBOL& S : SYMS) {
    if (S.END > M.POS) break;
    if (M.EXACT) {
      if (S.END == M.POS) return &S;
    } else if (S.END > AFTER) {
      if (M.NMR == 399) {
        if (S.K == KIND::OTHER) return &S;
      } else if (ABOUTANAME(M.NMR)) {
        if (S.K == KIND::NAME) return &S;
        FOUND = &S;
      } else {
        FOUND = &S;
      }
    }
  }
  return FOUND;
}

// The symbol as the words name it: names and literals in single quotes
// (a string as written), reserved words bare, special symbols in double
// quotes as the meanings write them.
std::string RENDER(std::string_view TEXT, KIND K) {
  std::string S(TEXT);
  switch (K) {
    case KIND::WORD: return S;
    case KIND::STRING: return S;
    case KIND::SPECIAL: return "\"" + S + "\"";
    case KIND::OTHER: {
      unsigned char C = S.empty() ? 0 : (unsigned char)S[0];
      if (C > ' ' && C < 127) return "'" + S + "'";
      return "the character with code " + std::to_string(C);
    }
    default: return "'" + S + "'";
  }
}

bool NAMEORLITERAL(KIND K) { return K == KIND::NAME || K == KIND::NUMBER || K == KIND::STRING; }

// S with the first FIND replaced by WITH; false when FIND does not occur.
bool REPLACE(std::string& S, std::string_view FIND, const std::string& WITH) {
  size_t AT = S.find(FIND);
  if (AT == std::string::npos) return false;
  S.replace(AT, FIND.size(), WITH);
  return true;
}

// The meaning of NMR worded for the symbol SYM (its text and kind):
// "'CONT' is not declared", "OF cannot begin a constant",
// "\";\" is expected before BEGIN".
std::string WORDING(int NMR, const std::string* SYM, KIND K) {
  const char* M = MEANING(NMR);
  std::string S = M ? M : "A number the compiler does not report.";
  if (!S.empty() && S.back() == '.') S.pop_back();
  if (!SYM || NMR == 202) return S;
  const std::string R = RENDER(*SYM, K);
  if (NMR == 399 && K == KIND::OTHER)
    return "Not accepted: " + (R[0] == '\'' ? "the character " + R : R) + " begins no symbol";
  if (K == KIND::NAME && (REPLACE(S, "The name", R) || REPLACE(S, "of this name", R) ||
                          REPLACE(S, "The routine name", "The routine name " + R)))
    return S;
  if (K == KIND::NUMBER && REPLACE(S, "The integer constant", "The integer constant " + R)) return S;
  if (REPLACE(S, "The symbol", R) || REPLACE(S, "This symbol", R)) return S;
  size_t E = S.find(" is expected");
  if (E != std::string::npos) {
    E += 12;
    if (E == S.size() || S.compare(E, 2, " (") == 0)
      S.insert(E, " before " + R);
    else
      S += ", before " + R;
    return S;
  }
  if (NAMEORLITERAL(K)) S += ", at " + R;
  return S;
}

// The words begin with a capital, as the meanings do.
std::string WORDS(int NMR, const std::string* SYM, KIND K) {
  std::string S = WORDING(NMR, SYM, K);
  if (!S.empty() && S[0] >= 'a' && S[0] <= 'z') S[0] = char(S[0] - 'a' + 'A');
  return S;
}

struct LINESCAN {
  std::vector<std::vector<SYMBOL>> SYMBOLS;  // per piece; empty where not needed
};

// The symbols of every piece that has a report, scanned from the start of
// the source so that comments and strings over several lines are known.
LINESCAN SCANPIECES(const std::vector<PIECE>& P, const LISTING& L) {
  std::vector<bool> WANTED(P.size(), false);
  for (const REPORT& R : L.REPORTS)
    if (R.LINE >= 1 && R.LINE <= long(P.size())) WANTED[R.LINE - 1] = true;
  LINESCAN OUT;
  OUT.SYMBOLS.resize(P.size());
  SCANSTATE S;
  for (size_t I = 0; I < P.size(); I++) {
    std::vector<SYMBOL> SYMS = SCANLINE(P[I].TEXT, S);
    if (WANTED[I]) OUT.SYMBOLS[I] = std::move(SYMS);
  }
  return OUT;
}

DIAGNOSTIC UNFINISHED(const std::vector<PIECE>& P) {
  DIAGNOSTIC D;
  D.LINE = P.empty() ? 1 : P.back().FILELINE;
  D.COL = P.empty() ? 1 : P.back().STARTCOL + long(P.back().TEXT.size());
  D.ENDCOL = D.COL;
  D.TEXT = "The compilation did not complete: the source ended before the program's final \".\"";
  return D;
}

}  // namespace

DIAGNOSTICS DIAGNOSE(std::string_view LISTINGTEXT, const std::optional<std::string>& SOURCE) {
  DIAGNOSTICS OUT;
  LISTING L = READLISTING(std::string(LISTINGTEXT));
  OUT.PROBLEM = L.PROBLEM;
  OUT.ERRORS = L.ERRORS;
  OUT.SOURCENAME = L.SOURCENAME;
  if (!L.PROBLEM.empty()) return OUT;
  const std::vector<PIECE> P = PIECES(SOURCE ? *SOURCE : "");
  const LINESCAN SCAN = SCANPIECES(P, L);
  for (const REPORT& R : L.REPORTS) {
    const bool KNOWN = SOURCE && R.LINE >= 1 && R.LINE <= long(P.size());
    const bool SAME = KNOWN && P[R.LINE - 1].TEXT == R.TEXT;
    if (SOURCE && !SAME) OUT.STALE = true;
    // a listed line that is not the source's is scanned on its own
    SCANSTATE FRESH;
    const std::vector<SYMBOL> OWN = SAME ? std::vector<SYMBOL>{} : SCANLINE(R.TEXT, FRESH);
    const std::vector<SYMBOL>& SYMS = SAME ? SCAN.SYMBOLS[R.LINE - 1] : OWN;
    const std::string& TEXT = SAME ? P[R.LINE - 1].TEXT : R.TEXT;
    const long FILELINE = KNOWN ? P[R.LINE - 1].FILELINE : R.LINE;
    const long STARTCOL = KNOWN ? P[R.LINE - 1].STARTCOL : 1;
    long LASTPOS = 0, AFTER = 0;  // the previous mark's position as listed and as found
    const SYMBOL* LAST = nullptr;
    for (const MARK& M : R.MARKS) {
      // a number after a comma shares the previous error's position
      const SYMBOL* S = LAST && M.POS == LASTPOS ? LAST : FOLLOWED(SYMS, M, AFTER);
      // a name in a list, entered once the "," or ":" behind it was read,
      // is the symbol before
      if (S && S != SYMS.data() && ABOUTANAME(M.NMR) && S[-1].K == KIND::NAME &&
          S->END - S->START == 1 && (TEXT[S->START - 1] == ',' || TEXT[S->START - 1] == ':'))
        S--;
      DIAGNOSTIC D;
      D.LINE = FILELINE;
      D.NUMBER = M.NMR;
      D.EXACT = M.EXACT;
      if (S) {
        D.COL = STARTCOL + S->START - 1;
        D.ENDCOL = STARTCOL + S->END - 1;
        const std::string SYMTEXT = TEXT.substr(S->START - 1, std::min(S->END, long(TEXT.size()) + 1) - S->START);
        D.TEXT = WORDS(M.NMR, &SYMTEXT, S->K);
        if (M.NMR == 399 && S->K == KIND::OTHER && SYMTEXT[0] >= 'a' && SYMTEXT[0] <= 'z' &&
            OUT.LOWERCASE < 0)
          OUT.LOWERCASE = long(OUT.LIST.size());
        AFTER = S->END;
      } else {
        // no symbol ends there: the caret's own column, at most the line's end
        D.COL = STARTCOL + std::clamp(M.POS, 1L, long(TEXT.size()) + 1) - 1;
        D.ENDCOL = D.COL;
        D.TEXT = WORDS(M.NMR, nullptr, KIND::OTHER);
        AFTER = M.EXACT ? M.POS : AFTER;
      }
      OUT.LIST.push_back(D);
      LASTPOS = M.POS;
      LAST = S;
    }
  }
  if (L.ERRORS && L.REPORTS.empty()) OUT.LIST.push_back(UNFINISHED(P));
  return OUT;
}

std::string FORMATDIAGNOSTIC(const std::string& FILE, const DIAGNOSTIC& D) {
  std::string S = FILE + ":" + std::to_string(D.LINE) + ":" + std::to_string(D.COL) + ": error: " + D.TEXT;
  if (D.NUMBER != 0) S += " [" + std::to_string(D.NUMBER) + "]";
  return S;
}

std::vector<std::string> SOURCELINES(const std::string& SOURCE) {
  std::vector<std::string> OUT;
  for (const PIECE& P : PIECES(SOURCE)) {
    if (P.FILELINE > long(OUT.size())) OUT.resize(P.FILELINE);
    OUT[P.FILELINE - 1] += P.TEXT;
  }
  return OUT;
}

}  // namespace KESTRIN::ERRORS
