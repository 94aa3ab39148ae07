// The programs in examples/ show the language; each must compile without
// a single error, and the set of them must not shrink unnoticed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness/HARNESS.h"

using namespace KTEST;
namespace FS = std::filesystem;

namespace {

TEST(Examples, EveryProgramCompilesWithoutErrors) {
  std::vector<std::string> NAMES;
  for (const auto& E : FS::directory_iterator(std::string(KESTRIN_SOURCE_DIR) + "/examples"))
    if (E.path().extension() == ".PAS") NAMES.push_back(E.path().string());
  std::sort(NAMES.begin(), NAMES.end());
  EXPECT_GE(NAMES.size(), 5u);
  for (const std::string& NAME : NAMES) {
    std::ifstream IN(NAME, std::ios::binary);
    std::ostringstream S;
    S << IN.rdbuf();
    RESULT R = COMPILE(S.str());
    EXPECT_EQ(R.LISTING, "No errors in T.PAS\n") << NAME;
    EXPECT_EQ(R.CONSOLELINES(), std::vector<std::string>{"No errors in T.PAS"}) << NAME;
  }
}

}  // namespace
