// Identifier tables: one table per open scope in a display of 16 scopes,
// searches with class filters, stand-by entries for undeclared names, and
// the standard environment of scope 0.
#pragma once

#include "core/CORE.h"

namespace KESTRIN {

void ENTERID(CTP FCP);
void SEARCHSECTION(CTP FCP, CTP& FCP1);
void SEARCHID(SETOFIDS FIDCLS, CTP& FCP);
void GETBOUNDS(STP FSP, long& FMIN, long& FMAX);

void ENTERSTDTYPES();
void STDNAMES();
void ENTERSTNAMES();
void ENTERUNDECL();

// Starts a run's tables afresh and releases those of the previous run.
void INITSYMBOLS();

}  // namespace KESTRIN
