// docs/errors.md against the compiler: the page names every error number
// the compiler can report, and each of its programs makes the compiler
// report exactly the numbers the page says, its own among them.
#include <gtest/gtest.h>

#include <set>

#include "../tools/errors/ERRORSDOC.h"
#include "harness/HARNESS.h"

using namespace KTEST;
namespace DOC = KESTRIN::ERRORSDOC;

namespace {

const std::string PAGEPATH = std::string(KESTRIN_SOURCE_DIR) + "/docs/errors.md";

// Every number the compiler raises.
const std::vector<int> CATALOGUE = {
    1,   2,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  16,  17,  18,  19,
    50,  51,  52,  53,  54,  55,  58,  59,  101, 102, 103, 104, 105, 106, 107, 110, 111,
    113, 115, 116, 117, 118, 119, 120, 122, 123, 125, 126, 129, 130, 131, 132, 134, 135,
    136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 147, 148, 149, 150, 152, 154, 155,
    156, 157, 160, 161, 202, 203, 250, 251, 252, 253, 254, 255, 302, 399, 400, 401};

// Numbers no program can make the compiler report. Their entries carry no
// program; every other entry must have one.
const std::set<int> UNREACHABLE = {};

TEST(ErrorsPage, HasOneWellFormedEntryPerCatalogueNumber) {
  DOC::PAGE P = DOC::READPAGE(PAGEPATH);
  for (const std::string& S : P.PROBLEMS) ADD_FAILURE() << "docs/errors.md " << S;
  std::vector<int> NUMS;
  for (const DOC::ENTRY& E : P.ENTRIES) NUMS.push_back(E.NMR);
  EXPECT_EQ(NUMS, CATALOGUE) << "the headings, in page order";
  for (const DOC::ENTRY& E : P.ENTRIES)
    EXPECT_EQ(E.HASPROGRAM, !UNREACHABLE.count(E.NMR)) << "error " << E.NMR;
}

TEST(ErrorsPage, EachProgramReportsWhatThePageSays) {
  DOC::PAGE P = DOC::READPAGE(PAGEPATH);
  ASSERT_FALSE(P.ENTRIES.empty());
  for (const DOC::ENTRY& E : P.ENTRIES) {
    if (!E.HASPROGRAM) continue;
    SCOPED_TRACE("docs/errors.md line " + std::to_string(E.LINE) + ", error " +
                 std::to_string(E.NMR));
    std::vector<int> GOT = COMPILE(E.PROGRAM).ERRNUMS();
    EXPECT_NE(std::find(GOT.begin(), GOT.end(), E.NMR), GOT.end())
        << "the program does not report its own number";
    EXPECT_EQ(GOT, E.LISTING);
  }
}

TEST(ErrorsPage, ReaderFindsLayoutFaults) {
  struct CASE {
    const char* TEXT;
    const char* PROBLEM;  // first problem expected, "" for none
  };
  const CASE CASES[] = {
      {"# t\n## 5\nMeaning: m\n```pascal\nBEGIN END.\n```\nListing: 5 6\n", ""},
      {"## 5\n```pascal\nBEGIN END.\n```\n", "line 1: error 5 has no Meaning line"},
      {"## 5\nMeaning: m\n```pascal\nBEGIN END.\n", "line 3: program block not closed"},
      {"## five\nMeaning: m\n", "line 1: heading is not a number: ## five"},
      {"## 5\nMeaning: m\nListing: 5 x\n", "line 3: not a number in Listing: x"},
  };
  for (const CASE& C : CASES) {
    DOC::PAGE P = DOC::PARSEPAGE(C.TEXT);
    if (*C.PROBLEM == 0) {
      EXPECT_TRUE(P.PROBLEMS.empty()) << C.TEXT;
      ASSERT_EQ(P.ENTRIES.size(), 1u);
      EXPECT_EQ(P.ENTRIES[0].PROGRAM, "BEGIN END.\n");
      EXPECT_EQ(P.ENTRIES[0].LISTING, (std::vector<int>{5, 6}));
    } else {
      ASSERT_FALSE(P.PROBLEMS.empty()) << C.TEXT;
      EXPECT_EQ(P.PROBLEMS[0], C.PROBLEM);
    }
  }
}

}  // namespace
