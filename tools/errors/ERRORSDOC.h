// Reader of docs/errors.md, the reference page of error numbers, for the
// tests that keep the page, the compiler and kestrin-errors in agreement.
// An entry is a heading "## N", a line "Meaning: ...", optional remarks,
// a ```pascal block with a program and a line "Listing: N N ...".
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace KESTRIN::ERRORSDOC {

struct ENTRY {
  int NMR = 0;
  int LINE = 0;             // line of the heading in the page
  std::string MEANING;
  bool HASPROGRAM = false;
  std::string PROGRAM;      // the block's lines, each ended by a line feed
  std::vector<int> LISTING;
};

struct PAGE {
  std::vector<std::string> PROBLEMS;  // "line N: ..." for every layout fault
  std::vector<ENTRY> ENTRIES;         // in page order
};

inline bool ALLDIGITS(const std::string& S) {
  if (S.empty()) return false;
  for (char C : S)
    if (C < '0' || C > '9') return false;
  return true;
}

inline PAGE PARSEPAGE(const std::string& TEXT) {
  PAGE P;
  std::istringstream IN(TEXT);
  std::string L;
  int N = 0;
  bool INBLOCK = false;
  int BLOCKLINE = 0;
  ENTRY* E = nullptr;
  auto PROBLEM = [&](const std::string& WHAT) {
    P.PROBLEMS.push_back("line " + std::to_string(N) + ": " + WHAT);
  };
  while (std::getline(IN, L)) {
    N++;
    if (INBLOCK) {
      if (L == "```")
        INBLOCK = false;
      else
        E->PROGRAM += L + "\n";
      continue;
    }
    if (L.rfind("## ", 0) == 0) {
      std::string NUM = L.substr(3);
      if (!ALLDIGITS(NUM) || NUM.size() > 3) {
        PROBLEM("heading is not a number: " + L);
        E = nullptr;
        continue;
      }
      P.ENTRIES.push_back(ENTRY{});
      E = &P.ENTRIES.back();
      E->NMR = std::stoi(NUM);
      E->LINE = N;
    } else if (!E) {
      continue;  // the introduction
    } else if (L.rfind("Meaning: ", 0) == 0) {
      if (!E->MEANING.empty()) PROBLEM("second Meaning line");
      E->MEANING = L.substr(9);
    } else if (L == "```pascal") {
      if (E->HASPROGRAM) PROBLEM("second program");
      E->HASPROGRAM = true;
      INBLOCK = true;
      BLOCKLINE = N;
    } else if (L.rfind("Listing:", 0) == 0) {
      std::istringstream NUMS(L.substr(8));
      std::string W;
      while (NUMS >> W) {
        if (!ALLDIGITS(W)) {
          PROBLEM("not a number in Listing: " + W);
          break;
        }
        E->LISTING.push_back(std::stoi(W));
      }
    }
  }
  if (INBLOCK)
    P.PROBLEMS.push_back("line " + std::to_string(BLOCKLINE) + ": program block not closed");
  for (const ENTRY& X : P.ENTRIES)
    if (X.MEANING.empty())
      P.PROBLEMS.push_back("line " + std::to_string(X.LINE) + ": error " +
                           std::to_string(X.NMR) + " has no Meaning line");
  return P;
}

// The page as the source tree holds it; PROBLEMS names a missing file.
inline PAGE READPAGE(const std::string& PATH) {
  std::ifstream IN(PATH, std::ios::binary);
  if (!IN) {
    PAGE P;
    P.PROBLEMS.push_back("cannot read " + PATH);
    return P;
  }
  std::ostringstream S;
  S << IN.rdbuf();
  return PARSEPAGE(S.str());
}

}  // namespace KESTRIN::ERRORSDOC
