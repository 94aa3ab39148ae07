// A real client: a headless Neovim, with the file type detection, syntax
// and start-up snippet of editors/, opens a source with errors and runs
// nvim/CLIENT.lua, which reports the diagnostics and answers it received.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace FS = std::filesystem;
using json = nlohmann::json;

namespace {

// The shell's command -v exits with 0 only when it finds nvim on the PATH; its output is dropped
// so that only the status counts.
bool HAVENVIM() { return std::system("command -v nvim >/dev/null 2>&1") == 0; }

struct NVIMRUN {
  // Stays -1 when the shell did not exit normally; a run cut short by timeout gives 124.
  int STATUS = -1;
  // A discarded value, not an object, when result.json was absent or not JSON.
  json RESULT;
};

// Opens SOURCE as FOLDER/T.PAS in Neovim; QUESTIONS are [method, line,
// character] triples; FIXLINE (from 0) is then replaced by FIX.
NVIMRUN RUNNVIM(const std::string& SOURCE, const json& QUESTIONS, int FIXLINE, const std::string& FIX,
                const json& SYNTAXAT) {
  // The process id keeps test processes running side by side out of each other's folder;
  // remove_all clears what an earlier process with the same id left.
  FS::path DIR = FS::temp_directory_path() / ("kestrin-nvim-" + std::to_string(getpid()));
  FS::remove_all(DIR);
  FS::create_directories(DIR);
  // The temporary stream is closed at the end of this statement, so the text is on disk before
  // Neovim starts.
  std::ofstream(DIR / "T.PAS") << SOURCE;
  const std::string SRC = KESTRIN_SOURCE_DIR;
  // The environment reaches CLIENT.lua through the shell unchanged, so the quotes in the JSON and
  // in FIX need no escaping in CMD.
  setenv("KESTRIN_NVIM_RESULT", (DIR / "result.json").c_str(), 1);
  setenv("KESTRIN_NVIM_QUESTIONS", QUESTIONS.dump().c_str(), 1);
  setenv("KESTRIN_NVIM_FIXLINE", std::to_string(FIXLINE).c_str(), 1);
  setenv("KESTRIN_NVIM_FIX", FIX.c_str(), 1);
  setenv("KESTRIN_NVIM_SYNTAX", SYNTAXAT.dump().c_str(), 1);
  // Neovim's own files (the client's log, state) go to the folder too.
  const std::string HOME = "XDG_CACHE_HOME='" + DIR.string() + "' XDG_STATE_HOME='" + DIR.string() +
                           "' XDG_DATA_HOME='" + DIR.string() + "' XDG_CONFIG_HOME='" + DIR.string() + "'";
  // The --cmd parts run before T.PAS is loaded, in this order: the runtime path, then the server
  // command, then the start-up snippet. The -c part runs after loading, when the buffer exists.
  std::string CMD = "cd '" + DIR.string() + "' && " + HOME + " timeout 60 nvim --headless --clean -n -i NONE" +
                    " --cmd 'set rtp^=" + SRC + "/editors/vim'" +
                    " --cmd \"lua vim.g.kestrin_lsp_cmd = {'" KESTRIN_LSP_EXE "'}\"" +
                    " --cmd 'luafile " + SRC + "/editors/nvim/kestrin.lua'" +
                    " -c 'luafile " + SRC + "/tools/lsp/tests/nvim/CLIENT.lua' T.PAS </dev/null >nvim.out 2>&1";
  NVIMRUN R;
  int W = std::system(CMD.c_str());
  // std::system returns a wait status, not the exit code, so it has to be unpacked.
  R.STATUS = WIFEXITED(W) ? WEXITSTATUS(W) : -1;
  std::ifstream IN(DIR / "result.json");
  std::stringstream SS;
  SS << IN.rdbuf();
  // With false as third argument a parse error gives a discarded value instead of an exception; a
  // missing file reads as empty text and ends the same way.
  R.RESULT = json::parse(SS.str(), nullptr, false);
  if (R.RESULT.is_discarded()) {
    std::ifstream LOG(DIR / "nvim.out");
    std::stringstream L;
    L << LOG.rdbuf();
    // Not fatal, so the folder is still removed below; the log has to be read before that.
    ADD_FAILURE() << "Neovim gave no result (status " << R.STATUS << "):\n" << L.str();
  }
  FS::remove_all(DIR);
  return R;
}

TEST(Neovim, ShowsDiagnosticsAndClearsThemWhenFixed) {
  if (!HAVENVIM()) GTEST_SKIP() << "Neovim (nvim) is not installed; scripts/install-deps.sh installs it";
  NVIMRUN R = RUNNVIM("PROGRAM T;\nVAR I: INTEGR; K: CHAR;\nBEGIN I := J; K := 'A'\nEND.\n",
                      json::array({{"textDocument/hover", 1, 8},
                                   {"textDocument/hover", 2, 14},
                                   {"textDocument/definition", 2, 14}}),
                      1, "VAR I: INTEGER; J: INTEGER; K: CHAR;",
                      json::array({{1, 1}, {2, 3}, {2, 8}, {3, 1}, {3, 20}, {3, 21}, {4, 1}}));
  ASSERT_EQ(R.STATUS, 0);
  ASSERT_TRUE(R.RESULT.is_object());
  // A const reference, so looking up a key cannot add it to the result.
  const json& OUT = R.RESULT;
  EXPECT_EQ(OUT["filetype"], "kestrin");
  EXPECT_EQ(OUT["syntax"], "kestrin");
  EXPECT_EQ(OUT["errmsg"], "");
  // PROGRAM, VAR, INTEGR (a name), BEGIN, the string's quote and letter, END
  EXPECT_EQ(OUT["groups"], json::array({"kestrinDeclaration", "kestrinDeclaration", "", "kestrinStatement",
                                        "kestrinString", "kestrinString", "kestrinStatement"}));
  EXPECT_EQ(OUT["clients"], 1);
  ASSERT_EQ(OUT["waited"], true);
  ASSERT_EQ(OUT["diagnostics"].size(), 2u) << OUT;
  EXPECT_EQ(OUT["diagnostics"][0]["lnum"], 1);
  // In "VAR I: INTEGR;" the name takes characters 7 to 12; the end is exclusive, hence 13.
  EXPECT_EQ(OUT["diagnostics"][0]["col"], 7);
  EXPECT_EQ(OUT["diagnostics"][0]["end_col"], 13);
  EXPECT_EQ(OUT["diagnostics"][0]["severity"], 1);
  EXPECT_NE(OUT["diagnostics"][0]["message"].get<std::string>().find("[104]"), std::string::npos);
  EXPECT_EQ(OUT["diagnostics"][1]["lnum"], 2);
  EXPECT_EQ(OUT["diagnostics"][1]["col"], 11);
  EXPECT_EQ(OUT["diagnostics"][1]["end_col"], 12);
  ASSERT_EQ(OUT["answers"].size(), 3u);
  EXPECT_NE(OUT["answers"][0].dump().find("'INTEGR' is not declared"), std::string::npos) << OUT["answers"][0];
  EXPECT_NE(OUT["answers"][1].dump().find("VAR K: CHAR"), std::string::npos) << OUT["answers"][1];
  const json& DEF = OUT["answers"][2];
  ASSERT_TRUE(DEF.contains("uri")) << DEF;
  EXPECT_TRUE(DEF["uri"].get<std::string>().ends_with("/T.PAS")) << DEF;
  EXPECT_EQ(DEF["range"]["start"], (json{{"line", 1}, {"character", 15}}));
  EXPECT_EQ(DEF["range"]["end"], (json{{"line", 1}, {"character", 16}}));
  EXPECT_EQ(OUT["cleared"], true);
}

}  // namespace
