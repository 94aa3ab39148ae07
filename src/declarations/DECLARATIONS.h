// Declarations: blocks and their declaration parts, constants and type
// compatibility, type denoters and storage layout, routine declarations,
// and the follower-set recovery every parsing routine uses.
#pragma once

#include "core/CORE.h"

namespace KESTRIN {

// recovery: skip to a symbol of the set, report when one is missing.
// The tests are made where they are written; only a missing symbol calls
// out, so that the parsing routines keep their common path short.
void SKIP(SETOFSYS FSYS);
void TESTFAILED(SETOFSYS FSYS, int N, SETOFSYS S2);
inline void TEST1(SETOFSYS FSYS, int N) {
  if (!IN(SY, FSYS)) TESTFAILED(FSYS, N, FSYS);
}
inline void TEST2(SETOFSYS FSYS, int N, SETOFSYS S2) {
  if (!IN(SY, FSYS)) TESTFAILED(FSYS, N, S2);
}
void INTEST(SYMBOLN SYM, int N);

// constants and compatibility
void CONSTANT(SETOFSYS FSYS, STP& FSP, VALU& FVALU);
// Most comparisons are of a type with itself, which needs no walk.
bool COMPTYPESWALK(STP FSP1, STP FSP2);
inline bool COMPTYPES(STP FSP1, STP FSP2) { return FSP1 == FSP2 || COMPTYPESWALK(FSP1, FSP2); }
// Forgets the results the comparisons remembered; called at the start of
// every run, since descriptors do not outlive their run.
void INITCOMPTYPES();
// When a block's storage is released (see CLOSEBLOCK), the results that
// involve its types are forgotten: COMPTYPESMARK is taken with the block's
// mark, FORGETTYPESOF given both before the release.
size_t COMPTYPESMARK();
void FORGETTYPESOF(size_t MARK, ARENAMARK STORAGE);
// The steps every comparison of this run has taken: a measure of their
// cost that does not depend on the machine.
extern uint64_t COMPTYPESSTEPS;
bool ISSTRING(STP FSP);
STP STRINGTYPE(int32_t LENGTH);  // the type of a string constant

// type denoters
void TYP(SETOFSYS FSYS, STP& FSP, ADDRRANGE& FSIZE);
void SIMPLETYPE(SETOFSYS FSYS, STP& FSP, ADDRRANGE& FSIZE);
// The end of the fields laid out so far: the offset as stored, modulo
// 65536, and the same sum taken whole, which decides the limit report.
struct FIELDEND {
  ADDRRANGE DISPL = 0;
  int64_t WHOLE = 0;
};
void FIELDLIST(SETOFSYS FSYS, FIELDEND& END);

// blocks
void BLOCK(SETOFSYS FSYS, SYMBOLN FSY, CTP FPROCP);
void CONSTDECLARATION(SETOFSYS FSYS);
void TYPEDECLARATION(SETOFSYS FSYS);
void VARDECLARATION(SETOFSYS FSYS);
// The list of pointers whose target type is not yet declared (FWPTR).
void ADDFORWARD(CTP FWD);
void INITFORWARD();

// routines
void PROCDECLARATION(SYMBOLN FSY, SETOFSYS FSYS);

}  // namespace KESTRIN
