// kestrin-dbg: a source-level debugger for Kestrin programs.
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "cli/COMMANDLINE.h"
#include "dbg/DEBUGGER.h"

#ifdef KESTRIN_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

namespace {

namespace CLI = KESTRIN::CLI;
namespace D = KESTRIN::DBG;

const CLI::TOOL TOOL = {
    "kestrin-dbg",
    "Usage: kestrin-dbg [--batch] [-x FILE] [--max-steps N] PROG.PAS\n"
    "\n"
    "Compiles PROG.PAS in memory (writing no file) and debugs it at the level\n"
    "of its source: breakpoints on lines and routines, stepping by lines,\n"
    "the frames of the calls, and the values of variables in Pascal's\n"
    "notation. The commands are named as gdb names them; \"help\" lists them.\n"
    "The program's own input is the terminal, or FILE after \"run < FILE\".\n"
    "\n"
    "  -x FILE        carry out the commands of FILE first, each shown after\n"
    "                 the prompt as if typed\n"
    "  --batch        leave after the commands of -x instead of reading more\n"
    "  --max-steps N  stop each run after N instructions\n"
    "  -h, --help     show this text\n"
    "  --version      show the version\n"
    "\n"
    "Exit status: 0 when the session ends with quit or at the end of the\n"
    "commands; 1 when the source has errors or a file cannot be read; 2 for a\n"
    "wrong command line.\n"};

// Used for typed and scripted commands alike, so a transcript of -x reads like a typed session.
const char* const PROMPT = "(kestrin-dbg) ";

// Of this type because a signal handler may only set such a flag; the session polls it through
// S.INTERRUPTED.
volatile std::sig_atomic_t INTERRUPTED = 0;
// The completion callbacks take no argument for a session, so it is passed to them here.
D::SESSION* COMPLETING = nullptr;  // the session whose names the tab key completes
void INTERRUPT(int) { INTERRUPTED = 1; }

// The commands of FILE, each echoed after the prompt; false after quit.
bool SCRIPT(D::SESSION& S, const std::string& TEXT) {
  std::istringstream IN(TEXT);
  for (std::string LINE; std::getline(IN, LINE);) {
    // Lets a command file with CR LF line ends work like any other.
    if (!LINE.empty() && LINE.back() == '\r') LINE.pop_back();
    // Blank lines are skipped in a script, whereas at the prompt they repeat the last command.
    if (LINE.find_first_not_of(" \t") == std::string::npos) continue;
    std::cout << PROMPT << LINE << "\n";
    if (!D::EXECUTE(S, LINE, std::cout)) return false;
    std::cout.flush();
  }
  return true;
}

#ifdef KESTRIN_HAVE_LIBEDIT
// The tab key: commands at the start of the line, the program's names behind.
char* NEXTCOMPLETION(const char* TEXT, int STATE) {
  // Kept between calls: the library asks for one word at a time, with STATE 0 on the first call
  // for a word, and null ends the list.
  static std::vector<std::string> WORDS;
  static size_t AT = 0;
  if (STATE == 0) {
    // The word is the first when nothing but blanks stands before it. With "  bre" the cursor is
    // at 5 and the word starts at 5 - 3 = 2, where the first nonblank is; with "break DIV" the
    // word starts at 6 but the first nonblank is at 0.
    bool FIRST = std::string(rl_line_buffer, size_t(rl_point)).find_first_not_of(" \t") ==
                 size_t(rl_point) - std::strlen(TEXT);
    WORDS = D::COMPLETIONS(*COMPLETING, TEXT, FIRST);
    AT = 0;
  }
  // The library frees each word it receives, so it gets a copy made by strdup.
  return AT < WORDS.size() ? strdup(WORDS[AT++].c_str()) : nullptr;
}

char** COMPLETE(const char* TEXT, int, int) { return rl_completion_matches(TEXT, NEXTCOMPLETION); }
#endif

// One line typed at the prompt; false at the end of the input.
bool READLINE(std::string& LINE) {
#ifdef KESTRIN_HAVE_LIBEDIT
  // Line editing is for a terminal only; piped commands take the plain path below, which writes
  // the prompt itself.
  if (isatty(STDIN_FILENO)) {
    char* L = readline(PROMPT);
    if (!L) return false;
    LINE = L;
    std::free(L);
    if (LINE.find_first_not_of(" \t") != std::string::npos) add_history(LINE.c_str());
    return true;
  }
#endif
  std::cout << PROMPT << std::flush;
  return bool(std::getline(std::cin, LINE));
}

void INTERACTIVE(D::SESSION& S) {
#ifdef KESTRIN_HAVE_LIBEDIT
  COMPLETING = &S;
  rl_attempted_completion_function = COMPLETE;
#endif
  std::string LAST;
  for (std::string LINE; READLINE(LINE);) {
    // an empty line does the last command again, as in gdb
    if (LINE.find_first_not_of(" \t") == std::string::npos) LINE = LAST;
    // Stored after the replacement above, so several empty lines in a row go on repeating the same
    // command.
    LAST = LINE;
    // Forgets a Ctrl-C pressed at the prompt, which would otherwise stop the next run.
    INTERRUPTED = 0;
    if (!D::EXECUTE(S, LINE, std::cout)) return;
    std::cout.flush();
  }
  // Reached only at the end of the input; the word finishes the line on which the prompt was left
  // waiting.
  std::cout << "quit\n";
}

bool STEPCOUNT(const std::string& TEXT, long long& N) {
  // Eighteen digits always fit a long long, so the sum below needs no overflow test.
  if (TEXT.empty() || TEXT.size() > 18) return false;
  N = 0;
  for (char C : TEXT) {
    if (C < '0' || C > '9') return false;
    N = N * 10 + (C - '0');
  }
  return true;
}

}  // namespace

int main(int ARGC, char** ARGV) {
  CLI::COMMAND CMD = CLI::PARSE(TOOL, ARGC, ARGV,
                                {{"batch", 0, false}, {"command", 'x', true}, {"max-steps", 0, true}}, 1, 1);
  // Negative means go on; otherwise the command line has already decided the exit status.
  if (CMD.EXIT >= 0) return CMD.EXIT;
  D::SESSION S;
  // Written straight into the session; without the option MAXSTEPS stays at -1, no limit.
  if (CMD.HAS("max-steps") && !STEPCOUNT(CMD.VALUE("max-steps"), S.MAXSTEPS))
    return CLI::USAGEERROR(TOOL, "--max-steps needs a number of steps");
  if (CMD.HAS("batch") && !CMD.HAS("command"))
    return CLI::USAGEERROR(TOOL, "--batch needs the commands: -x FILE");
  const std::string& NAME = CMD.OPERANDS[0];
  if (NAME.size() > 4 && (NAME.ends_with(".obp") || NAME.ends_with(".OBP")))
    return CLI::USAGEERROR(TOOL, NAME + " is an object file; kestrin-dbg debugs a program from its source");
  std::string TEXT, REASON, COMMANDS;
  if (!CLI::READFILE(NAME, TEXT, REASON)) {
    CLI::REPORT(TOOL, NAME, REASON);
    return CLI::EXITFAILED;
  }
  // Read before the program is compiled, so a missing command file ends the tool before any
  // session starts.
  if (CMD.HAS("command") && !CLI::READFILE(CMD.VALUE("command"), COMMANDS, REASON)) {
    CLI::REPORT(TOOL, CMD.VALUE("command"), REASON);
    return CLI::EXITFAILED;
  }
  if (!D::OPENSESSION(S, NAME, TEXT, std::cerr)) return CLI::EXITFAILED;
  // Commands run the program through these pointers, so they are set before SCRIPT or INTERACTIVE
  // executes the first one.
  S.TERMINAL = &std::cin;
  S.PROGRAMOUT = &std::cout;
  S.INTERRUPTED = &INTERRUPTED;
  // From here on Ctrl-C only sets the flag instead of ending the debugger.
  std::signal(SIGINT, INTERRUPT);
  // SCRIPT returns false when the file contained quit, and then no prompt follows even without
  // --batch.
  bool GOON = !CMD.HAS("command") || SCRIPT(S, COMMANDS);
  if (GOON && !CMD.HAS("batch")) INTERACTIVE(S);
  std::cout.flush();
  return CLI::EXITOK;
}
