// Positions in a document. The compiler counts lines from 1 and columns in
// bytes from 1; the protocol counts both from 0, and columns in UTF-16 code
// units unless the client agreed to UTF-8 bytes. Line ends are as the
// compiler reads them: LF, CR LF or a lone CR.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace KESTRIN::LSP {

struct LINEINDEX {
  std::vector<std::size_t> START;  // offset of each line's first byte
  std::vector<std::size_t> END;    // offset behind each line's last byte, line end excluded
};

LINEINDEX INDEXLINES(std::string_view TEXT);

// The byte offset into TEXT of the protocol position (LINE, CHARACTER),
// both from 0; a position past the end of its line is taken as the line's
// end, a line past the last as the end of the last line.
std::size_t OFFSETOF(std::string_view TEXT, const LINEINDEX& L, long long LINE,
                     long long CHARACTER, bool UTF8);

// The protocol character of byte column BYTECOL (from 0) of line LINE
// (from 0); clamped like OFFSETOF.
long long CHARACTEROF(std::string_view TEXT, const LINEINDEX& L, long long LINE,
                      long long BYTECOL, bool UTF8);

}  // namespace KESTRIN::LSP
