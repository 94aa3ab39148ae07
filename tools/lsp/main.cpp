// kestrin-lsp: the language server over standard input and output.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

#include "FRAMING.h"
#include "cli/COMMANDLINE.h"
#include "SERVER.h"

namespace {

using namespace KESTRIN::LSP;
using CLOCK = std::chrono::steady_clock;

// Diagnostics wait while further messages are coming, but no longer than this.
constexpr auto MAXDELAY = std::chrono::milliseconds(300);

// A pipe may take only part of the bytes: if 6 of 10 go out, the next turn sends the other 4. A
// signal is no failure, while a write of nothing is, or the loop might never end.
bool WRITEALL(int FD, const std::string& S) {
  std::size_t DONE = 0;
  while (DONE < S.size()) {
    ssize_t N = write(FD, S.data() + DONE, S.size() - DONE);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return false;
    DONE += N;
  }
  return true;
}

// Sends what the server queued; false when the client is gone.
bool FLUSH(SERVER& S) {
  for (const std::string& L : S.LOG) std::fprintf(stderr, "kestrin-lsp: %s\n", L.c_str());
  S.LOG.clear();
  bool OK = true;
  // After the first failure the rest is skipped, yet OUT is emptied all the same.
  for (const std::string& M : S.OUT)
    if (OK) OK = WRITEALL(1, FRAMED(M));
  S.OUT.clear();
  return OK;
}

// A timeout of 0 makes poll return at once, so this never blocks.
bool INPUTWAITING() {
  pollfd P = {0, POLLIN, 0};
  return poll(&P, 1, 0) > 0;
}

const KESTRIN::CLI::TOOL TOOL = {
    "kestrin-lsp",
    "Usage: kestrin-lsp [--stdio]\n"
    "\n"
    "A language server for Kestrin sources: an editor starts it and speaks the\n"
    "Language Server Protocol on standard input and output. Every open\n"
    "document is compiled in memory as it changes; no file is written.\n"
    "\n"
    "      --stdio     accepted for editors that pass it; standard input and\n"
    "                  output are always used\n"
    "  -h, --help      show this text\n"
    "      --version   show the version\n"
    "\n"
    "Exit status: 0 after the shutdown request and the exit notification, 1\n"
    "when exit comes without shutdown or standard input ends first, 2 for a\n"
    "wrong command line.\n"};

}  // namespace

int main(int ARGC, char** ARGV) {
  KESTRIN::CLI::COMMAND CMD = KESTRIN::CLI::PARSE(TOOL, ARGC, ARGV, {{"stdio", 0, false}}, 0, 0);
  // A negative EXIT means that the server is to run.
  if (CMD.EXIT >= 0) return CMD.EXIT;
  // Otherwise writing to a client that is gone would kill the process; now write fails and FLUSH
  // returns false.
  signal(SIGPIPE, SIG_IGN);
  READER R;
  SERVER S;
  static char BUF[1 << 16];
  CLOCK::time_point DUESINCE{};
  while (true) {
    std::string BODY, WHY;
    FRAME F;
    // Takes every whole message already read before waiting for more. EXITED is tested first, so
    // nothing behind an exit is handled.
    while (!S.EXITED && (F = TAKE(R, BODY, WHY)) != FRAME::NONE) {
      if (F == FRAME::BAD)
        S.LOG.push_back("message thrown away: " + WHY);
      else
        HANDLE(S, BODY);
      if (!FLUSH(S)) return 1;
    }
    if (S.EXITED) return S.EXITCODE;
    // Restarted on each pass with nothing due, and left alone while edits pile up.
    if (S.DUE.empty()) DUESINCE = CLOCK::now();
    // Must come before the read, which may block: with no input waiting, the diagnostics would
    // otherwise be held until the client's next message.
    if (!S.DUE.empty() && (!INPUTWAITING() || CLOCK::now() - DUESINCE > MAXDELAY)) {
      PUBLISHDUE(S);
      if (!FLUSH(S)) return 1;
    }
    ssize_t N = read(0, BUF, sizeof BUF);
    if (N < 0 && errno == EINTR) continue;
    // 0 is the end of input, and an exit notification would have returned above.
    if (N <= 0) return 1;  // the client went away without exit
    FEED(R, std::string_view(BUF, N));
  }
}
