/*
 * Compiles a source in memory, runs it on the machine and reports the end of the run at source
 * positions. RUNSOURCE builds P, starts a machine on P.PROG, lets RUNCOUNTED run it to its end and
 * turns the outcome into an exit status. COUNTS runs parallel to P.MAP.STATEMENTS: RUNCOUNTED
 * raises its entries and WRITECOUNTS folds them into lines. The machine refers to P.PROG, so P has
 * to outlive it, traceback included.
 */
#include "run/SOURCERUN.h"

#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "cli/COMMANDLINE.h"
#include "sourcelevel/SOURCELEVEL.h"

namespace KESTRIN::RUN {

namespace SL = SOURCELEVEL;

namespace {
constexpr int EXITSTEPS = 3;

// Runs M to its end, stopping before every statement start when the line
// trace or the line counts want to see it.
RESULT RUNCOUNTED(MACHINE& M, const SL::SOURCEPROGRAM& P, const SOURCEOPTIONS& OPT,
                  std::vector<long long>& COUNTS) {
  STOPWHEN WHEN;
  WHEN.MAXSTEPS = OPT.MAXSTEPS;
  WHEN.TRACE = OPT.TRACE ? &std::cerr : nullptr;
  // BEFORE stays unset here, because setting it would force the reference loop even when no line
  // is wanted.
  if (!OPT.TRACELINES && !OPT.COUNTLINES) return RUN(M, WHEN);
  const std::vector<int>& AT = P.STATEMENTAT;
  WHEN.BEFORE = [&AT](const MACHINE&, int A) { return A >= 0 && A < int(AT.size()) && AT[size_t(A)] >= 0; };
  int LASTLINE = 0;
  for (;;) {
    // Counting comes before RUN because RUN executes its first instruction without asking BEFORE.
    // This way the program's first statement is counted too, and each stop is counted once.
    int PC = REGISTERSOF(M).PC;
    int S = PC >= 0 && PC < int(AT.size()) ? AT[size_t(PC)] : -1;
    if (S >= 0) {
      // every statement that starts here, the innermost last
      size_t I = size_t(S);
      for (; I < P.MAP.STATEMENTS.size() && P.MAP.STATEMENTS[I].ADDRESS == PC; I++) COUNTS[I]++;
      int LINE = P.MAP.STATEMENTS[I - 1].LINE;
      if (OPT.TRACELINES && LINE != LASTLINE) {
        std::cout.flush();
        std::cerr << P.NAME << ":" << LINE << ": " << SL::LINETEXT(P, LINE) << "\n";
      }
      LASTLINE = LINE;
    }
    RESULT R = RUN(M, WHEN);
    if (R.END != OUTCOME::STOPPED) return R;
  }
}

// The source annotated as gcov does: each line with the most times one of
// its statements ran, "#####" where none ran, "-" without statements.
void WRITECOUNTS(const SL::SOURCEPROGRAM& P, const std::vector<long long>& COUNTS) {
  // -1 marks a line without statements, which keeps it apart from 0, a line whose statements never
  // ran.
  std::vector<long long> LINE(P.LINES.size() + 1, -1);
  for (size_t I = 0; I < COUNTS.size(); I++) {
    int L = P.MAP.STATEMENTS[I].LINE;
    // The maximum, not the sum: two statements on one line that ran 5 times each show 5, not 10.
    if (L >= 1 && size_t(L) < LINE.size()) LINE[size_t(L)] = std::max(LINE[size_t(L)], COUNTS[I]);
  }
  std::ostringstream OUT;
  OUT << std::setw(9) << "-" << ":" << std::setw(5) << 0 << ":Source:" << P.NAME << "\n";
  for (size_t L = 1; L < LINE.size(); L++) {
    std::string N = LINE[L] < 0 ? "-" : LINE[L] == 0 ? "#####" : std::to_string(LINE[L]);
    OUT << std::setw(9) << N << ":" << std::setw(5) << L << ":" << SL::LINETEXT(P, int(L)) << "\n";
  }
  std::string FILE = P.NAME + ".gcov";
  std::ofstream F(FILE, std::ios::binary);
  F << OUT.str();
  // Closing first writes out what is still buffered, so the test below sees a late write error
  // too.
  F.close();
  if (!F) std::cerr << "kestrin-run: " << FILE << ": cannot be written\n";
}

// "NAME:LINE:COL: runtime error: MESSAGE" at the statement of ADDRESS.
std::string PLACE(const SL::SOURCEPROGRAM& P, int ADDRESS) {
  int S = SL::STATEMENTOF(P.MAP, ADDRESS);
  int LINE = 0, COL = 0;
  if (S >= 0) {
    LINE = P.MAP.STATEMENTS[size_t(S)].LINE;
    COL = P.MAP.STATEMENTS[size_t(S)].COL;
  } else if (int R = SL::ROUTINEOF(P.MAP, ADDRESS); R >= 0) {
    LINE = P.MAP.ROUTINES[size_t(R)].LINE;
    COL = P.MAP.ROUTINES[size_t(R)].COL;
  }
  return P.NAME + ":" + std::to_string(LINE) + ":" + std::to_string(COL);
}
}  // namespace

int RUNSOURCE(const std::string& NAME, const std::string& TEXT, const SOURCEOPTIONS& OPT) {
  SL::SOURCEPROGRAM P;
  std::vector<std::string> PROBLEMS;
  switch (SL::BUILD(NAME, TEXT, P, PROBLEMS)) {
    case SL::BUILT::OK: break;
    case SL::BUILT::ERRORS:
      SL::PRINTDIAGNOSTICS(P, std::cerr);
      return CLI::EXITFAILED;
    case SL::BUILT::UNLOADABLE:
      for (const std::string& X : PROBLEMS) std::cerr << "kestrin-run: " << NAME << ": " << X << "\n";
      return CLI::EXITFAILED;
  }
  std::ios::sync_with_stdio(false);
  if (OPT.TRACE || OPT.TRACELINES) std::cout << std::unitbuf;
  MACHINEHANDLE M = START(P.PROG, std::cin, std::cout);
  std::vector<long long> COUNTS(P.MAP.STATEMENTS.size(), 0);
  RESULT RES = RUNCOUNTED(*M, P, OPT, COUNTS);
  std::cout.flush();
  // Written whatever the outcome, so a run that failed or hit the step limit still leaves its
  // counts.
  if (OPT.COUNTLINES) WRITECOUNTS(P, COUNTS);
  switch (RES.END) {
    case OUTCOME::FINISHED: return CLI::EXITOK;
    case OUTCOME::RUNTIMEERROR:
      std::cerr << PLACE(P, RES.ADDRESS) << ": runtime error: " << RES.MESSAGE << "\n";
      SL::PRINTTRACEBACK(P, *M, std::cerr);
      return CLI::EXITFAILED;
    case OUTCOME::STEPLIMIT:
      std::cerr << PLACE(P, RES.ADDRESS) << ": " << RES.MESSAGE << " (--max-steps)\n";
      SL::PRINTTRACEBACK(P, *M, std::cerr);
      return EXITSTEPS;
    case OUTCOME::OUTPUTFAILED:
      std::cerr << "kestrin-run: " << RES.MESSAGE << "\n";
      return CLI::EXITFAILED;
    case OUTCOME::STOPPED: break;
  }
  return CLI::EXITFAILED;
}

}  // namespace KESTRIN::RUN
