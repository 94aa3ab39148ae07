// Identifier tables: one table per open scope in a display of 16 scopes,
// searches with class filters, stand-by entries for undeclared names, and
// the standard environment of scope 0.
#pragma once

#include "core/CORE.h"

namespace KESTRIN {

// A new identifier record, zeroed but for the three given fields. The
// tables keep their own bookkeeping of every entry beside it.
CTP NEWIDENTIFIER(const ALPHA& NAME, IDCLASS KLASS, STP IDTYPE);
void ENTERID(CTP FCP);
void SEARCHSECTION(CTP FCP, CTP& FCP1);
void SEARCHID(SETOFIDS FIDCLS, CTP& FCP);
void GETBOUNDS(STP FSP, long& FMIN, long& FMAX);

// Shows a forward-declared routine's scope at TOP again, from the first
// parameter ROOT on (nil for a routine without parameters).
void REOPENSCOPE(CTP ROOT);

// The storage of a routine's block. MARKBLOCK is taken when the routine's
// entry has been made, before its parameters; CLOSEBLOCK, when its block
// is finished and its scope is still shown at TOP, releases everything
// made since: the parameters' scope, the block's entries, types,
// constants and case lists, and the tables of every scope opened inside
// it, none of which is shown again. The routine's parameters stay, moved
// below the released storage; so does everything made before the mark.
struct BLOCKMARK {
  ARENAMARK STORAGE;
  uint32_t SEQ;  // the last entry made before the mark
};
BLOCKMARK MARKBLOCK();
void CLOSEBLOCK(const BLOCKMARK& M, CTP ROUTINE);
// True unless a test or fuzzer compares against a run that keeps every
// block's storage to the end: then CLOSEBLOCK does nothing.
extern bool REUSEBLOCKS;

void ENTERSTDTYPES();
void STDNAMES();
void ENTERSTNAMES();
void ENTERUNDECL();

// Starts a run's tables afresh and releases those of the previous run;
// FREESYMBOLS only releases them.
void INITSYMBOLS();
void FREESYMBOLS();

}  // namespace KESTRIN
