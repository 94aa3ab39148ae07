// Calls of declared routines and the standard procedures and functions.
#pragma once

#include "core/CORE.h"

namespace KESTRIN {

void CALL(SETOFSYS FSYS, CTP FCP);
void CALLNONSTANDARD(SETOFSYS FSYS, CTP FCP);

void READP(SETOFSYS FSYS, int LKEY);
void WRITEP(SETOFSYS FSYS, int LKEY);
void NEWP(SETOFSYS FSYS);
void RELEASEP(SETOFSYS FSYS);
void ORDFUNC();
void CHRFUNC();
void ODDFUNC();
void EOFFUNC();
void EOLNFUNC();

}  // namespace KESTRIN
