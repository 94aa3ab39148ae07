// Whole programs, compiled by kestrin and run by kestrin-run: the output
// must be the checked-in NAME.out exactly, with NAME.in (if there is one)
// as the input. Where a program is also Free Pascal, NAME.out was made by
// running it compiled with fpc; TARGET shows what only this machine does.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "RUNHELP.h"

using namespace RUNTEST;

namespace {

const char* const PROGRAMS[] = {
    "ARITH",  "CASES",  "FORLOOP", "HANOI",   "LISTS",   "MATRIX",  "NESTED", "QUEENS", "READNUM",
    "RECURSE", "SETS",   "SIEVE",   "SORTS",   "STRINGS", "TARGET",  "TREE",   "VARIANT",
};

std::string PROGRAMFILE(const std::string& NAME) {
  return std::string(KESTRIN_PROGRAMS_DIR) + "/" + NAME;
}

class Program : public testing::TestWithParam<const char*> {};

TEST_P(Program, PrintsItsExpectedOutput) {
  const std::string NAME = GetParam();
  std::string INPUT;
  if (std::filesystem::exists(PROGRAMFILE(NAME + ".in"))) INPUT = READFILE(PROGRAMFILE(NAME + ".in"));
  RUN R = COMPILEANDRUN(READFILE(PROGRAMFILE(NAME + ".PAS")), INPUT);
  EXPECT_EQ(R.STATUS, 0) << R.ERR;
  EXPECT_EQ(R.ERR, "");
  EXPECT_EQ(R.OUT, READFILE(PROGRAMFILE(NAME + ".out")));
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, Program, testing::ValuesIn(PROGRAMS),
                         [](const testing::TestParamInfo<const char*>& I) { return I.param; });

// A program added to the folder without an entry above would never run.
TEST(Programs, EveryProgramInTheFolderIsListedWithItsOutput) {
  std::set<std::string> LISTED(std::begin(PROGRAMS), std::end(PROGRAMS)), FOUND;
  for (const auto& E : std::filesystem::directory_iterator(KESTRIN_PROGRAMS_DIR))
    if (E.path().extension() == ".PAS") FOUND.insert(E.path().stem().string());
  EXPECT_EQ(FOUND, LISTED);
  for (const std::string& N : LISTED)
    EXPECT_TRUE(std::filesystem::exists(PROGRAMFILE(N + ".out"))) << N;
}

}  // namespace
