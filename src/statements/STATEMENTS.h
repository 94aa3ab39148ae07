// Statements: dispatch, assignment, compound, IF, WHILE, REPEAT, FOR, CASE.
#pragma once

#include "core/CORE.h"

namespace KESTRIN {

void STATEMENT(SETOFSYS FSYS);
void ASSIGNMENT(CTP FCP, SETOFSYS FSYS);
void COMPOUNDSTATEMENT(SETOFSYS FSYS);
void IFSTATEMENT(SETOFSYS FSYS);
void WHILESTATEMENT(SETOFSYS FSYS);
void REPEATSTATEMENT(SETOFSYS FSYS);
void FORSTATEMENT(SETOFSYS FSYS);
void CASESTATEMENT(SETOFSYS FSYS);

// statement { statement starting with a keyword } as long as one follows:
// the statements of a list up to its next separator
void STATEMENTRUN(SETOFSYS FSYS);
// statement { ";" statement }: a list up to the symbol after it, which
// FSYS names (END or UNTIL)
void STATEMENTSEQUENCE(SETOFSYS FSYS);

}  // namespace KESTRIN
