// Expressions and variable access: designators with their selectors,
// the four levels of expressions, and set constructors. Each leaves the
// description of what it compiled in GATTR.
#pragma once

#include "core/CORE.h"

namespace KESTRIN {

// designator = identifier { "[" index list "]" | "." field | "^" }
// DESIGNATORSTART describes the identifier FCP, SELECTORS compiles the
// selectors; most designators are a bare identifier followed by a symbol
// of FSYS, which needs no more.
void DESIGNATORSTART(CTP FCP);
void SELECTORS(SETOFSYS FSYS);
inline void SELECTOR(SETOFSYS FSYS, CTP FCP) {
  DESIGNATORSTART(FCP);
  if (!IN(SY, FSYS) || IN(SY, SELECTSYS)) SELECTORS(FSYS);
}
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
