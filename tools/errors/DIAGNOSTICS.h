// Diagnostics: the errors of a listing as records placed in the source
// file, each at the first character of the symbol the error follows, with
// words that name that symbol; and their one-line form
// FILE:LINE:COL: error: TEXT [N], the form editors and build tools read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KESTRIN::ERRORS {

struct DIAGNOSTIC {
  long LINE = 0;     // line of the source file, from 1
  long COL = 0;      // column of the symbol's first character, from 1
  long ENDCOL = 0;   // column just behind the symbol (COL when none was found)
  int NUMBER = 0;    // the error number; 0 for the unfinished compilation
  std::string TEXT;  // the words, without the number
  bool EXACT = true; // false where the listing's caret could only bound the position
};

struct DIAGNOSTICS {
  std::string PROBLEM;     // empty when the listing could be read
  std::vector<DIAGNOSTIC> LIST;
  bool ERRORS = false;     // the summary reads "Compiler errors in ..."
  bool STALE = false;      // a listed line differs from the source
  long LOWERCASE = -1;     // index in LIST of the first 399 at a lower-case letter
  std::string SOURCENAME;  // the source named by the listing's summary line
};

// The errors of LISTING, placed in SOURCE. Without a source the lines and
// columns are those of the listing; a listed line the source lacks keeps
// its listed number and the words come from the listed copy.
DIAGNOSTICS DIAGNOSE(std::string_view LISTING, const std::optional<std::string>& SOURCE);

// "FILE:LINE:COL: error: TEXT [N]" ("[N]" left out for number 0).
std::string FORMATDIAGNOSTIC(const std::string& FILE, const DIAGNOSTIC& D);

// The lines of the source file as they are in the file (line ends as the
// compiler takes them), for showing a diagnostic's line.
std::vector<std::string> SOURCELINES(const std::string& SOURCE);

// The note that goes with the first 399 at a lower-case letter.
extern const char* const LOWERCASENOTE;

// A regular expression of the kind editors' problem matchers use for GCC
// (groups: file, line, column, severity, message); it matches every line
// FORMATDIAGNOSTIC makes and the note line.
extern const char* const MATCHERREGEX;

}  // namespace KESTRIN::ERRORS
