/*
 * Parses a tool's command line with getopt_long and reads its input files whole. PARSE reports
 * help, version and usage errors itself and then sets EXIT, so a caller must look at EXIT before
 * using the options or operands. Options are stored under their long names, which is how HAS and
 * VALUE find them.
 */
#include "COMMANDLINE.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace KESTRIN::CLI {

const char* const VERSION = KESTRIN_VERSION;

bool COMMAND::HAS(const std::string& NAME) const {
  for (const auto& [N, V] : OPTIONS)
    if (N == NAME) return true;
  return false;
}

// An absent option and one without a value both give ""; HAS tells them apart.
std::string COMMAND::VALUE(const std::string& NAME) const {
  std::string LAST;
  for (const auto& [N, V] : OPTIONS)
    if (N == NAME) LAST = V;
  return LAST;
}

int USAGEERROR(const TOOL& T, const std::string& TEXT) {
  const std::string USAGE = T.USAGE;
  // Prints the first line of USAGE. Without a line feed, find gives npos, adding 1 wraps to 0, and
  // nothing is printed.
  std::cerr << T.NAME << ": " << TEXT << "\n"
            << USAGE.substr(0, USAGE.find('\n') + 1) << "Try '" << T.NAME << " --help' for more information.\n";
  return EXITUSAGE;
}

void REPORT(const TOOL& T, const std::string& FILE, const std::string& REASON) {
  std::cerr << T.NAME << ": " << FILE << ": " << REASON << "\n";
}

COMMAND PARSE(const TOOL& T, int ARGC, char** ARGV, const std::vector<OPTION>& OPTIONS,
              size_t MINOPERANDS, size_t MAXOPERANDS) {
  COMMAND C;
  std::vector<option> LONGS;
  std::string SHORTS = ":h";  // ':' first: a missing value is told from an unknown option
  const int HELP = 256, VERSIONID = 257, FIRST = 258;
  LONGS.push_back({"help", no_argument, nullptr, HELP});
  LONGS.push_back({"version", no_argument, nullptr, VERSIONID});
  for (size_t I = 0; I < OPTIONS.size(); I++) {
    LONGS.push_back({OPTIONS[I].LONG, OPTIONS[I].ARGUMENT ? required_argument : no_argument, nullptr,
                     int(FIRST + I)});
    if (OPTIONS[I].SHORT) {
      SHORTS += OPTIONS[I].SHORT;
      if (OPTIONS[I].ARGUMENT) SHORTS += ':';
    }
  }
  LONGS.push_back({nullptr, 0, nullptr, 0});
  opterr = 0;
  optind = 0;  // a fresh scan, also when called again (tests)
  for (;;) {
    int INDEX = -1;
    int O = getopt_long(ARGC, ARGV, SHORTS.c_str(), LONGS.data(), &INDEX);
    if (O == -1) break;
    if (O == 'h' || O == HELP) {
      std::cout << T.USAGE;
      C.EXIT = EXITOK;
      return C;
    }
    if (O == VERSIONID) {
      std::cout << T.NAME << " " << VERSION << "\n";
      C.EXIT = EXITOK;
      return C;
    }
    const std::string BAD = optind - 1 < ARGC && optind >= 1 ? ARGV[optind - 1] : "";
    if (O == '?') {
      // For a value given to an option that takes none, optopt holds that option's code, and
      // "--trace=1" is cut to "--trace". For an unknown long option optopt is 0.
      if (optopt >= FIRST || optopt == HELP || optopt == VERSIONID)
        C.EXIT = USAGEERROR(T, "option " + BAD.substr(0, BAD.find('=')) + " takes no value");
      else if (optopt > 0 && optopt < 256)
        C.EXIT = USAGEERROR(T, std::string("unknown option -") + char(optopt));
      else
        C.EXIT = USAGEERROR(T, "unknown option " + BAD);
      return C;
    }
    if (O == ':') {
      C.EXIT = USAGEERROR(T, "option " + BAD + " needs a value");
      return C;
    }
    // A long option returns its code, a short one its character; both lead to the same entry.
    size_t I = 0;
    if (O >= FIRST) {
      I = size_t(O - FIRST);
    } else {
      while (I < OPTIONS.size() && OPTIONS[I].SHORT != O) I++;
    }
    C.OPTIONS.push_back({OPTIONS[I].LONG, optarg ? optarg : ""});
  }
  // getopt_long has moved the operands behind the options, so "OK.obp --max-steps 100" works too.
  for (int I = optind; I < ARGC; I++) C.OPERANDS.push_back(ARGV[I]);
  if (C.OPERANDS.size() < MINOPERANDS)
    C.EXIT = USAGEERROR(T, MINOPERANDS == 1 && MAXOPERANDS == 1 ? "one file expected" : "a file expected");
  else if (C.OPERANDS.size() > MAXOPERANDS)
    C.EXIT = USAGEERROR(T, "too many files: " + C.OPERANDS[MAXOPERANDS]);
  return C;
}

bool READFILE(const std::string& NAME, std::string& TEXT, std::string& REASON) {
  TEXT.clear();
  FILE* F = std::fopen(NAME.c_str(), "rb");
  if (!F) {
    REASON = std::strerror(errno);
    return false;
  }
  char BUFFER[65536];
  size_t N;
  bool TOOLARGE = false;
  while (!TOOLARGE && (N = std::fread(BUFFER, 1, sizeof BUFFER, F)) > 0) {
    // Checked before appending, so TEXT never exceeds the limit; a file of exactly MAXFILESIZE
    // bytes is accepted.
    TOOLARGE = TEXT.size() + N > MAXFILESIZE;
    if (!TOOLARGE) TEXT.append(BUFFER, N);
  }
  // fread returns 0 at the end and on an error alike; ferror tells which it was.
  bool OK = !TOOLARGE && !std::ferror(F);
  if (TOOLARGE) {
    REASON = "larger than 256 MiB";
    TEXT.clear();
    TEXT.shrink_to_fit();
  } else if (!OK) {
    // Taken before fclose, which may change errno.
    REASON = std::strerror(errno);
  }
  std::fclose(F);
  return OK;
}

}  // namespace KESTRIN::CLI
