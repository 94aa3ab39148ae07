// Expressions and variable access: designators with their selectors,
// the four levels of expressions, and set constructors. Each leaves the
// description of what it compiled in GATTR.
#pragma once

#include "core/CORE.h"

namespace KESTRIN {

void SELECTOR(SETOFSYS FSYS, CTP FCP);
void VARIABLE(SETOFSYS FSYS);
void EXPRESSION(SETOFSYS FSYS);
void SIMPLEEXPRESSION(SETOFSYS FSYS);
void TERM(SETOFSYS FSYS);
void FACTOR(SETOFSYS FSYS);
void OPCOMP(STP LSP, int OPI, int OPB, int OPS);
void SETEXPRESSION(SETOFSYS FSYS);

// LOAD for the scalars, subranges, pointers and sets; LOADADDRESS for
// arrays and records, which are handled through their addresses.
void LOADOPERAND();

}  // namespace KESTRIN
