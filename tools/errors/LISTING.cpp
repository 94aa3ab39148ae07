/*
 * Turns the text of a listing into records and cuts a source into the numbered pieces those
 * records refer to. READLISTING takes the last line as the summary, then reads the lines before it
 * in groups of three: an empty line, a numbered line, a line of marks. The two line readers fill
 * one REPORT in turn, and the first line that does not fit ends the reading with PROBLEM set.
 * PIECES is called separately; DIAGNOSE uses a report's LINE as a count of its pieces from 1, not
 * of file lines.
 */
#include "LISTING.h"

#include <sstream>


namespace KESTRIN::ERRORS {

namespace {

bool ISDIGIT(char C) { return C >= '0' && C <= '9'; }

void ADDLINE(std::vector<PIECE>& OUT, long FILELINE, const std::string& LINE) {
  // An empty line still yields one piece; the loop below would add none, and the numbers of all
  // later pieces would be too low.
  if (LINE.empty()) {
    OUT.push_back(PIECE{FILELINE, 1, ""});
    return;
  }
  for (size_t AT = 0; AT < LINE.size(); AT += PIECELENGTH)
    OUT.push_back(PIECE{FILELINE, long(AT) + 1, LINE.substr(AT, PIECELENGTH)});
}

// " NNNN text": the number right-aligned in 4 columns (wider when it has
// more digits), one blank, the line.
bool READREPORTLINE(const std::string& S, REPORT& R) {
  size_t I = 0;
  if (S.size() < 6 || S[0] != ' ') return false;
  I = 1;
  while (I < S.size() && S[I] == ' ') I++;
  size_t DIGITS = I;
  while (I < S.size() && ISDIGIT(S[I])) I++;
  // I < 5 refuses a number that ends before the fourth column of its field. At most nine digits
  // are let through, so std::stol cannot overflow even where long has 32 bits.
  if (I == DIGITS || I < 5 || I >= S.size() || S[I] != ' ' || I - DIGITS > 9) return false;
  R.LINE = std::stol(S.substr(DIGITS, I - DIGITS));
  R.TEXT = S.substr(I + 1);
  return R.LINE >= 1 && !R.TEXT.empty();  // lines are counted from 1
}

// "****" and the marks: a caret at column POS + 4, a number, and further
// numbers for the same position after commas.
bool READMARKLINE(const std::string& S, REPORT& R) {
  if (S.rfind("****", 0) != 0 || S.size() < 6) return false;
  size_t I = 4;
  long POS = 0;
  bool FIRST = true;
  while (I < S.size()) {
    // A caret right behind a number had to be moved on, so its mark is not exact. In
    // "****^101^104" the first caret gives POS 1, exact, and the second, at index 8, gives POS 5,
    // not exact.
    bool AFTERBLANK = FIRST || S[I] == ' ';
    while (I < S.size() && S[I] == ' ') I++;
    if (I >= S.size()) break;
    if (S[I] == '^') {
      POS = long(I) - 3;
      I++;
    } else if (S[I] == ',' && !FIRST) {
      // A number after a comma keeps the POS of the mark before it and is as exact as that one.
      AFTERBLANK = R.MARKS.back().EXACT;
      I++;
    } else {
      return false;
    }
    size_t D = I;
    while (I < S.size() && ISDIGIT(S[I])) I++;
    if (I == D || I - D > 3) return false;
    R.MARKS.push_back(MARK{POS, std::stoi(S.substr(D, I - D)), AFTERBLANK});
    FIRST = false;
  }
  return !R.MARKS.empty();
}

}  // namespace

std::vector<PIECE> PIECES(const std::string& SOURCE) {
  std::vector<PIECE> OUT;
  std::string LINE;
  long FILELINE = 1;
  size_t I = 0;
  while (I < SOURCE.size()) {
    char C = SOURCE[I++];
    if (C == '\n' || C == '\r') {
      // CR LF is one line end; a CR or LF alone is one too.
      if (C == '\r' && I < SOURCE.size() && SOURCE[I] == '\n') I++;
      ADDLINE(OUT, FILELINE++, LINE);
      LINE.clear();
    } else {
      LINE += C;
    }
  }
  if (!LINE.empty()) ADDLINE(OUT, FILELINE, LINE);
  return OUT;
}

LISTING READLISTING(const std::string& TEXT) {
  LISTING L;
  std::vector<std::string> LINES;
  std::istringstream IN(TEXT);
  for (std::string S; std::getline(IN, S);) LINES.push_back(S);
  auto FAULT = [&](size_t I, const std::string& WHAT) {
    L.PROBLEM = "line " + std::to_string(I + 1) + ": " + WHAT;
    return L;
  };
  if (LINES.empty()) return FAULT(0, "empty listing");
  const std::string& LAST = LINES.back();
  const std::string BAD = "Compiler errors in ", GOOD = "No errors in ";
  if (LAST.rfind(BAD, 0) == 0) {
    L.ERRORS = true;
    L.SOURCENAME = LAST.substr(BAD.size());
  } else if (LAST.rfind(GOOD, 0) == 0) {
    L.SOURCENAME = LAST.substr(GOOD.size());
  } else {
    return FAULT(LINES.size() - 1, "no summary line");
  }
  for (size_t I = 0; I + 1 < LINES.size();) {
    if (!LINES[I].empty()) return FAULT(I, "an error report must begin with an empty line");
    REPORT R;
    if (I + 2 >= LINES.size() || !READREPORTLINE(LINES[I + 1], R))
      return FAULT(I + 1, "a listed line with its number was expected");
    if (!READMARKLINE(LINES[I + 2], R)) return FAULT(I + 2, "a line of marks was expected");
    L.REPORTS.push_back(R);
    I += 3;
  }
  // The reverse is accepted: a summary of errors without any report, which DIAGNOSE turns into the
  // diagnostic of an unfinished compilation.
  if (!L.REPORTS.empty() && !L.ERRORS) return FAULT(LINES.size() - 1, "errors under \"No errors\"");
  return L;
}

}  // namespace KESTRIN::ERRORS
