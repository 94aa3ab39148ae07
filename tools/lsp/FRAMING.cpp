// The message reader and writer of the base protocol.
#include "FRAMING.h"

#include <algorithm>
#include <cctype>

namespace KESTRIN::LSP {

namespace {

bool SAMENAME(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I < A.size(); I++)
    if (std::tolower((unsigned char)A[I]) != std::tolower((unsigned char)B[I])) return false;
  return true;
}

std::string_view TRIMMED(std::string_view S) {
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t')) S.remove_prefix(1);
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t')) S.remove_suffix(1);
  return S;
}

// A decimal length of at most 18 digits; -1 for anything else.
long long LENGTHOF(std::string_view S) {
  S = TRIMMED(S);
  if (S.empty() || S.size() > 18) return -1;
  long long N = 0;
  for (char C : S) {
    if (C < '0' || C > '9') return -1;
    N = N * 10 + (C - '0');
  }
  return N;
}

// The header block H: the body's length, or -1 with
// PROBLEM set. A block without any field gives -2 (stray line ends).
long long HEADERLENGTH(std::string_view H, std::string& PROBLEM) {
  long long LENGTH = -1;
  bool FIELDS = false;
  while (!H.empty()) {
    std::size_t NL = H.find('\n');
    std::string_view LINE = H.substr(0, NL);
    H.remove_prefix(NL == std::string_view::npos ? H.size() : NL + 1);
    if (!LINE.empty() && LINE.back() == '\r') LINE.remove_suffix(1);
    if (LINE.empty()) continue;
    FIELDS = true;
    std::size_t COLON = LINE.find(':');
    if (COLON == std::string_view::npos) {
      PROBLEM = "header line without ':'";
      return -1;
    }
    if (!SAMENAME(TRIMMED(LINE.substr(0, COLON)), "Content-Length")) continue;
    long long N = LENGTHOF(LINE.substr(COLON + 1));
    if (N < 0 || (LENGTH >= 0 && N != LENGTH)) {
      PROBLEM = "bad Content-Length";
      return -1;
    }
    LENGTH = N;
  }
  if (!FIELDS) return -2;
  if (LENGTH < 0) PROBLEM = "header without Content-Length";
  return LENGTH;
}

// The end of the header block starting at FROM (the offset behind its
// empty line), or npos while it is incomplete. Line ends are CR LF or LF.
std::size_t HEADEREND(const std::string& B, std::size_t FROM) {
  std::size_t P = FROM;
  while (true) {
    std::size_t NL = B.find('\n', P);
    if (NL == std::string::npos) return std::string::npos;
    std::size_t LINESTART = P;
    P = NL + 1;
    if (NL == LINESTART || (NL == LINESTART + 1 && B[LINESTART] == '\r')) return P;
  }
}

}  // namespace

void FEED(READER& R, std::string_view BYTES) {
  if (R.DROP > 0) {
    std::size_t N = std::min(R.DROP, BYTES.size());
    R.DROP -= N;
    BYTES.remove_prefix(N);
  }
  if (R.START > 0 && R.START * 2 >= R.BUF.size()) {
    R.BUF.erase(0, R.START);
    R.START = 0;
  }
  R.BUF.append(BYTES);
}

FRAME TAKE(READER& R, std::string& BODY, std::string& PROBLEM) {
  while (R.DROP == 0 && R.START < R.BUF.size()) {
    std::size_t END = HEADEREND(R.BUF, R.START);
    if (END == std::string::npos) {
      if (R.BUF.size() - R.START <= MAXHEADER) return FRAME::NONE;
      // Keep the last, unfinished line: it may begin the next header.
      std::size_t NL = R.BUF.rfind('\n');
      R.START = NL == std::string::npos || NL < R.START ? R.BUF.size() : NL + 1;
      PROBLEM = "header longer than " + std::to_string(MAXHEADER) + " bytes";
      return FRAME::BAD;
    }
    if (END - R.START > MAXHEADER) {
      R.START = END;
      PROBLEM = "header longer than " + std::to_string(MAXHEADER) + " bytes";
      return FRAME::BAD;
    }
    long long LENGTH = HEADERLENGTH(std::string_view(R.BUF).substr(R.START, END - R.START), PROBLEM);
    if (LENGTH == -2) {
      R.START = END;
      continue;
    }
    if (LENGTH < 0) {
      R.START = END;
      return FRAME::BAD;
    }
    if ((unsigned long long)LENGTH > MAXCONTENT) {
      std::size_t HAVE = std::min<std::size_t>(R.BUF.size() - END, LENGTH);
      R.DROP = LENGTH - HAVE;
      R.START = END + HAVE;
      PROBLEM = "message of " + std::to_string(LENGTH) + " bytes, more than " +
                std::to_string(MAXCONTENT);
      return FRAME::BAD;
    }
    if (R.BUF.size() - END < (std::size_t)LENGTH) return FRAME::NONE;
    BODY.assign(R.BUF, END, LENGTH);
    R.START = END + LENGTH;
    return FRAME::MESSAGE;
  }
  return FRAME::NONE;
}

bool DRAINED(const READER& R) { return R.DROP == 0 && R.START >= R.BUF.size(); }

std::string FRAMED(std::string_view BODY) {
  std::string S = "Content-Length: " + std::to_string(BODY.size()) + "\r\n\r\n";
  S.append(BODY);
  return S;
}

}  // namespace KESTRIN::LSP
