// The lexical analyser: INSYMBOL leaves the next symbol in SY, OP, ID, KK,
// VAL and LGTH; between two symbols CH is the first character behind the
// symbol just read.
#pragma once

#include "core/CORE.h"

namespace KESTRIN {

extern ALPHA RW[32];        // reserved words, grouped by length
extern int FRW[9];          // RW[FRW[n-1]] .. RW[FRW[n]-1] have length n
extern SYMBOLN RSY[32];
extern OPERATORN ROP[32];
extern SYMBOLN SSY[128];    // symbol of each special character
extern OPERATORN SOP[128];

void FILLLEXTABLES();
void INSYMBOL();
int32_t STRINGSIZE(CSP LVP);

}  // namespace KESTRIN
