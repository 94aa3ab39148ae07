// kestrin-lsp as an editor runs it: framed messages on a pipe, answers on
// standard output, the exit status after exit, and what it does when the
// client goes away or sends garbage.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "FRAMING.h"
#include "SESSION.h"

using namespace LSPTEST;

namespace {

struct RUN {
  // The exit code, or 128 plus the signal number (137 after SIGKILL); -1 when no pipe could be
  // made.
  int STATUS = -1;
  std::vector<json> MESSAGES;
  std::string ERR;
};

// Runs kestrin-lsp with the PIECES on its standard input, a pause of a
// fifth of a second after each but the last, then closes it and reads the
// answers; kills it after ten seconds.
RUN SERVE(const std::vector<std::string>& PIECES, const char* ARG = nullptr, bool FRAMEDOUT = true) {
  int IN[2], OUT[2], ERR[2];
  if (pipe(IN) || pipe(OUT) || pipe(ERR)) return {};
  pid_t PID = fork();
  if (PID == 0) {
    dup2(IN[0], 0);
    dup2(OUT[1], 1);
    dup2(ERR[1], 2);
    // The child must not keep IN[1]: holding the write end of its own input, it would never see
    // the end of that input.
    for (int F : {IN[0], IN[1], OUT[0], OUT[1], ERR[0], ERR[1]}) close(F);
    // A null ARG ends the argument list early, so the server then starts without arguments.
    execl(KESTRIN_LSP_EXE, KESTRIN_LSP_EXE, ARG, (char*)nullptr);
    // Reached only when execl fails; _exit leaves the buffers and exit handlers copied from the
    // test process alone.
    _exit(127);
  }
  // Were OUT[1] or ERR[1] left open here, reading would never meet the end of file after the child
  // exits.
  close(IN[0]);
  close(OUT[1]);
  close(ERR[1]);
  // Writing to a server that has already exited then fails with an error, handled below, instead
  // of ending the test process.
  signal(SIGPIPE, SIG_IGN);
  std::string OUTTEXT, ERRTEXT;
  std::size_t PIECE = 0, SENT = 0;
  int TOCHILD = IN[1];
  auto PAUSEDUNTIL = std::chrono::steady_clock::now();
  auto DEADLINE = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int OPEN = 2;
  // No input means end of file at once; it also keeps PIECES[PIECE] below from being reached with
  // an empty list.
  if (PIECES.empty()) close(TOCHILD), TOCHILD = -1;
  while (OPEN > 0 && std::chrono::steady_clock::now() < DEADLINE) {
    // poll skips negative descriptors, so a stream that was closed and set to -1 reports nothing
    // more.
    pollfd P[3] = {{OUT[0], POLLIN, 0}, {ERR[0], POLLIN, 0}, {TOCHILD, POLLOUT, 0}};
    // The wait of at most 100 ms lets the loop look at the deadline even when the server is
    // silent.
    if (poll(P, TOCHILD >= 0 ? 3 : 2, 100) <= 0) continue;
    for (int I = 0; I < 2; I++) {
      // A hang-up counts as well as data: read then returns 0 and the stream is closed.
      if (!P[I].revents) continue;
      char B[65536];
      ssize_t N = read(P[I].fd, B, sizeof B);
      if (N <= 0) {
        P[I].fd = -1;
        OPEN--;
        close(I == 0 ? OUT[0] : ERR[0]);
        (I == 0 ? OUT[0] : ERR[0]) = -1;
      } else {
        (I == 0 ? OUTTEXT : ERRTEXT).append(B, N);
      }
    }
    if (TOCHILD >= 0 && P[2].revents && std::chrono::steady_clock::now() >= PAUSEDUNTIL) {
      const std::string& INPUT = PIECES[PIECE];
      ssize_t N = write(TOCHILD, INPUT.data() + SENT, std::min<std::size_t>(INPUT.size() - SENT, 65536));
      if (N > 0) SENT += N;
      // PIECE moves on only when the current piece is fully written. With two pieces, the first
      // leaves PIECE at 1 and starts the pause; the second makes it 2, and the input is closed
      // below.
      if (N > 0 && SENT == INPUT.size() && ++PIECE < PIECES.size()) {
        SENT = 0;
        PAUSEDUNTIL = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
      }
      if (N <= 0 || PIECE == PIECES.size()) close(TOCHILD), TOCHILD = -1;
    }
    if (OUT[0] < 0 && ERR[0] < 0) break;
  }
  // A server still holding an output stream at the deadline would make waitpid wait on, so it is
  // killed first.
  if (OPEN > 0) kill(PID, SIGKILL);
  if (TOCHILD >= 0) close(TOCHILD);
  int W = 0;
  waitpid(PID, &W, 0);
  RUN R;
  R.STATUS = WIFEXITED(W) ? WEXITSTATUS(W) : 128 + WTERMSIG(W);
  R.ERR = ERRTEXT;
  KESTRIN::LSP::READER RD;
  // Whatever TAKE cannot split into messages stays in RD, where DRAINED finds it.
  KESTRIN::LSP::FEED(RD, OUTTEXT);
  std::string BODY, WHY;
  while (KESTRIN::LSP::TAKE(RD, BODY, WHY) == KESTRIN::LSP::FRAME::MESSAGE) R.MESSAGES.push_back(json::parse(BODY));
  if (FRAMEDOUT) {
    EXPECT_TRUE(KESTRIN::LSP::DRAINED(RD)) << "output not framed: " << OUTTEXT;
  }
  return R;
}

std::string MESSAGE(const json& M) { return KESTRIN::LSP::FRAMED(M.dump()); }

std::string REQ(int ID, const std::string& METHOD, const json& PARAMS) {
  return MESSAGE({{"jsonrpc", "2.0"}, {"id", ID}, {"method", METHOD}, {"params", PARAMS}});
}

std::string NOTE(const std::string& METHOD, const json& PARAMS) {
  return MESSAGE({{"jsonrpc", "2.0"}, {"method", METHOD}, {"params", PARAMS}});
}

// The prefix of the sessions below; it uses id 1, so later requests start at 2.
const std::string INIT = REQ(1, "initialize", {{"processId", nullptr}, {"capabilities", json::object()}}) +
                         NOTE("initialized", json::object());

TEST(Process, AnswersInOrderAndExitsAfterShutdown) {
  std::string IN = INIT;
  IN += NOTE("textDocument/didOpen", {{"textDocument", {{"uri", "file:///A.PAS"}, {"languageId", "kestrin"},
                                                        {"version", 1}, {"text", "BEGIN END."}}}});
  for (int V = 2; V < 30; V++)
    IN += NOTE("textDocument/didChange", {{"textDocument", {{"uri", "file:///A.PAS"}, {"version", V}}},
                                          {"contentChanges", {{{"text", "BEGIN END."}}}}});
  // The broken header stands directly before a valid request: the server has to complain on
  // standard error, find the next frame and still answer id 2.
  IN += "Content-Length: x\r\n\r\n" + REQ(2, "no/such", nullptr);
  // The pause between the two pieces lets the server run out of input and publish before shutdown
  // arrives.
  RUN R = SERVE({IN, REQ(3, "shutdown", nullptr) + NOTE("exit", nullptr)});
  EXPECT_EQ(R.STATUS, 0) << R.ERR;
  std::vector<std::string> ANSWERS;
  std::vector<int> PUBLISHED;
  for (const json& M : R.MESSAGES)
    if (M.contains("method"))
      PUBLISHED.push_back(M["params"]["version"].get<int>());
    else
      ANSWERS.push_back(M["id"].dump() + (M.contains("error") ? " error" : ""));
  EXPECT_EQ(ANSWERS, (std::vector<std::string>{"1", "2 error", "3"}));
  // The burst of edits is compiled when the pipe runs dry, not once per edit.
  ASSERT_FALSE(PUBLISHED.empty());
  // There are 29 versions; a few publications are allowed because the burst may reach the server
  // in several reads.
  EXPECT_LT(PUBLISHED.size(), 4u);
  EXPECT_EQ(PUBLISHED.back(), 29);
  EXPECT_NE(R.ERR.find("Content-Length"), std::string::npos) << R.ERR;
}

TEST(Process, ExitStatusWithoutShutdownOrWhenTheClientGoesAway) {
  EXPECT_EQ(SERVE({INIT + NOTE("exit", nullptr)}).STATUS, 1);
  // The header promises 100 bytes but one follows before the end of input, so only initialize is
  // answered.
  RUN GONE = SERVE({INIT + "Content-Length: 100\r\n\r\n{"});
  EXPECT_EQ(GONE.STATUS, 1);
  ASSERT_EQ(GONE.MESSAGES.size(), 1u);
  EXPECT_EQ(GONE.MESSAGES[0]["id"], 1);
  EXPECT_EQ(SERVE({}).STATUS, 1);
  RUN VERSION = SERVE({}, "--version", false);
  EXPECT_EQ(VERSION.STATUS, 0);
  RUN BAD = SERVE({}, "--port", false);
  EXPECT_EQ(BAD.STATUS, 2);
  EXPECT_EQ(SERVE({INIT + REQ(2, "shutdown", nullptr) + NOTE("exit", nullptr)}, "--stdio").STATUS, 0);
}

}  // namespace
