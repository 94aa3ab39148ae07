// kestrin-errors: the errors of a compilation in the form editors, build
// tools and people read: FILE:LINE:COL: error: TEXT [N], the source line
// and a caret under the symbol, and a closing count.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "DIAGNOSTICS.h"
#include "LISTING.h"
#include "cli/COMMANDLINE.h"

namespace {

namespace K = KESTRIN::ERRORS;
namespace CLI = KESTRIN::CLI;
namespace FS = std::filesystem;

// Handed to every CLI call below that parses the command line or reports a message. The exit
// statuses in its text are what main returns: 0 or 1 by the listing's summary, 1 also when a
// listing is unreadable or belongs to another source.
const CLI::TOOL TOOL = {
    "kestrin-errors",
    "Usage: kestrin-errors [-q] [--color=WHEN] FILE\n"
    "\n"
    "Prints the errors of the compilation of a source as\n"
    "FILE:LINE:COL: error: TEXT [N], each followed by the source line and a\n"
    "caret under the symbol the error follows, and then their count. LINE and\n"
    "COL are counted in the source file. FILE may be the source, its listing\n"
    "BASE.err or the base name BASE; the other is found from it.\n"
    "\n"
    "  -q, --quiet     the error lines only\n"
    "      --color=WHEN  colour: auto (on a terminal, unless NO_COLOR is set),\n"
    "                  always or never\n"
    "  -h, --help      show this text\n"
    "      --version   show the version\n"
    "\n"
    "Exit status: 0 when the listing reports no errors, 1 when it does or\n"
    "when the listing cannot be read, 2 for a wrong command line.\n"};

// Escape sequences for the output. The default is five empty strings, so the printing code streams
// them without asking whether colour is on.
struct COLOURS {
  const char *BOLD = "", *RED = "", *GREEN = "", *CYAN = "", *RESET = "";
};

// Expects one of the three words main has already checked. "never" matches neither test and leaves
// ON false.
COLOURS PICKCOLOURS(const std::string& WHEN) {
  bool ON = WHEN == "always";
  if (WHEN == "auto") {
    const char* NO = std::getenv("NO_COLOR");
    const char* TERM = std::getenv("TERM");
    // Standard output decides, since the coloured text goes there. An empty NO_COLOR counts as
    // unset, and so does a missing TERM; "always" consults none of the three.
    ON = isatty(STDOUT_FILENO) && !(NO && *NO) && !(TERM && std::string(TERM) == "dumb");
  }
  if (!ON) return {};
  // The order must follow the fields of COLOURS: bold, red, green, cyan, reset.
  return {"\033[1m", "\033[1;31m", "\033[1;32m", "\033[1;36m", "\033[0m"};
}

// The files of one compilation: what the user named decides which one is
// known; the other is found beside it.
struct FILES {
  std::string LISTING;  // BASE.err
  std::string SOURCE;   // empty until known
};

bool ISFILE(const std::string& NAME) {
  std::error_code E;
  // The overload with an error code makes a missing or unreachable path answer false instead of
  // throwing.
  return FS::is_regular_file(NAME, E);
}

// The source of a listing: the name its summary gives, as it stands or
// beside the listing.
std::string SOURCEOFLISTING(const std::string& LISTING, const std::string& NAMED) {
  if (NAMED.empty()) return "";
  // The name as it stands wins only if it leads to this very listing. For dir.v2/A.err naming
  // A.B.PAS, the base name gives A.err, which differs, so an unrelated A.B.PAS in the current
  // folder is not picked before dir.v2/A.B.PAS.
  if (ISFILE(NAMED) && K::BASENAME(NAMED) + ".err" == LISTING) return NAMED;
  FS::path BESIDE = FS::path(LISTING).parent_path() / FS::path(NAMED).filename();
  if (ISFILE(BESIDE.string())) return BESIDE.string();
  return ISFILE(NAMED) ? NAMED : "";
}

// Whether the listing was made from SOURCE: its summary names that file
// (as given then, or its last component), or a file that is SOURCE.
bool LISTINGOF(const std::string& SOURCE, const std::string& LISTING, const std::string& NAMED) {
  // The compile may have run in another folder, so equal last components are enough.
  if (NAMED == SOURCE || FS::path(NAMED).filename() == FS::path(SOURCE).filename()) return true;
  std::error_code E;
  // Other spellings and links are settled by the file system. A relative name is tried from the
  // current folder and beside the listing; a path that does not exist yields false through E.
  for (const FS::path& P : {FS::path(NAMED), FS::path(LISTING).parent_path() / FS::path(NAMED).filename()})
    if (FS::equivalent(P, SOURCE, E)) return true;
  return false;
}

void SHOWLINE(const std::string& LINE, const K::DIAGNOSTIC& D, const COLOURS& C) {
  std::cout << LINE << "\n";
  std::string UNDER;
  // Tabs are copied, so the caret lines up at any tab width. Column 15 of a line that starts with
  // a tab gives one tab and 13 blanks; past the end of the line blanks are used.
  for (long I = 1; I < D.COL; I++) UNDER += I <= long(LINE.size()) && LINE[I - 1] == '\t' ? '\t' : ' ';
  // ENDCOL lies one behind the symbol: columns 17 to 20 give "^~~". An empty range still gets its
  // caret, as the count of tildes is held at 0.
  std::cout << UNDER << C.GREEN << "^" << std::string(std::max(0L, D.ENDCOL - D.COL - 1), '~') << C.RESET
            << "\n";
}

}  // namespace

int main(int ARGC, char** ARGV) {
  CLI::COMMAND CMD = CLI::PARSE(TOOL, ARGC, ARGV, {{"quiet", 'q', false}, {"color", 0, true}}, 1, 1);
  // A status of 0 or more means the run is already settled; going on needs a negative one.
  if (CMD.EXIT >= 0) return CMD.EXIT;
  const std::string WHEN = CMD.HAS("color") ? CMD.VALUE("color") : "auto";
  if (WHEN != "auto" && WHEN != "always" && WHEN != "never")
    return CLI::USAGEERROR(TOOL, "--color must be auto, always or never, not '" + WHEN + "'");
  const bool QUIET = CMD.HAS("quiet");
  const COLOURS C = PICKCOLOURS(WHEN);

  const std::string ARG = CMD.OPERANDS[0];
  FILES F;
  bool GIVENSOURCE = false;
  // The order of the tests matters. An existing .err file is a listing; a name that is no file but
  // has a .err beside it is a base name; the rest is a source. So a source without an extension is
  // still read as a source when its listing exists, and a missing source is reported through its
  // missing listing.
  if (ARG.size() > 4 && ARG.ends_with(".err") && ISFILE(ARG)) {
    F.LISTING = ARG;
  } else if (!ISFILE(ARG) && ISFILE(ARG + ".err")) {
    F.LISTING = ARG + ".err";
  } else {
    F.LISTING = K::BASENAME(ARG) + ".err";
    F.SOURCE = ARG;
    GIVENSOURCE = true;
  }
  std::string LISTTEXT, REASON;
  if (!CLI::READFILE(F.LISTING, LISTTEXT, REASON)) {
    CLI::REPORT(TOOL, F.LISTING, REASON);
    return CLI::EXITFAILED;
  }
  // First pass without the source: it checks the layout and yields the source name, which is
  // needed to find the source at all.
  K::DIAGNOSTICS DS = K::DIAGNOSE(LISTTEXT, std::nullopt);
  if (!DS.PROBLEM.empty()) {
    CLI::REPORT(TOOL, F.LISTING, "not a listing: " + DS.PROBLEM);
    return CLI::EXITFAILED;
  }
  if (!GIVENSOURCE) F.SOURCE = SOURCEOFLISTING(F.LISTING, DS.SOURCENAME);
  // Sources can share a listing: A.PAS and A.B.PAS both lead to A.err. A source found from the
  // listing needs no such check.
  if (GIVENSOURCE && !LISTINGOF(F.SOURCE, F.LISTING, DS.SOURCENAME)) {
    CLI::REPORT(TOOL, F.LISTING, "the listing of " + DS.SOURCENAME + ", not of " + F.SOURCE +
                                     "; compile " + F.SOURCE + " again");
    return CLI::EXITFAILED;
  }

  // Stays without a value when the source cannot be read, which is different from an empty source.
  // The run goes on with the listed positions.
  std::optional<std::string> SOURCE;
  std::string SOURCETEXT;
  if (F.SOURCE.empty()) {
    CLI::REPORT(TOOL, DS.SOURCENAME, "source not found; lines and columns as listed");
    // The error lines need a file name even when the file is gone.
    F.SOURCE = DS.SOURCENAME;
  } else if (!CLI::READFILE(F.SOURCE, SOURCETEXT, REASON)) {
    CLI::REPORT(TOOL, F.SOURCE, REASON + "; lines and columns as listed");
  } else {
    SOURCE = SOURCETEXT;
  }
  // Second pass, now with the source text if there is one; its result replaces the first.
  DS = K::DIAGNOSE(LISTTEXT, SOURCE);
  if (DS.STALE)
    CLI::REPORT(TOOL, F.SOURCE, "differs from the lines in " + F.LISTING + "; compile it again for exact positions");

  const std::vector<std::string> LINES = SOURCE ? K::SOURCELINES(*SOURCE) : std::vector<std::string>{};
  for (size_t I = 0; I < DS.LIST.size(); I++) {
    const K::DIAGNOSTIC& D = DS.LIST[I];
    std::string WHERE = F.SOURCE + ":" + std::to_string(D.LINE) + ":" + std::to_string(D.COL) + ": ";
    if (QUIET) {
      std::cout << K::FORMATDIAGNOSTIC(F.SOURCE, D) << "\n";
      continue;
    }
    // Cuts the same prefix off again so that its parts can be coloured separately; 7 is the length
    // of "error: ". WHERE must therefore match the start of what FORMATDIAGNOSTIC builds.
    std::string LINE = K::FORMATDIAGNOSTIC(F.SOURCE, D).substr(WHERE.size() + 7);  // behind "error: "
    std::cout << C.BOLD << WHERE << C.RED << "error: " << C.RESET << C.BOLD << LINE << C.RESET << "\n";
    // LINES is empty without a source, and a changed source may be shorter than the listing says;
    // then the error line stands alone.
    if (D.LINE >= 1 && D.LINE <= long(LINES.size())) SHOWLINE(LINES[D.LINE - 1], D, C);
    if (long(I) == DS.LOWERCASE)
      std::cout << C.BOLD << WHERE << C.CYAN << "note: " << C.RESET << K::LOWERCASENOTE << "\n";
  }
  if (!QUIET && !DS.LIST.empty())
    std::cout << DS.LIST.size() << (DS.LIST.size() == 1 ? " error" : " errors") << "\n";
  // The summary line decides the status, not the number of diagnostics printed.
  return DS.ERRORS ? CLI::EXITFAILED : CLI::EXITOK;
}
