// The lexical analyser: INSYMBOL leaves the next symbol in SY, OP, ID, KK,
// VAL and LGTH; between two symbols CH is the first character behind the
// symbol just read.
#pragma once

#include "core/CORE.h"

namespace KESTRIN {

void FILLLEXTABLES();
void INSYMBOL();
int32_t STRINGSIZE(CSP LVP);

// The letters and digits that the eight characters at P begin with, as
// the key of their blank-padded ALPHA (its bytes read as one word), and
// their number. ALNUMWORD takes one 8-byte step and exists where a word
// keeps the first character in its lowest byte; ALNUMWORDBYTES, the path
// elsewhere, goes one by one. The tests hold the two together.
struct WORDSTART {
  uint64_t CHARS;
  int KK;
};
WORDSTART ALNUMWORD(const char* P);
WORDSTART ALNUMWORDBYTES(const char* P);

}  // namespace KESTRIN
