// The command line of the companion tools: one parser (getopt_long) with
// --help and --version in every tool, one set of exit statuses, and one
// form for messages, "TOOL: FILE: reason".
#pragma once

#include <string>
#include <vector>

namespace KESTRIN::CLI {

constexpr int EXITOK = 0;      // the work was done
constexpr int EXITFAILED = 1;  // the work failed (or found what it reports, such as errors)
constexpr int EXITUSAGE = 2;   // the command line was wrong

// The version every tool reports ("kestrin-dump 1.0"), the compiler's own.
extern const char* const VERSION;

struct TOOL {
  const char* NAME;   // "kestrin-dump"
  const char* USAGE;  // the text of --help, ending in a line feed
};

// An option besides --help and --version. SHORT is 0 for a long option only.
struct OPTION {
  const char* LONG;
  char SHORT;
  bool ARGUMENT;  // takes a value: --max-steps N or --max-steps=N
};

// What the command line asked for: each option given, in order, with its
// value; the operands; and, when the tool is to stop at once (after --help,
// --version or a usage error, already reported), the exit status.
struct COMMAND {
  std::vector<std::pair<std::string, std::string>> OPTIONS;  // long name, value
  std::vector<std::string> OPERANDS;
  int EXIT = -1;
  bool HAS(const std::string& NAME) const;
  std::string VALUE(const std::string& NAME) const;  // the last one given
};

// Parses ARGV. MINOPERANDS..MAXOPERANDS operands are accepted; outside
// that, and for an unknown option or a missing value, a usage error.
COMMAND PARSE(const TOOL& T, int ARGC, char** ARGV, const std::vector<OPTION>& OPTIONS,
              size_t MINOPERANDS, size_t MAXOPERANDS);

// "TOOL: TEXT", the usage line and a pointer to --help on standard error;
// EXITUSAGE.
int USAGEERROR(const TOOL& T, const std::string& TEXT);

// "TOOL: FILE: REASON" on standard error.
void REPORT(const TOOL& T, const std::string& FILE, const std::string& REASON);

// The most READFILE takes. Sources, listings and command files are held
// whole; a name that leads to a device without end (/dev/zero) or to a
// file far beyond any program must not take memory without bound.
constexpr size_t MAXFILESIZE = size_t(256) << 20;

// Reads the whole file NAME into TEXT; on failure REASON is the system's
// reason ("No such file or directory"), or "larger than 256 MiB" for a
// file or device that holds more than MAXFILESIZE bytes.
bool READFILE(const std::string& NAME, std::string& TEXT, std::string& REASON);

}  // namespace KESTRIN::CLI
