// The dump of a program beside its source: each source line, as
// NAME:LINE: text, in front of the instructions compiled from it.
#pragma once

#include <string>

#include "sourcelevel/SOURCELEVEL.h"

namespace KESTRIN::DUMP {

// DUMP is the program's dump (one instruction a line, its address first);
// the source lines of P are put in front of the instructions they begin.
// Lines passed over since the last one shown (declarations, headings) are
// shown with the next; a line shown again (a loop's condition) alone.
std::string INTERLEAVE(const std::string& DUMP, const SOURCELEVEL::SOURCEPROGRAM& P);

}  // namespace KESTRIN::DUMP
