// Compiling a document in memory and reading back what the compiler found.
#include "ANALYSIS.h"

namespace KESTRIN::LSP {

ANALYSIS ANALYSE(const std::string&, std::string_view) { return {}; }

}  // namespace KESTRIN::LSP
