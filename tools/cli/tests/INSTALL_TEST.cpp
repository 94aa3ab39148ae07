// What `cmake --install` puts in place: every tool with its manual page;
// the Debian package of the same files;
// and the README followed as a user does after its set-up, every example
// run with the installed tools on PATH and its output compared.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "SHELLFOLDER.h"

namespace FS = std::filesystem;

namespace {

struct EXAMPLE {
  int LINE = 0;         // of the README
  std::string COMMAND;  // behind "$ "
  std::string OUTPUT;   // the lines shown under it, each ended by a line feed
};

// The examples of a Markdown text: indented blocks whose first line begins
// with "$ ". In such a block each "$ " line is a command and the lines up
// to the next one are what it prints (standard output and error together).
std::vector<EXAMPLE> EXAMPLES(const std::string& TEXT) {
  std::vector<std::string> L;
  std::istringstream IN(TEXT);
  for (std::string S; std::getline(IN, S);) L.push_back(S);
  std::vector<EXAMPLE> OUT;
  for (size_t I = 0; I < L.size();) {
    if (!L[I].starts_with("    $ ") || (I > 0 && L[I - 1].starts_with("    "))) {
      I++;
      continue;
    }
    // the block: indented lines, and empty lines followed by indented ones
    size_t END = I;
    for (size_t J = I; J < L.size(); J++) {
      if (L[J].starts_with("    ")) END = J + 1;
      else if (!L[J].empty()) break;
    }
    for (; I < END; I++) {
      std::string S = L[I].size() >= 4 ? L[I].substr(4) : "";
      if (S.starts_with("$ "))
        OUT.push_back({int(I) + 1, S.substr(2), ""});
      else
        OUT.back().OUTPUT += S + "\n";
    }
  }
  return OUT;
}

std::string READTEXT(const std::string& NAME) {
  std::ifstream IN(NAME, std::ios::binary);
  std::ostringstream S;
  S << IN.rdbuf();
  return S.str();
}

class Installed : public KTESTCLI::SHELLFOLDER {
 protected:
  void SetUp() override {
    SHELLFOLDER::SetUp();
    PREFIX = DIR + "/prefix";
    // one install at a time: each writes its manifest into the build folder
    KTESTCLI::TOOLRUN R = SH(std::string("flock '") + KESTRIN_BINARY_DIR + "/install.lock' '" + KESTRIN_CMAKE +
                             "' --install '" + KESTRIN_BINARY_DIR + "' --prefix '" + PREFIX + "'");
    ASSERT_EQ(R.STATUS, 0) << R.OUT << R.ERR;
  }
  std::string PREFIX;
};

TEST(ReadmeExamples, AreFoundWithTheirOutput) {
  const auto GOT = EXAMPLES(
      "Text\n\n    kestrin FILE\n\nText\n\n    $ a 1\n    one\n\n    two\n    $ b\n\nText\n\n    $ c\n");
  ASSERT_EQ(GOT.size(), 3u);
  EXPECT_EQ(GOT[0].COMMAND, "a 1");
  EXPECT_EQ(GOT[0].OUTPUT, "one\n\ntwo\n");
  EXPECT_EQ(GOT[1].OUTPUT, "");
  EXPECT_EQ(GOT[2].LINE, 15);
}

TEST_F(Installed, EveryToolWithItsManualPage) {
  std::vector<std::string> TOOLS;
  for (const auto& E : FS::directory_iterator(PREFIX + "/bin")) TOOLS.push_back(E.path().filename());
  std::sort(TOOLS.begin(), TOOLS.end());
  for (const char* T : {"kestrin", "kestrin-dbg", "kestrin-dump", "kestrin-errors", "kestrin-lsp", "kestrin-run"})
    EXPECT_TRUE(std::binary_search(TOOLS.begin(), TOOLS.end(), std::string(T))) << T;
  const bool MAN = SH("command -v man").STATUS == 0;
  for (const std::string& T : TOOLS) {
    const std::string PAGE = PREFIX + "/share/man/man1/" + T + ".1";
    ASSERT_TRUE(FS::exists(PAGE)) << T << " has no manual page";
    if (!MAN) continue;  // the page is still checked to exist
    KTESTCLI::TOOLRUN R = SH("MANWIDTH=80 man --warnings -l '" + PAGE + "'");
    EXPECT_EQ(R.STATUS, 0) << T;
    EXPECT_EQ(R.ERR, "") << T;
    EXPECT_NE(R.OUT.find("NAME"), std::string::npos) << T;
  }
  // every option --help names is described in the page
  for (const std::string& T : TOOLS) {
    std::string PAGE = READTEXT(PREFIX + "/share/man/man1/" + T + ".1"), PLAIN;
    for (size_t I = 0; I < PAGE.size(); I++)
      if (!(PAGE[I] == '\\' && I + 1 < PAGE.size() && PAGE[I + 1] == '-')) PLAIN += PAGE[I];
    const std::string HELP = SH("'" + PREFIX + "/bin/" + T + "' --help").OUT;
    const std::regex OPTION("--[a-z][a-z-]*");
    for (auto M = std::sregex_iterator(HELP.begin(), HELP.end(), OPTION); M != std::sregex_iterator(); ++M)
      EXPECT_NE(PLAIN.find(M->str()), std::string::npos) << T << ".1 does not describe " << M->str();
  }
}

TEST_F(Installed, EveryReadmeExampleWorksAsWritten) {
  const std::string SOURCE = KESTRIN_SOURCE_DIR;
  const std::string README = READTEXT(SOURCE + "/README.md");
  // a fresh clone's examples: none of the files a compilation leaves
  FS::create_directory(DIR + "/clone");
  FS::copy(SOURCE + "/examples", DIR + "/clone/examples", FS::copy_options::recursive);
  for (const auto& E : FS::recursive_directory_iterator(DIR + "/clone"))
    if (E.path().extension() == ".obp" || E.path().extension() == ".err") FS::remove(E.path());

  const std::vector<EXAMPLE> ALL = EXAMPLES(README);
  ASSERT_GE(ALL.size(), 5u);
  for (const EXAMPLE& X : ALL) {
    WRITE("example.sh", "exec 2>&1\n" + X.COMMAND + "\n");
    KTESTCLI::TOOLRUN R = SH("cd clone && PATH='" + PREFIX + "/bin':/usr/bin:/bin bash ../example.sh");
    EXPECT_EQ(R.OUT, X.OUTPUT) << "README.md:" << X.LINE << ": $ " << X.COMMAND;
  }
  // the source the README shows is the one the examples compile
  std::string SHOWN;
  std::istringstream IN(READTEXT(SOURCE + "/examples/errors/SHOW.PAS"));
  for (std::string S; std::getline(IN, S);) SHOWN += "    " + S + "\n";
  EXPECT_NE(README.find(SHOWN), std::string::npos);
}

using Package = KTESTCLI::SHELLFOLDER;

TEST_F(Package, DebianPackageHoldsTheToolsAndTheirManualPages) {
  if (SH("command -v dpkg-deb").STATUS != 0) GTEST_SKIP() << "dpkg-deb is not installed";
  KTESTCLI::TOOLRUN R = SH(std::string("flock '") + KESTRIN_BINARY_DIR + "/install.lock' '" + KESTRIN_CPACK +
                           "' -G DEB -B '" + DIR + "/package' --config '" + KESTRIN_BINARY_DIR +
                           "/CPackConfig.cmake'");
  ASSERT_EQ(R.STATUS, 0) << R.OUT << R.ERR;
  const std::string DEB = DIR + "/package/kestrin_" KESTRIN_VERSION "_" + SH("dpkg --print-architecture").OUT;
  const std::string NAME = DEB.substr(0, DEB.size() - 1) + ".deb";  // the line feed dropped
  ASSERT_TRUE(FS::exists(NAME)) << NAME;
  KTESTCLI::TOOLRUN LIST = SH("dpkg-deb --contents '" + NAME + "' | awk '{print $6}' | sort");
  EXPECT_EQ(LIST.OUT,
            "./usr/\n./usr/bin/\n./usr/bin/kestrin\n./usr/bin/kestrin-dbg\n./usr/bin/kestrin-dump\n"
            "./usr/bin/kestrin-errors\n./usr/bin/kestrin-lsp\n./usr/bin/kestrin-run\n./usr/share/\n./usr/share/man/\n"
            "./usr/share/man/man1/\n./usr/share/man/man1/kestrin-dbg.1\n./usr/share/man/man1/kestrin-dump.1\n./usr/share/man/man1/kestrin-errors.1\n"
            "./usr/share/man/man1/kestrin-lsp.1\n./usr/share/man/man1/kestrin-run.1\n./usr/share/man/man1/kestrin.1\n");
  EXPECT_EQ(SH("dpkg-deb --field '" + NAME + "' Package Version").OUT,
            "Package: kestrin\nVersion: " KESTRIN_VERSION "\n");
}

}  // namespace
