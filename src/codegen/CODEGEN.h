// Code generation: the operand access code that turns GATTR into
// instructions, the small generators, and routine bodies.
#pragma once

#include "codegen/INSTRUCTIONS.h"
#include "core/CORE.h"
#include "objectcode/OBJECTCODE.h"

namespace KESTRIN {

// Largest value LC reaches while the statement part of the routine being
// compiled is compiled (temporaries of calls raise it).
extern ADDRRANGE LCMAX;

void LDCIGEN(int32_t VALUE);
void LDAGEN(int LEVELDIFF, int DPLMT);
void LODGEN(int LEVELDIFF, const ATTR& FATTR);
void CONDGEN(int FOP, const ATTR& FATTR);
void LDCS(INTSET S);
// call of the standard routine P: CSP and P
inline void CSPGEN(int P) { BYTEGEN2(OPC::CSP, P); }
// INCR is taken whole: the negation of a bound of -2^31 stays positive
void GENINC(int64_t INCR);
// the operand's value onto the stack; a value (EXPR) is there already
void LOADVALUE();
inline void LOAD() {
  if (GATTR.KIND != EXPR) LOADVALUE();
}
void STORE(const ATTR& FATTR);
void LOADADDRESS();
// FJP on the loaded condition, which must be BOOLEAN; returns the location
// of its operand. Unlike GENUJPENT's, the location is counted back from the
// end of the instruction, so across the wrap of the code address it is
// found in the buffer while it is still there.
int GENFJP(int FADDR);
void GENCUP(int FP1, int FP2);

// The statement part of a routine, from the symbol after BEGIN up to and
// including its END, with header, entry, parameter copies and return.
void BODY(SETOFSYS FSYS, CTP FPROCP);

}  // namespace KESTRIN
