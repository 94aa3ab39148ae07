// Reading a listing file back: its error reports and their marks, and the
// way back from a listed line and position to the line and column of the
// source file.
#pragma once

#include <string>
#include <vector>

#include "driver/BASENAME.h"

namespace KESTRIN::ERRORS {

// The compiler keeps at most this many characters of a source line; a
// longer line is listed as several lines of this length and a rest.
constexpr long PIECELENGTH = 120;

// One line as the compiler numbers it: listing line n is PIECES[n - 1].
struct PIECE {
  long FILELINE = 0;  // line of the source file, from 1
  long STARTCOL = 1;  // column of the piece's first character in that line
  std::string TEXT;   // the piece's characters
};

// The source split into lines as the compiler reads it: a line feed, a
// carriage return and line feed, or a lone carriage return ends a line;
// an empty line is counted; a line of more than 120 characters is cut into
// pieces of 120 and a rest.
std::vector<PIECE> PIECES(const std::string& SOURCE);

// One number under a listed line. POS is the caret's column minus 4: the
// position in the listed line. EXACT is false when the caret stands
// directly behind the number before it, where the listing puts a caret
// whose own position is already passed; the true position then lies after
// the previous mark and at most at POS.
struct MARK {
  long POS = 0;
  int NMR = 0;
  bool EXACT = true;
};

struct REPORT {
  long LINE = 0;     // line number as listed
  std::string TEXT;  // the line as listed
  std::vector<MARK> MARKS;
};

struct LISTING {
  std::string PROBLEM;  // empty when the text has the listing's layout
  std::vector<REPORT> REPORTS;
  bool ERRORS = false;  // the summary reads "Compiler errors in ..."
  std::string SOURCENAME;  // the source name the summary line ends with
};

// Reads the text of a listing file; PROBLEM names the first line that
// does not fit the layout.
LISTING READLISTING(const std::string& TEXT);

// The base name of the output files for a source name, as the compiler
// forms it.
using KESTRIN::BASENAME;

}  // namespace KESTRIN::ERRORS
