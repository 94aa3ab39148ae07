/*
 * Carries out the commands of a gdb-like source debugger: a line of text goes in, and the answer
 * is written to a stream. EXECUTE splits the line, resolves short names against the table in
 * COMMANDS and calls the handler with the rest of the line. The handlers share one SESSION, which
 * holds the built program, its machine, the breakpoints, watchpoints and displays, the selected
 * frame and the run state. OPENSESSION has to succeed first, since the handlers read the program
 * it builds; "run" then creates the machine. Commands that run the program all go through GO,
 * while those that inspect it take a new SCOPE from SCOPEOF, because frames change with every run.
 */
#include "dbg/DEBUGGER.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>

namespace KESTRIN::DBG {

namespace SL = SOURCELEVEL;

namespace {

// ------------------------------------------------------------- reading
// A command line: the command's word and the rest, blanks trimmed.
struct COMMANDLINE {
  std::string WORD, REST;
};

std::string TRIM(const std::string& T) {
  // Blank text has no first character to keep and gives an empty string; the test must come before
  // the substr below, whose length would otherwise be worked out from npos.
  size_t A = T.find_first_not_of(" \t\r\n");
  if (A == std::string::npos) return "";
  size_t B = T.find_last_not_of(" \t\r\n");
  return T.substr(A, B - A + 1);
}

// The word ends at the first character that is not a letter, digit, "-" or "_", so no blank is
// needed after it: "run<IN.TXT" gives "run" and "<IN.TXT".
COMMANDLINE SPLIT(const std::string& LINE) {
  std::string T = TRIM(LINE);
  size_t I = 0;
  while (I < T.size() && (std::isalnum(uint8_t(T[I])) || T[I] == '-' || T[I] == '_')) I++;
  // Without this a line such as "#note" would have an empty word and EXECUTE could not tell it
  // from a blank line. Here the word becomes "#" and the rest "note".
  if (I == 0 && !T.empty()) I = 1;  // a command of one other character
  return {T.substr(0, I), TRIM(T.substr(I))};
}

std::string LOWER(std::string T) {
  // The cast to uint8_t matters because tolower is undefined for negative values, which a plain
  // char can hold for bytes above 127.
  for (char& C : T) C = char(std::tolower(uint8_t(C)));
  return T;
}

// A whole non-negative number of at most 9 digits, else -1.
long NUMBERIN(const std::string& T) {
  // Nine digits keep the result at 999999999 or below, so callers can cast it to a 32-bit int. A
  // sign is not a digit, which leaves -1 free to mean "not a number".
  if (T.empty() || T.size() > 9) return -1;
  long N = 0;
  for (char C : T) {
    if (!std::isdigit(uint8_t(C))) return -1;
    N = N * 10 + (C - '0');
  }
  return N;
}

// ------------------------------------------------------------ the scope
SCOPE SCOPEOF(const SESSION& S) {
  // The scope points into the session and its machine and owns neither, so it is for use within
  // one command. After the machine has run, its list of frames is out of date and a new scope must
  // be taken.
  SCOPE X;
  X.P = &S.P;
  X.M = S.M.get();
  if (S.M) X.FRAMES = RUN::FRAMESOF(*S.M);
  // The selected frame is held within the frames that exist; with none at all it is 0, which
  // avoids the wrap of size() - 1. Frame 0 is the innermost.
  X.FRAME = std::min(S.FRAME, X.FRAMES.empty() ? 0 : X.FRAMES.size() - 1);
  return X;
}

// True after a runtime error as well as at a stop: the frames of a failed program can still be
// looked at, though RUNNING refuses to let it go on.
bool HASFRAMES(const SESSION& S) {
  return S.M && (S.STATE == RUNSTATE::STOPPED || S.STATE == RUNSTATE::FAILED);
}

std::string ROUTINENAME(const SESSION& S, int R) {
  // A negative index means that no routine belongs to the place, and it must be caught before
  // ROUTINES is indexed. The main program is the routine with an empty name.
  if (R < 0) return "??";
  const std::string& N = S.P.MAP.ROUTINES[size_t(R)].NAME;
  return N.empty() ? "(main program)" : N;
}

// "A=10, B=0": the parameters of frame F's routine with their values.
std::string ARGUMENTS(const SESSION& S, const SCOPE& X, size_t F) {
  int R = ROUTINEOFFRAME(X, F);
  std::string OUT;
  for (size_t I = 0; I < S.P.MAP.DECLS.size(); I++) {
    const MAPDECL& D = S.P.MAP.DECLS[I];
    // Declarations of all routines share one list, so those of this routine are picked out by its
    // index. The test for R < 0 keeps a frame without a routine from matching declarations that
    // have none either.
    if (D.ROUTINE != R || R < 0 || !D.PARAMETER) continue;
    PLACE AT;
    AT.ADDRESS = ADDRESSOFDECL(X, int(I), F);
    AT.TYPE = D.TYPE;
    if (!OUT.empty()) OUT += ", ";
    // A negative address means the parameter could not be located in this frame; "?" stands in for
    // a value that must not be read.
    OUT += D.NAME + "=" + (AT.ADDRESS < 0 ? std::string("?") : SHOWVALUE(X, AT));
  }
  return OUT;
}

int LINEOFFRAME(const SESSION& S, const SCOPE& X, size_t F) {
  return F < X.FRAMES.size() ? SL::LINEOF(S.P.MAP, X.FRAMES[F].ADDRESS) : 0;
}

// "DIVIDE (A=10, B=0) at NILP.PAS:6"
std::string FRAMEHEADER(const SESSION& S, const SCOPE& X, size_t F) {
  int R = ROUTINEOFFRAME(X, F);
  return ROUTINENAME(S, R) + " (" + ARGUMENTS(S, X, F) + ") at " + S.P.NAME + ":" +
         std::to_string(LINEOFFRAME(S, X, F));
}

void SOURCELINE(const SESSION& S, int LINE, std::ostream& OUT) {
  // A line outside the source prints nothing, so callers may pass the 0 that LINEOFFRAME gives for
  // a frame that is not there.
  if (LINE >= 1 && size_t(LINE) <= S.P.LINES.size())
    OUT << LINE << "\t" << SL::LINETEXT(S.P, LINE) << "\n";
}

void SHOWDISPLAYS(const SESSION& S, std::ostream& OUT) {
  if (!HASFRAMES(S)) return;
  SCOPE X = SCOPEOF(S);
  // Each text is evaluated again in the frame selected now. GO resets the selection before it
  // calls this, so displays at a stop refer to the innermost frame.
  for (const SHOWING& D : S.DISPLAYS) OUT << D.NUMBER << ": " << PRINTED(X, D.TEXT) << "\n";
}

// ------------------------------------------------------------- running
enum class MODE { CONTINUE, STEP, NEXT, UNTIL, FINISH };

// The line of the innermost statement starting at ADDRESS, 0 if none does.
int STATEMENTLINE(const SESSION& S, int ADDRESS) {
  const std::vector<int>& AT = S.P.STATEMENTAT;
  if (ADDRESS < 0 || size_t(ADDRESS) >= AT.size() || AT[size_t(ADDRESS)] < 0) return 0;
  // Several statements can start at one address, as a compound statement and the first one inside
  // it. They stand next to each other in the map with the inner ones later, so the loop moves on
  // to the last that shares the address.
  size_t I = size_t(AT[size_t(ADDRESS)]);
  while (I + 1 < S.P.MAP.STATEMENTS.size() && S.P.MAP.STATEMENTS[I + 1].ADDRESS == ADDRESS) I++;
  return S.P.MAP.STATEMENTS[I].LINE;
}

// What the BEFORE callback in GO found, for the report after the run. If nothing is set and the
// program has not ended, the stop is the one the mode asked for.
struct WHY {
  int BREAK = -1;  // index into BREAKS
  int WATCH = -1;  // index into WATCHES
  bool LEFTSCOPE = false;
  bool INTERRUPTED = false;
};

// Runs the machine in MODE from where it stands, then reports the stop.
// FINISH ends when the selected frame has returned; UNTILLINE is the line
// "until LINE" runs to. True when the machine stopped where MODE asked,
// not at a breakpoint, a watchpoint, an interrupt or the program's end.
bool GO(SESSION& S, MODE HOW, std::ostream& OUT, int UNTILLINE = 0) {
  RUN::MACHINE& M = *S.M;
  const size_t DEPTH = RUN::DEPTHOF(M);
  // Worked out before S.FRAME is reset below. With 3 frames and frame 1 selected it is 2, so
  // FINISH stops once the depth is below 2, when frames 0 and 1 have both returned. The min keeps
  // it at 1 or more.
  const size_t FINISHED = DEPTH - std::min(S.FRAME, DEPTH - 1);  // the depth that has left it
  // The starting line, routine and depth are taken before the machine moves; the callback and the
  // choice of header compare against them.
  const int LINE = SL::LINEOF(S.P.MAP, RUN::REGISTERSOF(M).PC);
  const int ROUTINEBEFORE = SL::ROUTINEOF(S.P.MAP, RUN::REGISTERSOF(M).PC);
  WHY W;
  RUN::STOPWHEN WHEN;
  WHEN.MAXSTEPS = S.MAXSTEPS;
  // Asked before the instruction at A is executed; true stops the machine there. The order of the
  // tests decides which reason is reported when several apply: interrupt, watchpoint, finished
  // frame, breakpoint, then the mode.
  WHEN.BEFORE = [&](const RUN::MACHINE& MM, int A) {
    // The flag is cleared as it is noticed, so one interrupt causes one stop and the next command
    // can run on.
    if (S.INTERRUPTED && *S.INTERRUPTED) {
      *S.INTERRUPTED = 0;
      W.INTERRUPTED = true;
      return true;
    }
    for (size_t I = 0; I < S.WATCHES.size(); I++) {
      WATCH& X = S.WATCHES[I];
      // Must come before the comparison of bytes: once the frame is gone, its storage can belong
      // to another call. A global has FRAMEFROMBOTTOM 0, which a depth of 1 or more does not
      // reach.
      if (RUN::DEPTHOF(MM) <= X.FRAMEFROMBOTTOM) {
        W.WATCH = int(I);
        W.LEFTSCOPE = true;
        return true;
      }
      // Compares raw memory with the copy taken at the last report, wherever the program stands,
      // so a change is noticed even in the middle of a statement.
      if (!std::equal(X.BYTES.begin(), X.BYTES.end(), RUN::MEMORYOF(MM) + X.ADDRESS)) {
        W.WATCH = int(I);
        return true;
      }
    }
    size_t D = RUN::DEPTHOF(MM);
    // Has to precede the statement test: a call usually returns into the middle of the caller's
    // statement, where STATEMENTLINE gives 0. Stopping right there also leaves a function's result
    // on top of the stack for FINISH.
    if (HOW == MODE::FINISH && D < FINISHED) return true;
    int L = STATEMENTLINE(S, A);
    // Breakpoints and the line-based modes stop only where a statement starts, not part way
    // through one.
    if (L == 0) return false;
    for (size_t I = 0; I < S.BREAKS.size(); I++)
      if (S.BREAKS[I].ADDRESS == A) {
        W.BREAK = int(I);
        return true;
      }
    switch (HOW) {
      // The depth counts as well as the line, so a recursive call that lands on the same line is
      // still a step.
      case MODE::STEP: return L != LINE || D != DEPTH;
      // Deeper frames are passed over. A lower depth stops on any line, since the routine has
      // returned to its caller.
      case MODE::NEXT: return D < DEPTH || (D == DEPTH && L != LINE);
      case MODE::UNTIL:
        return D < DEPTH || (D == DEPTH && (UNTILLINE > 0 ? L == UNTILLINE : L > LINE));
      default: return false;
    }
  };
  RUN::RESULT R = RUN::RUN(M, WHEN);
  // Brings out what the program has written before the debugger's own report follows.
  if (S.PROGRAMOUT) S.PROGRAMOUT->flush();
  // The old selection and list position belong to the frames before the run. Frame 0 is the new
  // innermost one, and LISTNEXT 0 makes the next "list" start around the current line.
  S.FRAME = 0;
  S.LISTNEXT = 0;
  switch (R.END) {
    case RUN::OUTCOME::FINISHED:
      S.STATE = RUNSTATE::ENDED;
      OUT << "Program exited normally.\n";
      return false;
    case RUN::OUTCOME::RUNTIMEERROR:
    case RUN::OUTCOME::STEPLIMIT: {
      // The machine is kept so that the frames can still be examined; the state keeps it from
      // being run further.
      S.STATE = RUNSTATE::FAILED;
      SCOPE X = SCOPEOF(S);
      OUT << (R.END == RUN::OUTCOME::STEPLIMIT ? "Program " + R.MESSAGE + " (--max-steps)."
                                               : "Runtime error: " + R.MESSAGE + ".")
          << "\n" << FRAMEHEADER(S, X, 0) << "\n";
      SOURCELINE(S, LINEOFFRAME(S, X, 0), OUT);
      return false;
    }
    default: break;
  }
  S.STATE = RUNSTATE::STOPPED;
  SCOPE X = SCOPEOF(S);
  // A step or next within one routine and depth shows just the source line; the header is added
  // when the place is new to the user. Comparing the depth catches recursion, where the routine
  // stays the same.
  bool HEADER = SL::ROUTINEOF(S.P.MAP, RUN::REGISTERSOF(M).PC) != ROUTINEBEFORE || HOW == MODE::CONTINUE ||
                RUN::DEPTHOF(M) != DEPTH;
  if (W.INTERRUPTED) {
    OUT << "\nProgram interrupted.\n";
    HEADER = true;
  } else if (W.WATCH >= 0 && W.LEFTSCOPE) {
    OUT << "Watchpoint " << S.WATCHES[size_t(W.WATCH)].NUMBER
        << " deleted because the program has left the block in which its expression is valid.\n";
    // The index is still good because nothing has altered WATCHES since the callback set it. The
    // number is printed first, as the entry is gone afterwards.
    S.WATCHES.erase(S.WATCHES.begin() + W.WATCH);
    HEADER = true;
  } else if (W.WATCH >= 0) {
    WATCH& X2 = S.WATCHES[size_t(W.WATCH)];
    PLACE AT;
    AT.ADDRESS = X2.ADDRESS;
    AT.TYPE = X2.TYPE;
    std::string NOW = SHOWVALUE(X, AT);
    OUT << "\nWatchpoint " << X2.NUMBER << ": " << X2.TEXT << "\n\nOld value = " << X2.SHOWN
        << "\nNew value = " << NOW << "\n";
    // The new bytes become the base for the next comparison; without this the next run would stop
    // again for the same change. Other watchpoints keep their old copies, so one that changed at
    // the same moment is reported by the next run.
    X2.BYTES = BYTESOF(X, AT);
    X2.SHOWN = NOW;
    X2.HITS++;
  } else if (W.BREAK >= 0) {
    BREAKPOINT& B = S.BREAKS[size_t(W.BREAK)];
    B.HITS++;
    OUT << "\n" << (B.TEMPORARY ? "Temporary breakpoint " : "Breakpoint ") << B.NUMBER << ", ";
    // B refers into BREAKS and must not be used after this; its hit count, kind and number are
    // dealt with above.
    if (B.TEMPORARY) S.BREAKS.erase(S.BREAKS.begin() + W.BREAK);
    HEADER = true;
  } else if (HOW == MODE::FINISH) {
    HEADER = true;
  }
  if (HEADER) OUT << FRAMEHEADER(S, X, 0) << "\n";
  SOURCELINE(S, LINEOFFRAME(S, X, 0), OUT);
  SHOWDISPLAYS(S, OUT);
  return !W.INTERRUPTED && W.WATCH < 0 && W.BREAK < 0;
}

// Guards the commands that move the program on, and prints the reason itself when it returns
// false, so callers add no message.
bool RUNNING(const SESSION& S, std::ostream& OUT) {
  if (S.M && S.STATE == RUNSTATE::STOPPED) return true;
  if (S.STATE == RUNSTATE::FAILED)
    OUT << "The program stopped with a runtime error; \"run\" starts it again.\n";
  else
    OUT << "The program is not being run.\n";
  return false;
}

bool NEEDFRAMES(const SESSION& S, std::ostream& OUT) {
  if (HASFRAMES(S)) return true;
  OUT << "No frame selected.\n";
  return false;
}

// ------------------------------------------------------------ commands
void BREAK(SESSION& S, const std::string& ARG, bool TEMPORARY, std::ostream& OUT) {
  std::string T = ARG;
  // The last colon divides file and place, so "src/NILP.PAS:6" gives "src/NILP.PAS" and "6".
  size_t COLON = T.rfind(':');
  if (COLON != std::string::npos) {
    std::string FILE = T.substr(0, COLON);
    // For a name without "/", rfind gives npos, and npos + 1 wraps to 0, so the whole name is
    // kept. Comparing base names lets the file be given with another path than the one it was
    // opened by.
    auto BASE = [](const std::string& N) { return N.substr(N.rfind('/') + 1); };
    if (FILE != S.P.NAME && BASE(FILE) != BASE(S.P.NAME)) {
      OUT << "No source file named " << FILE << ".\n";
      return;
    }
    T = T.substr(COLON + 1);
  }
  BREAKPOINT B;
  B.TEMPORARY = TEMPORARY;
  // A number is taken as a line, anything else as a routine's name. Empty text also gives -1 and
  // is replaced below by the line of the selected frame.
  long LINE = NUMBERIN(T);
  if (T.empty()) {
    if (!HASFRAMES(S)) {
      OUT << "No default breakpoint location now: name a line or a routine.\n";
      return;
    }
    LINE = LINEOFFRAME(S, SCOPEOF(S), S.FRAME);
  }
  if (LINE >= 0) {
    std::vector<int> ON = SL::STATEMENTSON(S.P.MAP, int(LINE));
    if (ON.empty()) {
      if (LINE < 1 || size_t(LINE) > S.P.LINES.size())
        OUT << "Line " << LINE << " is out of range; \"" << S.P.NAME << "\" has " << S.P.LINES.size()
            << " lines.\n";
      else
        OUT << "Line " << LINE << " has no code; a breakpoint needs a line with a statement.\n";
      return;
    }
    // With several statements on the line, the breakpoint goes to the first one in the list.
    const MAPSTATEMENT& X = S.P.MAP.STATEMENTS[size_t(ON[0])];
    B.ADDRESS = X.ADDRESS;
    B.LINE = X.LINE;
    B.ROUTINE = X.ROUTINE;
  } else {
    std::vector<int> R = SL::ROUTINESNAMED(S.P.MAP, T);
    // When several routines share the name the last one found is taken, as in LIST. The test for
    // an empty list must come before back().
    int FIRST = R.empty() ? -1 : SL::FIRSTSTATEMENT(S.P.MAP, R.back());
    if (FIRST < 0) {
      OUT << "Function \"" << T << "\" not defined.\n";
      return;
    }
    const MAPSTATEMENT& X = S.P.MAP.STATEMENTS[size_t(FIRST)];
    B.ADDRESS = X.ADDRESS;
    B.LINE = X.LINE;
    B.ROUTINE = X.ROUTINE;
  }
  // The number is drawn after all checks, so a refused command uses none up. Watchpoints draw from
  // the same counter, so "delete N" can mean only one entry.
  B.NUMBER = S.NEXTNUMBER++;
  OUT << (TEMPORARY ? "Temporary breakpoint " : "Breakpoint ") << B.NUMBER << " at " << B.ADDRESS
      << ": file " << S.P.NAME << ", line " << B.LINE << ".\n";
  S.BREAKS.push_back(B);
}

void DELETE(SESSION& S, const std::string& ARG, std::ostream& OUT) {
  if (ARG.empty()) {
    S.BREAKS.clear();
    S.WATCHES.clear();
    return;
  }
  std::istringstream IN(ARG);
  for (std::string W; IN >> W;) {
    long N = NUMBERIN(W);
    // The total tells afterwards whether the number matched anything in either list. A word that
    // is no number gives -1, removes nothing and gets its own message.
    size_t BEFORE = S.BREAKS.size() + S.WATCHES.size();
    std::erase_if(S.BREAKS, [N](const BREAKPOINT& B) { return B.NUMBER == N; });
    std::erase_if(S.WATCHES, [N](const WATCH& X) { return X.NUMBER == N; });
    if (N < 0)
      OUT << "Convenience variables and ranges are not known here: \"" << W << "\".\n";
    else if (S.BREAKS.size() + S.WATCHES.size() == BEFORE)
      OUT << "No breakpoint number " << N << ".\n";
  }
}

std::string HITS(long N) {
  return "\tbreakpoint already hit " + std::to_string(N) + (N == 1 ? " time\n" : " times\n");
}

void INFOBREAKPOINTS(const SESSION& S, std::ostream& OUT) {
  if (S.BREAKS.empty() && S.WATCHES.empty()) {
    OUT << "No breakpoints or watchpoints.\n";
    return;
  }
  // Breakpoints and watchpoints are kept in two lists; turning both into finished text with a
  // number lets one sort merge them in the order they were made.
  struct ROW {
    int NUMBER;
    std::string TEXT;
  };
  std::vector<ROW> ROWS;
  for (const BREAKPOINT& B : S.BREAKS) {
    std::ostringstream R;
    R << B.NUMBER << "\tbreakpoint\t" << (B.TEMPORARY ? "del " : "keep") << "\tin " << ROUTINENAME(S, B.ROUTINE)
      << " at " << S.P.NAME << ":" << B.LINE << "\n";
    if (B.HITS > 0) R << HITS(B.HITS);
    ROWS.push_back({B.NUMBER, R.str()});
  }
  for (const WATCH& W : S.WATCHES) {
    std::ostringstream R;
    R << W.NUMBER << "\twatchpoint\tkeep\t" << W.TEXT << "\n";
    if (W.HITS > 0) R << HITS(W.HITS);
    ROWS.push_back({W.NUMBER, R.str()});
  }
  std::sort(ROWS.begin(), ROWS.end(), [](const ROW& A, const ROW& B) { return A.NUMBER < B.NUMBER; });
  OUT << "Num\tType\t\tDisp\tWhat\n";
  for (const ROW& R : ROWS) OUT << R.TEXT;
}

void START(SESSION& S, const std::string& ARG, std::ostream& OUT) {
  std::istream* IN = S.TERMINAL;
  if (!ARG.empty()) {
    if (ARG[0] != '<') {
      OUT << "The program takes no arguments; \"run < FILE\" gives it FILE as input.\n";
      return;
    }
    // "run < FILE" arrives here as "< FILE"; the sign is dropped and the blanks around the name
    // trimmed.
    std::string FILE = TRIM(ARG.substr(1));
    if (!S.FILEINPUTS) {
      OUT << "The program's input cannot come from a file here.\n";
      return;
    }
    auto F = std::make_unique<std::ifstream>(FILE, std::ios::binary);
    if (FILE.empty() || !*F) {
      OUT << (FILE.empty() ? std::string("A file name is expected after \"<\".") : FILE + ": cannot be read.")
          << "\n";
      return;
    }
    // The session owns the stream, because the program can stop at a breakpoint and go on reading
    // long after this call. The errors above return earlier and leave the present run as it was.
    S.FILEINPUT = std::move(F);
    IN = S.FILEINPUT.get();
  }
  S.M = RUN::START(S.P.PROG, *IN, *S.PROGRAMOUT);
  // Set before GO, which replaces it with the state in which the run ends. There is no stop at the
  // first statement: the program runs on to a breakpoint or its end.
  S.STATE = RUNSTATE::STOPPED;
  GO(S, MODE::CONTINUE, OUT);
}

void FINISH(SESSION& S, std::ostream& OUT) {
  if (!RUNNING(S, OUT)) return;
  SCOPE X = SCOPEOF(S);
  // The outermost frame has no caller to return to, so there would be no place to stop.
  if (X.FRAME + 1 >= X.FRAMES.size()) {
    OUT << "\"finish\" not meaningful in the outermost frame.\n";
    return;
  }
  // Taken before the run, because afterwards the frame and its routine are no longer on the stack.
  int R = ROUTINEOFFRAME(X, X.FRAME);
  OUT << "Run till exit from #" << X.FRAME << " " << FRAMEHEADER(S, X, X.FRAME) << "\n";
  // A breakpoint or watchpoint met on the way stops short of the return:
  // there is no value to show then.
  if (!GO(S, MODE::FINISH, OUT) || R < 0) return;
  const MAPROUTINE& RR = S.P.MAP.ROUTINES[size_t(R)];
  if (RR.KIND != MAPROUTINEKIND::FUNCTION || RR.DECL < 0) return;
  PLACE AT;
  // GO has stopped straight after the return, so the result is still where SP points; its type
  // comes from the function's own declaration.
  AT.ADDRESS = RUN::REGISTERSOF(*S.M).SP;
  AT.TYPE = S.P.MAP.DECLS[size_t(RR.DECL)].TYPE;
  OUT << "Value returned is " << SHOWVALUE(SCOPEOF(S), AT) << "\n";
}

void SELECTFRAME(SESSION& S, long N, std::ostream& OUT) {
  if (!NEEDFRAMES(S, OUT)) return;
  SCOPE X = SCOPEOF(S);
  // "up" and "down" pass the sum or difference unchecked, which is why N is signed: "down 2" from
  // frame 1 arrives as -1 and gets the innermost message. The selection then stays as it was.
  if (N < 0 || size_t(N) >= X.FRAMES.size()) {
    OUT << (N < 0 ? "Bottom (innermost) frame selected; you cannot go down.\n"
                  : "Initial frame selected; you cannot go up.\n");
    return;
  }
  S.FRAME = size_t(N);
  S.LISTNEXT = 0;
  // X was built with the old selection, so it is brought into line before the header is printed.
  X.FRAME = S.FRAME;
  OUT << "#" << N << "  " << FRAMEHEADER(S, X, S.FRAME) << "\n";
  SOURCELINE(S, LINEOFFRAME(S, X, S.FRAME), OUT);
}

void BACKTRACE(const SESSION& S, std::ostream& OUT) {
  if (!NEEDFRAMES(S, OUT)) return;
  SCOPE X = SCOPEOF(S);
  // A negative entry marks the gap in a long trace, of which just the inner and outer ends are
  // shown; the other entries are frame numbers.
  for (long I : SL::SHOWNFRAMES(X.FRAMES.size())) {
    if (I < 0)
      OUT << "(" << X.FRAMES.size() - SL::TRACEINNER - SL::TRACEOUTER << " frames not shown)\n";
    else
      OUT << "#" << I << "  " << FRAMEHEADER(S, X, size_t(I)) << "\n";
  }
}

void INFONAMES(const SESSION& S, bool PARAMETERS, std::ostream& OUT) {
  if (!NEEDFRAMES(S, OUT)) return;
  SCOPE X = SCOPEOF(S);
  int R = ROUTINEOFFRAME(X, X.FRAME);
  bool ANY = false;
  for (size_t I = 0; I < S.P.MAP.DECLS.size(); I++) {
    const MAPDECL& D = S.P.MAP.DECLS[I];
    // One loop serves both "info locals" and "info args": PARAMETERS says which side of the flag
    // is wanted. Constants, types and other kinds of declaration are left out.
    if (R < 0 || D.ROUTINE != R || D.KLASS != MAPCLASS::VARIABLE || D.PARAMETER != PARAMETERS) continue;
    ANY = true;
    OUT << PRINTED(X, D.NAME) << "\n";
  }
  if (!ANY) OUT << (PARAMETERS ? "No arguments.\n" : "No locals.\n");
}

void LIST(SESSION& S, const std::string& ARG, std::ostream& OUT) {
  int CENTER = 0;
  if (!ARG.empty()) {
    long N = NUMBERIN(ARG);
    if (N < 0) {
      std::vector<int> R = SL::ROUTINESNAMED(S.P.MAP, ARG);
      if (R.empty()) {
        OUT << "Function \"" << ARG << "\" not defined.\n";
        return;
      }
      N = S.P.MAP.ROUTINES[size_t(R.back())].LINE;
    }
    CENTER = int(N);
  } else if (S.LISTNEXT == 0) {
    CENTER = HASFRAMES(S) ? LINEOFFRAME(S, SCOPEOF(S), S.FRAME) : 1;
  }
  int TOTAL = int(S.P.LINES.size());
  // A centre puts five lines before it: "list 20" shows 15 to 24 and a bare "list" then 25 to 34,
  // while "list 3" starts at 1. Centre 0 means go on from LISTNEXT.
  int FIRST = CENTER > 0 ? std::max(1, CENTER - 5) : S.LISTNEXT;
  if (FIRST > TOTAL) {
    OUT << "Line number " << FIRST << " out of range; \"" << S.P.NAME << "\" has " << TOTAL << " lines.\n";
    return;
  }
  int LAST = std::min(TOTAL, FIRST + 9);
  for (int L = FIRST; L <= LAST; L++) SOURCELINE(S, L, OUT);
  // After the last line this is TOTAL + 1, so another bare "list" reports that number as out of
  // range instead of starting over.
  S.LISTNEXT = LAST + 1;
}

void WATCHCOMMAND(SESSION& S, const std::string& ARG, std::ostream& OUT) {
  if (ARG.empty()) {
    OUT << "A variable to watch is expected.\n";
    return;
  }
  // HASFRAMES also accepts a failed program, which cannot run on and so could not change the
  // variable; the second test rules it out.
  if (!HASFRAMES(S) || S.STATE != RUNSTATE::STOPPED) {
    OUT << "A watchpoint is set while the program is stopped in the scope of its variable.\n";
    return;
  }
  SCOPE X = SCOPEOF(S);
  PLACE AT = DESIGNATE(X, ARG);
  if (!AT.ERROR.empty() || AT.ISCONSTANT) {
    OUT << (AT.ERROR.empty() ? "Cannot watch constant value \"" + ARG + "\"." : AT.ERROR) << "\n";
    return;
  }
  WATCH W;
  W.NUMBER = S.NEXTNUMBER++;
  // Only for showing: the text is put in upper case without blanks, so "a [i]" is listed as
  // "A[I]". The address was found from ARG itself.
  for (char C : ARG)
    if (C != ' ' && C != '\t') W.TEXT += char(std::toupper(uint8_t(C)));
  W.ADDRESS = AT.ADDRESS;
  W.TYPE = AT.TYPE;
  // The bytes serve the comparison during a run, the text the "Old value" line: by the time a
  // change is noticed, the old value is no longer in memory.
  W.BYTES = BYTESOF(X, AT);
  W.SHOWN = SHOWVALUE(X, AT);
  // the frame whose storage it is: a global lives as long as the run
  W.FRAMEFROMBOTTOM = 0;
  for (size_t F = 0; F < X.FRAMES.size(); F++) {
    int FP = X.FRAMES[F].FP;
    int R = ROUTINEOFFRAME(X, F);
    // A frame's storage lies below its FP and takes in the routine's own cells and the mark. With
    // FP 1000 and SIZE 24 it covers addresses 976 to 999.
    int SIZE = R >= 0 ? S.P.MAP.ROUTINES[size_t(R)].FRAMESIZE + RUN::MARKSIZE : 0;
    // Counted from the outermost frame, since numbers from the inner end shift with each call.
    // With 3 frames, one found at F = 0 gets 2, and GO drops the watchpoint when the depth falls
    // to 2. An address in no frame keeps 0.
    if (AT.ADDRESS < FP && AT.ADDRESS >= FP - SIZE) W.FRAMEFROMBOTTOM = X.FRAMES.size() - 1 - F;
  }
  OUT << "Watchpoint " << W.NUMBER << ": " << W.TEXT << "\n";
  S.WATCHES.push_back(W);
}

void DISPLAYCOMMAND(SESSION& S, const std::string& ARG, std::ostream& OUT) {
  if (ARG.empty()) {
    SHOWDISPLAYS(S, OUT);
    return;
  }
  // The text is kept, not an address, so the same display can mean another variable in another
  // routine. It may be entered before the program runs and is then first shown at a stop.
  SHOWING D{S.NEXTDISPLAY++, ARG};
  S.DISPLAYS.push_back(D);
  if (HASFRAMES(S)) OUT << D.NUMBER << ": " << PRINTED(SCOPEOF(S), ARG) << "\n";
}

void UNDISPLAY(SESSION& S, const std::string& ARG, std::ostream& OUT) {
  if (ARG.empty()) {
    S.DISPLAYS.clear();
    return;
  }
  long N = NUMBERIN(ARG);
  size_t BEFORE = S.DISPLAYS.size();
  std::erase_if(S.DISPLAYS, [N](const SHOWING& D) { return D.NUMBER == N; });
  if (S.DISPLAYS.size() == BEFORE) OUT << "No display number " << ARG << ".\n";
}

void SET(SESSION& S, const std::string& ARG, std::ostream& OUT) {
  COMMANDLINE C = SPLIT(ARG);
  std::string REST = ARG;
  // "var" is optional: "set X = 5" has the word "X", so the whole argument is taken as the
  // assignment.
  if (LOWER(C.WORD) == "var" || LOWER(C.WORD) == "variable") REST = C.REST;
  size_t EQ = REST.find('=');
  if (EQ == std::string::npos) {
    OUT << "\"set var NAME = VALUE\" is expected.\n";
    return;
  }
  if (!NEEDFRAMES(S, OUT)) return;
  // The first "=" divides the two sides. ASSIGN returns its message as text, and an empty one
  // means the value was stored.
  std::string ERROR = ASSIGN(SCOPEOF(S), *S.M, TRIM(REST.substr(0, EQ)), TRIM(REST.substr(EQ + 1)));
  if (!ERROR.empty()) OUT << ERROR << "\n";
}

void INFO(SESSION& S, const std::string& ARG, std::ostream& OUT) {
  std::string W = LOWER(SPLIT(ARG).WORD);
  // Accepts a beginning of FULL that has at least LEAST letters: "lo" is enough for locals, but
  // "l" is not. A word longer than FULL does not compare equal.
  auto IS = [&W](const char* FULL, size_t LEAST) {
    return W.size() >= LEAST && std::string(FULL).compare(0, W.size(), W) == 0;
  };
  if (IS("breakpoints", 1) || IS("watchpoints", 3))
    INFOBREAKPOINTS(S, OUT);
  else if (IS("locals", 2))
    INFONAMES(S, false, OUT);
  else if (IS("args", 1))
    INFONAMES(S, true, OUT);
  else if (IS("display", 1)) {
    if (S.DISPLAYS.empty()) OUT << "There are no auto-display expressions now.\n";
    for (const SHOWING& D : S.DISPLAYS) OUT << D.NUMBER << ":   " << D.TEXT << "\n";
  } else
    OUT << "\"info\" is followed by breakpoints, watchpoints, locals, args or display.\n";
}

const char* const HELP =
    "Commands (gdb's names; each may be shortened while it stays unambiguous):\n"
    "  break LINE | ROUTINE   stop there (b); tbreak: stop there once\n"
    "  delete [N]             delete breakpoint or watchpoint N, or all (d)\n"
    "  info breakpoints       list them; info locals, info args, info display\n"
    "  run [< FILE]           start the program, its input from FILE (r)\n"
    "  continue               go on to the next stop (c)\n"
    "  step                   to the next line, into calls (s)\n"
    "  next                   to the next line, over calls (n)\n"
    "  finish                 until the current routine returns (fin)\n"
    "  until [LINE]           to a line below this one, or to LINE (u)\n"
    "  backtrace              the frames of the calls (bt)\n"
    "  frame N, up, down      select a frame (f)\n"
    "  print DESIGNATOR       its value, as A[I], R.F or P^ (p)\n"
    "  display [DESIGNATOR]   print it at every stop; undisplay [N]\n"
    "  watch DESIGNATOR       stop when its value changes\n"
    "  list [LINE | ROUTINE]  ten lines of the source (l)\n"
    "  set var NAME = VALUE   change a variable\n"
    "  quit                   leave (q)\n";

// "quit" has no entry, because DO returns nothing and so cannot end the session; EXECUTE handles
// it before the table is searched.
struct COMMAND {
  const char* NAME;
  std::function<void(SESSION&, const std::string&, std::ostream&)> DO;
};

const std::vector<COMMAND>& COMMANDS() {
  // Built once and kept for the life of the process, so the pointers EXECUTE takes to its entries
  // stay valid.
  static const std::vector<COMMAND> TABLE = {
      {"break", [](SESSION& S, const std::string& A, std::ostream& O) { BREAK(S, A, false, O); }},
      {"tbreak", [](SESSION& S, const std::string& A, std::ostream& O) { BREAK(S, A, true, O); }},
      {"delete", DELETE},
      {"info", INFO},
      {"run", START},
      {"continue", [](SESSION& S, const std::string&, std::ostream& O) {
         if (RUNNING(S, O)) GO(S, MODE::CONTINUE, O);
       }},
      {"step", [](SESSION& S, const std::string&, std::ostream& O) {
         if (RUNNING(S, O)) GO(S, MODE::STEP, O);
       }},
      {"next", [](SESSION& S, const std::string&, std::ostream& O) {
         if (RUNNING(S, O)) GO(S, MODE::NEXT, O);
       }},
      {"finish", [](SESSION& S, const std::string&, std::ostream& O) { FINISH(S, O); }},
      {"until", [](SESSION& S, const std::string& A, std::ostream& O) {
         // 0 stands for "no line given", which GO reads as "any later line". A named line must
         // have a statement, or the run could not stop on it.
         long L = A.empty() ? 0 : NUMBERIN(A);
         if (L < 0 || (L > 0 && SL::STATEMENTSON(S.P.MAP, int(L)).empty()))
           O << "\"until\" takes a line with code.\n";
         else if (RUNNING(S, O))
           GO(S, MODE::UNTIL, O, int(L));
       }},
      {"backtrace", [](SESSION& S, const std::string&, std::ostream& O) { BACKTRACE(S, O); }},
      {"where", [](SESSION& S, const std::string&, std::ostream& O) { BACKTRACE(S, O); }},
      {"frame", [](SESSION& S, const std::string& A, std::ostream& O) {
         // Without a number the present frame is selected again, which prints its header and line.
         long N = A.empty() ? long(S.FRAME) : NUMBERIN(A);
         if (N < 0)
           O << "\"frame\" takes a frame number.\n";
         else
           SELECTFRAME(S, N, O);
       }},
      {"up", [](SESSION& S, const std::string& A, std::ostream& O) {
         long N = A.empty() ? 1 : NUMBERIN(A);
         if (N < 0)
           O << "\"up\" takes a number of frames.\n";
         else
           SELECTFRAME(S, long(S.FRAME) + N, O);
       }},
      {"down", [](SESSION& S, const std::string& A, std::ostream& O) {
         long N = A.empty() ? 1 : NUMBERIN(A);
         if (N < 0)
           O << "\"down\" takes a number of frames.\n";
         else
           SELECTFRAME(S, long(S.FRAME) - N, O);
       }},
      {"print", [](SESSION& S, const std::string& A, std::ostream& O) {
         if (A.empty())
           O << "A designator to print is expected.\n";
         else if (NEEDFRAMES(S, O))
           O << PRINTED(SCOPEOF(S), A) << "\n";
       }},
      {"display", DISPLAYCOMMAND},
      {"undisplay", UNDISPLAY},
      {"watch", WATCHCOMMAND},
      {"list", LIST},
      {"set", SET},
      {"help", [](SESSION&, const std::string&, std::ostream& O) { O << HELP; }},
  };
  return TABLE;
}

// gdb's one- and two-letter names that are not unique prefixes.
const char* ALIAS(const std::string& W) {
  // Looked up before prefixes are tried, and settles cases where several commands fit: "s" begins
  // both "step" and "set" but means "step".
  static const std::pair<const char*, const char*> ALIASES[] = {
      {"b", "break"}, {"c", "continue"}, {"d", "delete"}, {"s", "step"},   {"n", "next"},
      {"bt", "backtrace"}, {"p", "print"}, {"l", "list"}, {"f", "frame"}, {"u", "until"},
      {"i", "info"}, {"r", "run"}, {"fin", "finish"}, {"h", "help"}};
  for (const auto& [SHORT, FULL] : ALIASES)
    if (W == SHORT) return FULL;
  return nullptr;
}
}  // namespace

std::vector<std::string> COMMANDNAMES() {
  std::vector<std::string> N;
  for (const COMMAND& C : COMMANDS()) N.push_back(C.NAME);
  N.push_back("quit");
  return N;
}

std::vector<std::string> COMPLETIONS(const SESSION& S, const std::string& PREFIX, bool FIRSTWORD) {
  std::vector<std::string> WORDS;
  if (FIRSTWORD) {
    std::string P = LOWER(PREFIX);
    for (const std::string& N : COMMANDNAMES())
      if (N.compare(0, P.size(), P) == 0) WORDS.push_back(N);
    return WORDS;
  }
  // The prefix is put through COMPILERNAME before it is compared with the names in the map, so the
  // user need not type them as they are stored there.
  std::string P = SL::COMPILERNAME(PREFIX);
  for (const MAPDECL& D : S.P.MAP.DECLS)
    if (D.LEVEL > 0 && D.KLASS != MAPCLASS::TYPE && D.KLASS != MAPCLASS::FIELD &&
        D.NAME.compare(0, P.size(), P) == 0)
      WORDS.push_back(D.NAME);
  std::sort(WORDS.begin(), WORDS.end());
  // unique removes only neighbours, so the sort has to come first. Repeats arise when several
  // routines declare the same name.
  WORDS.erase(std::unique(WORDS.begin(), WORDS.end()), WORDS.end());
  return WORDS;
}

// On false the reasons have been written to ERR, and the session is not ready for commands. Errors
// in the source are printed from S.P, which BUILD fills in that case too.
bool OPENSESSION(SESSION& S, const std::string& NAME, const std::string& TEXT, std::ostream& ERR) {
  std::vector<std::string> PROBLEMS;
  switch (SL::BUILD(NAME, TEXT, S.P, PROBLEMS)) {
    case SL::BUILT::OK: return true;
    case SL::BUILT::ERRORS: SL::PRINTDIAGNOSTICS(S.P, ERR); return false;
    case SL::BUILT::UNLOADABLE:
      for (const std::string& X : PROBLEMS) ERR << "kestrin-dbg: " << NAME << ": " << X << "\n";
      return false;
  }
  return false;
}

// The result says whether the session goes on: false comes from "quit" alone. Blank lines, "#"
// lines and mistaken commands return true.
bool EXECUTE(SESSION& S, const std::string& LINE, std::ostream& OUT) {
  COMMANDLINE C = SPLIT(LINE);
  if (C.WORD.empty() || C.WORD[0] == '#') return true;
  std::string W = LOWER(C.WORD);
  // Two letters or more of "quit" will do, as "qu"; "quits" does not match and goes on to the
  // table.
  if (W == "q" || (W.size() >= 2 && std::string("quit").compare(0, W.size(), W) == 0)) return false;
  if (const char* FULL = ALIAS(W)) W = FULL;
  std::vector<const COMMAND*> MATCHES;
  for (const COMMAND& X : COMMANDS()) {
    // A full name wins at once and replaces the prefixes collected so far. Otherwise every command
    // that begins with the word is kept, so "un" is reported as ambiguous between "until" and
    // "undisplay".
    if (W == X.NAME) {
      MATCHES = {&X};
      break;
    }
    if (std::string(X.NAME).compare(0, W.size(), W) == 0) MATCHES.push_back(&X);
  }
  if (MATCHES.empty()) {
    OUT << "Undefined command: \"" << C.WORD << "\".  Try \"help\".\n";
  } else if (MATCHES.size() > 1) {
    OUT << "Ambiguous command \"" << C.WORD << "\":";
    for (size_t I = 0; I < MATCHES.size(); I++) OUT << (I ? ", " : " ") << MATCHES[I]->NAME;
    OUT << ".\n";
  } else {
    MATCHES[0]->DO(S, C.REST, OUT);
  }
  return true;
}

}  // namespace KESTRIN::DBG
