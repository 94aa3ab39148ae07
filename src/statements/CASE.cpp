#include <map>

#include "codegen/CODEGEN.h"
#include "declarations/DECLARATIONS.h"
#include "expressions/EXPRESSIONS.h"
#include "lexer/LEXER.h"
#include "objectcode/OBJECTCODE.h"
#include "source/SOURCE.h"
#include "statements/STATEMENTS.h"

namespace KESTRIN {

namespace {
// The labels read so far, in ascending order; a label given twice is kept
// twice, the later one behind the earlier, and gets an entry of its own in
// the table. (Kept as an ordered table so that labels in any order cost
// no more than labels in ascending order.)
using LABELLIST = std::multimap<int32_t, int32_t>;  // label -> statement start

// One label: entered when it fits the selector and the target's integers.
void CASELABEL(SETOFSYS FSYS, STP LSP, int32_t LCIX1, LABELLIST& LABELS, bool& ACCEPTED) {
  STP LSP1;
  VALU LVAL;
  CONSTANT(FSYS + SETOFSYS{COMMA, COLON}, LSP1, LVAL);
  if (LSP1 == nullptr) return;
  if (!COMPTYPES(LSP, LSP1)) {
    ERROR(147);
    return;
  }
  if (LVAL.IVAL < -32768 || LVAL.IVAL > 32767) {
    ERROR(302);
    return;
  }
  if (LABELS.count(LVAL.IVAL)) ERROR(156);
  LABELS.emplace(LVAL.IVAL, LCIX1);
  ACCEPTED = true;
}

// XJP low, high, else entry, then one entry per value from low to high
// (0 where no label has the value). Returns the else entry's address.
int JUMPTABLE(const LABELLIST& LABELS) {
  int64_t LMIN = LABELS.begin()->first, LMAX = LABELS.rbegin()->first;
  BYTEGEN(OPC::XJP);
  ADDRGEN(LMIN);
  ADDRGEN(LMAX);
  int LCIX1 = NEXTADDR();
  ADDRGEN(0);
  for (const auto& [LABEL, START] : LABELS) {
    for (; LABEL > LMIN; LMIN++) ADDRGEN(0);
    ADDRGEN(START);
    LMIN++;
  }
  return LCIX1;
}
}  // namespace

// CASE e OF labels ":" s { ";" labels ":" s } [ ELSE s ] END:
// e, UJP T, UJP E, the elements each ending in UJP to the second jump,
// T: the table, [ the ELSE part, UJP to the second jump, ] E:
void CASESTATEMENT(SETOFSYS FSYS) {
  EXPRESSION(FSYS + SETOFSYS{COMMA, COLON, OFSY});
  LOAD();
  int TABLEJUMP = GENUJPENT(OPC::UJP, 0);
  // The second jump's location is counted from the first opcode, as
  // GENUJPENT counts one location, also when the two straddle the wrap.
  int EXITADDR = NEXTADDR();
  int EXITJUMP = TABLEJUMP + 3;
  GENUJPENT(OPC::UJP, 0);
  STP LSP = GATTR.TYPTR;
  if (LSP && !ORDINAL(LSP)) {
    ERROR(144);
    LSP = nullptr;
  }
  INTEST(OFSY, 8);
  LABELLIST LABELS;
  for (;;) {
    bool ACCEPTED = false;
    int LCIX1 = NEXTADDR();
    for (;;) {
      CASELABEL(FSYS, LSP, LCIX1, LABELS, ACCEPTED);
      if (SY != COMMA) break;
      INSYMBOL();
    }
    INTEST(COLON, 5);
    STATEMENTRUN(FSYS + SETOFSYS{SEMICOLON, ELSESY});
    if (ACCEPTED) GENUJPENT(OPC::UJP, EXITADDR);
    if (SY != SEMICOLON) break;
    INSYMBOL();
    if (SY == ENDSY || SY == ELSESY) break;
  }
  PLANTADDR(TABLEJUMP, NEXTADDR());
  int ELSEENTRY = -1;
  if (!LABELS.empty())
    ELSEENTRY = JUMPTABLE(LABELS);
  else
    ERROR(157);
  if (SY == ELSESY) {
    INSYMBOL();
    if (ELSEENTRY >= 0) PLANTADDR(ELSEENTRY, NEXTADDR());
    STATEMENTRUN(FSYS + SETOFSYS{SEMICOLON});
    GENUJPENT(OPC::UJP, EXITADDR);
  }
  PLANTADDR(EXITJUMP, NEXTADDR());
  INTEST(ENDSY, 13);
}

}  // namespace KESTRIN
