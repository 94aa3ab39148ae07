// The lexical analyser: INSYMBOL leaves the next symbol in SY, OP, ID, KK,
// VAL and LGTH; between two symbols CH is the first character behind the
// symbol just read.
#pragma once

#include "core/CORE.h"

namespace KESTRIN {

void FILLLEXTABLES();
void INSYMBOL();
int32_t STRINGSIZE(CSP LVP);

}  // namespace KESTRIN
