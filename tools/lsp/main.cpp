// kestrin-lsp: the language server over standard input and output.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "FRAMING.h"
#include "SERVER.h"

namespace {

using namespace KESTRIN::LSP;
using CLOCK = std::chrono::steady_clock;

// Diagnostics wait while further messages are coming, but no longer than this.
constexpr auto MAXDELAY = std::chrono::milliseconds(300);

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
  for (const std::string& M : S.OUT)
    if (OK) OK = WRITEALL(1, FRAMED(M));
  S.OUT.clear();
  return OK;
}

bool INPUTWAITING() {
  pollfd P = {0, POLLIN, 0};
  return poll(&P, 1, 0) > 0;
}

int USAGE(bool HELP) {
  if (HELP)
    std::printf("usage: kestrin-lsp\n"
                "A language server for Kestrin sources: speaks the Language Server Protocol\n"
                "on standard input and output, as an editor starts it.\n");
  else
    std::printf("kestrin-lsp 1.0\n");
  return 0;
}

}  // namespace

int main(int ARGC, char** ARGV) {
  if (ARGC == 2 && std::strcmp(ARGV[1], "--help") == 0) return USAGE(true);
  if (ARGC == 2 && std::strcmp(ARGV[1], "--version") == 0) return USAGE(false);
  if (ARGC > 1 && std::strcmp(ARGV[1], "--stdio") != 0) {
    std::fprintf(stderr, "usage: kestrin-lsp [--stdio]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  READER R;
  SERVER S;
  static char BUF[1 << 16];
  CLOCK::time_point DUESINCE{};
  while (true) {
    std::string BODY, WHY;
    FRAME F;
    while (!S.EXITED && (F = TAKE(R, BODY, WHY)) != FRAME::NONE) {
      if (F == FRAME::BAD)
        S.LOG.push_back("message thrown away: " + WHY);
      else
        HANDLE(S, BODY);
      if (!FLUSH(S)) return 1;
    }
    if (S.EXITED) return S.EXITCODE;
    if (S.DUE.empty()) DUESINCE = CLOCK::now();
    if (!S.DUE.empty() && (!INPUTWAITING() || CLOCK::now() - DUESINCE > MAXDELAY)) {
      PUBLISHDUE(S);
      if (!FLUSH(S)) return 1;
    }
    ssize_t N = read(0, BUF, sizeof BUF);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return 1;  // the client went away without exit
    FEED(R, std::string_view(BUF, N));
  }
}
