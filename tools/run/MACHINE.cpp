// The interpreter of the target machine. One 64 KiB memory holds the code
// image from address 0, the heap above it and the stack, which grows down
// from the top. Every value on the stack is an entry of 2 bytes (a cell) or
// 8 bytes (a set).
//
// The size of each entry is kept beside the memory, in TAG: TAG[A] is the
// size of the entry that starts at address A. Below the entries a routine
// may pop (those its frame pushed, or those of its innermost open call)
// lies a floor: an address whose TAG is 0. A routine's entries run
// contiguously from its floor down to SP, so TAG[SP] is always the size of
// the top entry or 0, and popping never passes the floor. TAG and MEM
// have a few bytes more than the memory, so that even a read at the very
// top stays inside the interpreter's own arrays.
//
// Two loops run the program. The reference loop (RUN with stops, a trace
// or a step limit) runs every instruction through STEP, in which no access
// goes unchecked: a fault sets FAILED with its text and the instruction is
// finished harmlessly. The fast loop runs the decoded instructions of
// PROGRAM::FAST; its handlers test cheaply for the common case and hand
// every other case, faults included, to STEP, so that both loops behave
// the same by construction.
#include <algorithm>
#include <climits>
#include <cstring>
#include <istream>
#include <ostream>

#include "codegen/INSTRUCTIONS.h"
#include "run/MACHINE.h"

namespace KESTRIN::RUN {
namespace {

constexpr int SETBYTES = 8;
constexpr int SETMAX = 58;
constexpr int GUARD = 16;  // bytes of MEM and TAG beyond the memory

using SET = uint8_t[SETBYTES];

// A routine's activation. SL is the index in FRAMES of the frame its static
// link names (-1 for the main program); OPENBASE is the number of open calls
// that belong to its callers.
struct FRAME {
  int FP = MEMSIZE;
  int SL = -1;
  int RETPC = -1;    // address to return to
  int RETINDEX = -1; // index into PROG.CODE of the instruction there
  int CALLAT = -1;   // address of the call that made it
  int ROUTINE = 0;   // index into PROGRAM::ROUTINES of the routine entered
  size_t OPENBASE = 0;
};

// A call opened by MST or MSTF and not yet entered by CUP or CUPS.
struct OPENCALL {
  int FP = 0;
  int SL = -1;
};

// Standard input, read character by character. A line ends at a line feed,
// a carriage return, or a carriage return and line feed.
struct INPUT {
  std::istream& S;
  int PEEK() { return S.peek(); }
  bool ATEOF() { return PEEK() == std::char_traits<char>::eof(); }
  bool ATEOLN() {
    int C = PEEK();
    return C == std::char_traits<char>::eof() || C == '\n' || C == '\r';
  }
  // Takes one character; a line end is taken whole and given as '\n'.
  int GET() {
    int C = S.get();
    if (C == '\r') {
      if (S.peek() == '\n') S.get();
      return '\n';
    }
    return C;
  }
};

int S16(int V) {
  V &= 0xFFFF;
  return V >= 0x8000 ? V - 0x10000 : V;
}

}  // namespace

struct MACHINE {
  const PROGRAM& PROG;
  INPUT IN;
  std::ostream& OUT;
  std::vector<uint8_t> MEM = std::vector<uint8_t>(MEMSIZE + GUARD, 0);
  std::vector<uint8_t> TAG = std::vector<uint8_t>(MEMSIZE + GUARD, 0);
  int SP = MEMSIZE;
  int HEAPSTART = 0, HEAPTOP = 0;
  std::vector<FRAME> FRAMES;
  std::vector<OPENCALL> OPEN;
  int PC = 0;        // address of the instruction being executed
  int NEXTPC = 0;    // where control goes after it
  int INDEX = 0;     // index into PROG.CODE of the instruction at PC;
                     // CODE.size() past the end of the code
  // ENT may only be the first instruction a routine executes: it sets the
  // stack top, which is only sound while the frame has pushed nothing.
  // ENTINDEX is the index of that first instruction, -1 once it has run.
  int ENTINDEX = -1;
  bool FAILED = false;
  bool DONE = false;
  bool LOST = false;     // the fault is output that could not be written
  bool VIASTEP = false;  // control went past the end through STEP
  std::string FAULTTEXT;
  RESULT RES;      // the run so far
  int LAST = -1;   // index into PROG.CODE of the instruction last started
  std::vector<FASTOP> OWNFAST;  // when PROG.FAST was not made by LOAD
  const FASTOP* FAST = nullptr;

  MACHINE(const PROGRAM& P, std::istream& I, std::ostream& O) : PROG(P), IN{I}, OUT(O) {
    std::copy(PROG.OBJ.IMAGE.begin(), PROG.OBJ.IMAGE.end(), MEM.begin());
    HEAPSTART = HEAPTOP = PROG.CODESIZE() > 0 ? PROG.CODESIZE() : 1;
    if (PROG.FAST.size() == PROG.CODE.size() + 1) {
      FAST = PROG.FAST.data();
    } else {
      OWNFAST = TRANSLATE(PROG);
      FAST = OWNFAST.data();
    }
  }

  void FAULT(const std::string& TEXT) {
    if (FAILED) return;
    FAILED = true;
    FAULTTEXT = TEXT;
  }

  // The index of the instruction at address A; CODE.size() at the end of
  // the code, -1 inside an instruction or outside the code.
  int INDEXAT(int A) const {
    if (A == PROG.CODESIZE()) return int(PROG.CODE.size());
    return A >= 0 && A < PROG.CODESIZE() ? PROG.AT[A] : -1;
  }

  // ------------------------------------------------------------ memory

  bool READABLE(long A, long N) {
    if (A >= 0 && N >= 0 && A + N <= MEMSIZE) return true;
    FAULT("read of " + std::to_string(N) + " bytes at " + std::to_string(A) +
          " outside the memory");
    return false;
  }
  // Loads through a computed address may not touch the code: that is how a
  // NIL pointer (0) is caught.
  bool LOADABLE(long A, long N) {
    if (!READABLE(A, N)) return false;
    if (A >= HEAPSTART) return true;
    FAULT("load from address " + std::to_string(A) + ", below the heap (it starts at " +
          std::to_string(HEAPSTART) + "); a NIL or undefined pointer?");
    return false;
  }
  bool STORABLE(long A, long N) {
    if (A >= HEAPSTART && N >= 0 && A + N <= MEMSIZE) return true;
    if (A < HEAPSTART && A >= 0)
      FAULT("store to address " + std::to_string(A) + ", below the heap (it starts at " +
            std::to_string(HEAPSTART) + "); a NIL or undefined pointer?");
    else
      FAULT("store of " + std::to_string(N) + " bytes at " + std::to_string(A) +
            " outside the memory");
    return false;
  }
  int GET1(long A) { return READABLE(A, 1) ? MEM[A] : 0; }
  int GET2(long A) { return READABLE(A, 2) ? MEM[A] | MEM[A + 1] << 8 : 0; }
  void PUT1(long A, int V) {
    if (STORABLE(A, 1)) MEM[A] = uint8_t(V);
  }
  void PUT2(long A, int V) {
    if (!STORABLE(A, 2)) return;
    MEM[A] = uint8_t(V);
    MEM[A + 1] = uint8_t(V >> 8);
  }

  // ------------------------------------------------------------- stack

  // Sets a floor at SP: nothing at or above it may be popped.
  void FLOOR() { TAG[SP] = 0; }
  bool RESERVE(int N) {
    if (SP - N >= HEAPTOP && SP <= MEMSIZE) return true;
    FAULT("stack overflow: the stack has met the heap");
    return false;
  }
  void PUSH(int V) {
    if (!RESERVE(2)) return;
    SP -= 2;
    MEM[SP] = uint8_t(V);
    MEM[SP + 1] = uint8_t(V >> 8);
    TAG[SP] = 2;
  }
  void PUSHSET(const SET S) {
    if (!RESERVE(SETBYTES)) return;
    SP -= SETBYTES;
    std::memcpy(&MEM[SP], S, SETBYTES);
    TAG[SP] = SETBYTES;
  }
  // The size of the entry N places below the top, 0 if there is none.
  int ENTRYSIZE(int N = 0) const {
    int A = SP;
    for (int K = 0; K < N && A <= MEMSIZE && TAG[A] != 0; K++) A += TAG[A];
    return A <= MEMSIZE && A + TAG[A] <= MEMSIZE ? TAG[A] : 0;
  }
  bool POPPABLE(int SIZE) {
    int HAS = ENTRYSIZE();
    if (HAS == SIZE) return true;
    FAULT(HAS == 0            ? "stack underflow"
          : SIZE == SETBYTES ? "a value where a set was expected"
                              : "a set where a value was expected");
    return false;
  }
  // A cell as a signed value.
  int POP() {
    if (!POPPABLE(2)) return 0;
    int V = MEM[SP] | MEM[SP + 1] << 8;
    SP += 2;
    return S16(V);
  }
  int POPADDR() { return POP() & 0xFFFF; }
  void POPSET(SET S) {
    std::memset(S, 0, SETBYTES);
    if (!POPPABLE(SETBYTES)) return;
    std::memcpy(S, &MEM[SP], SETBYTES);
    SP += SETBYTES;
  }
  // The two operands of a comparison are both cells or both sets.
  bool BOTHSETS() {
    int R = ENTRYSIZE(0), L = ENTRYSIZE(1);
    if (R == SETBYTES && L == SETBYTES) return true;
    if (R == SETBYTES || L == SETBYTES) FAULT("a set compared with a value");
    return false;
  }

  // ------------------------------------------------------------ frames

  // The frame D static links out from the current one.
  int FRAMEOUT(int D) {
    int F = int(FRAMES.size()) - 1;
    for (int K = 0; K < D && F >= 0; K++) F = FRAMES[F].SL;
    if (F < 0) {
      FAULT("no frame " + std::to_string(D) + " levels out");
      return int(FRAMES.size()) - 1;
    }
    return F;
  }
  long VARADDR(int D, int OFFSET) { return long(FRAMES[FRAMEOUT(D)].FP) - OFFSET; }

  void OPENCALLOF(int D, bool FUNCTION) {
    if (FUNCTION) PUSH(0);
    OPENCALL C;
    C.SL = FRAMEOUT(D);
    C.FP = SP;
    if (!RESERVE(MARKSIZE)) return;
    SP -= MARKSIZE;
    FLOOR();
    OPEN.push_back(C);
  }

  void ENTER(int NUMBER) {
    if (OPEN.size() <= FRAMES.back().OPENBASE) {
      FAULT("a call without MST or MSTF");
      return;
    }
    auto IT = PROG.ENTRY.find(NUMBER);
    if (IT == PROG.ENTRY.end() || IT->second >= PROG.CODESIZE()) {
      FAULT("routine " + std::to_string(NUMBER) + " has no code");
      return;
    }
    OPENCALL C = OPEN.back();
    OPEN.pop_back();
    // The parameters stop being entries: they are the callee's now.
    FLOOR();
    FRAME F;
    F.FP = C.FP;
    F.SL = C.SL;
    F.RETPC = NEXTPC;
    F.RETINDEX = INDEXAT(NEXTPC);
    F.CALLAT = PC;
    F.ROUTINE = PROG.CODE[PROG.AT[IT->second]].ROUTINE;
    F.OPENBASE = OPEN.size();
    // The mark, for the record: static link, dynamic link, return address.
    PUT2(F.FP - 2, FRAMES[F.SL].FP);
    PUT2(F.FP - 4, FRAMES.back().FP);
    PUT2(F.FP - 6, F.RETPC);
    FRAMES.push_back(F);
    NEXTPC = IT->second;
    ENTINDEX = PROG.AT[IT->second];
  }

  void RETURN() {
    FRAME F = FRAMES.back();
    SP = F.FP;
    OPEN.resize(F.OPENBASE);
    FRAMES.pop_back();
    if (FRAMES.empty())
      DONE = true;
    else
      NEXTPC = F.RETPC;
  }

  void ENTRY(int N) {
    if (INDEX != ENTINDEX) {
      FAULT("ENT that is not the first instruction the routine executes");
      return;
    }
    long TOP = long(FRAMES.back().FP) - MARKSIZE - N;
    if (TOP < HEAPTOP) {
      FAULT("stack overflow: the stack has met the heap");
      return;
    }
    if (TOP < SP && SP <= MEMSIZE) std::memset(&MEM[TOP], 0, SP - TOP);
    SP = int(TOP);
    FLOOR();
    ENTINDEX = -1;
  }

  // ------------------------------------------------------------- loops

  // FOR: the four top entries are the control variable's address, the next
  // value, the limit and the flag (bit 0: a 2-byte variable, 4: counting
  // down; the machine sets bit 1 once the limit itself has been run).
  void FORLOOP(int BODY) {
    for (int K = 0; K < 4; K++)
      if (ENTRYSIZE(K) != 2 || SP + 8 > MEMSIZE) {
        FAULT("FOR without its four values on the stack");
        return;
      }
    int FLAG = GET2(SP);
    int LIMIT = S16(GET2(SP + 2));
    int NEXT = S16(GET2(SP + 4));
    int VAR = GET2(SP + 6);
    bool DOWN = FLAG & 4;
    if (!(FLAG & 2) && (DOWN ? NEXT >= LIMIT : NEXT <= LIMIT)) {
      if (FLAG & 1)
        PUT2(VAR, NEXT);
      else
        PUT1(VAR, NEXT);
      if (FAILED) return;
      if (NEXT == LIMIT)
        MEM[SP] = uint8_t(FLAG | 2);
      else
        PUT2(SP + 4, NEXT + (DOWN ? -1 : 1));
      NEXTPC = BODY;
      return;
    }
    for (int K = 0; K < 4; K++) POP();
  }

  void CASEJUMP(const OP& O) {
    int V = POP();
    if (FAILED) return;
    if (V >= O.LOW && V <= O.HIGH && O.TABLE[V - O.LOW] != 0)
      NEXTPC = O.TABLE[V - O.LOW];
    else if (O.ELSEADDR != 0)
      NEXTPC = O.ELSEADDR;
    else
      FAULT("CASE selector " + std::to_string(V) + " matches no label");
  }

  // -------------------------------------------------------------- sets

  static bool HAS(const SET S, int M) { return S[M / 8] & (0x80 >> (M % 8)); }

  void SETOP(int OPCODE) {
    SET R, L, RES;
    POPSET(R);
    POPSET(L);
    for (int J = 0; J < SETBYTES; J++) {
      if (OPCODE == OPC::UNI) RES[J] = L[J] | R[J];
      if (OPCODE == OPC::INT) RES[J] = L[J] & R[J];
      if (OPCODE == OPC::DIF) RES[J] = L[J] & ~R[J];
    }
    PUSHSET(RES);
  }

  // 147 is left <= right on sets (subset), 150 is "left is not a superset
  // of right" and 153 equality.
  void SETCOMPARE(int OPCODE) {
    SET R, L;
    POPSET(R);
    POPSET(L);
    bool SUB = true, SUPER = true, EQUAL = true;
    for (int J = 0; J < SETBYTES; J++) {
      SUB = SUB && (L[J] & ~R[J]) == 0;
      SUPER = SUPER && (R[J] & ~L[J]) == 0;
      EQUAL = EQUAL && L[J] == R[J];
    }
    PUSH(OPCODE == OPC::LES ? SUB : OPCODE == OPC::EQU ? !SUPER : EQUAL);
  }

  void MEMBER() {
    SET S;
    POPSET(S);
    int V = POP();
    PUSH(V >= 0 && V <= SETMAX && HAS(S, V));
  }

  void SINGLETON() {
    int V = POP();
    if (V < 0 || V > SETMAX) {
      FAULT("set member " + std::to_string(V) + " outside 0..58");
      return;
    }
    SET S = {};
    S[V / 8] = uint8_t(0x80 >> (V % 8));
    PUSHSET(S);
  }

  // Strings, arrays and records: byte by byte, unsigned.
  void BLOCKCOMPARE(int OPCODE, int SIZE) {
    int R = POPADDR(), L = POPADDR();
    if (FAILED || !READABLE(L, SIZE) || !READABLE(R, SIZE)) return;
    int C = std::memcmp(&MEM[L], &MEM[R], SIZE);
    PUSH(OPCODE == OPC::LEQM ? C <= 0 : OPCODE == OPC::LESM ? C < 0 : C == 0);
  }

  void MOVE(int SIZE) {
    int SRC = POPADDR(), DST = POPADDR();
    if (FAILED || !READABLE(SRC, SIZE) || !STORABLE(DST, SIZE)) return;
    std::memmove(&MEM[DST], &MEM[SRC], SIZE);
  }

  // --------------------------------------------------------- arithmetic

  void ARITH(int OPCODE) {
    int R = POP(), L = POP();
    if (FAILED) return;
    switch (OPCODE) {
      case OPC::ADI: PUSH(L + R); break;
      case OPC::SBI: PUSH(L - R); break;
      case OPC::MPI: PUSH(int(unsigned(L) * unsigned(R))); break;
      case OPC::AND: PUSH(L & R); break;
      case OPC::IOR: PUSH(L | R); break;
      case OPC::DVI:
      case OPC::MOD:
        if (R == 0) {
          FAULT(OPCODE == OPC::DVI ? "division by zero" : "MOD by zero");
          return;
        }
        PUSH(OPCODE == OPC::DVI ? L / R : L % R);
        break;
    }
  }

  void COMPARE(int OPCODE) {
    int R = POP(), L = POP();
    PUSH(OPCODE == OPC::LEQ ? L <= R : OPCODE == OPC::LES ? L < R : L == R);
  }

  // ---------------------------------------------------- standard routines

  void WRITEPADDED(const std::string& TEXT, int WIDTH) {
    if (WIDTH > int(TEXT.size())) OUT << std::string(WIDTH - TEXT.size(), ' ');
    OUT << TEXT;
  }

  void WRITESTRING() {
    int LEN = POP(), WIDTH = POP(), ADDR = POPADDR();
    if (FAILED) return;
    if (LEN < 0) {
      FAULT("string of length " + std::to_string(LEN));
      return;
    }
    if (!READABLE(ADDR, LEN)) return;
    std::string TEXT(MEM.begin() + ADDR, MEM.begin() + ADDR + LEN);
    if (WIDTH < LEN) TEXT.resize(WIDTH < 0 ? 0 : WIDTH);
    WRITEPADDED(TEXT, WIDTH);
  }

  void READINTEGER() {
    int ADDR = POPADDR();
    if (FAILED || !STORABLE(ADDR, 2)) return;
    while (!IN.ATEOF() && (IN.ATEOLN() || IN.PEEK() == ' ' || IN.PEEK() == '\t')) IN.GET();
    bool NEGATIVE = false;
    if (IN.PEEK() == '+' || IN.PEEK() == '-') NEGATIVE = IN.GET() == '-';
    long V = 0;
    int DIGITS = 0;
    while (IN.PEEK() >= '0' && IN.PEEK() <= '9') {
      V = V * 10 + (IN.GET() - '0');
      DIGITS++;
      if (V > 32768) {
        FAULT("READ of a number outside the INTEGER range");
        return;
      }
    }
    if (DIGITS == 0) {
      int C = IN.PEEK();
      FAULT(IN.ATEOF() ? std::string("READ of an INTEGER at the end of the input")
                       : "READ of an INTEGER found the character code " + std::to_string(C));
      return;
    }
    if (NEGATIVE) V = -V;
    if (V > 32767) {
      FAULT("READ of a number outside the INTEGER range");
      return;
    }
    PUT2(ADDR, int(V));
  }

  void READCHARACTER() {
    int ADDR = POPADDR();
    if (FAILED || !STORABLE(ADDR, 1)) return;
    if (IN.ATEOF()) {
      FAULT("READ of a CHAR at the end of the input");
      return;
    }
    int C = IN.GET();
    PUT1(ADDR, C == '\n' ? ' ' : C);
  }

  void SKIPLINE() {
    while (!IN.ATEOF())
      if (IN.GET() == '\n') break;
  }

  void NEWBLOCK() {
    int SIZE = POPADDR(), ADDR = POPADDR();
    if (FAILED || !STORABLE(ADDR, 2)) return;
    if (long(HEAPTOP) + SIZE > SP) {
      FAULT("NEW: the heap has met the stack");
      return;
    }
    int AT = HEAPTOP;
    std::memset(&MEM[AT], 0, SIZE);
    HEAPTOP += SIZE;
    PUT2(ADDR, AT);
  }

  void RELEASEBLOCK() {
    int P = POPADDR();
    if (FAILED) return;
    if (P < HEAPSTART || P > HEAPTOP) {
      FAULT("RELEASE of " + std::to_string(P) + ", which is no address of the heap in use");
      return;
    }
    HEAPTOP = P;
  }

  void STANDARD(int NUMBER) {
    switch (NUMBER) {
      case SPWRITEINT: {
        int WIDTH = POP(), V = POP();
        if (!FAILED) WRITEPADDED(std::to_string(V), WIDTH);
        break;
      }
      case SPWRITECHAR: {
        int WIDTH = POP(), V = POP();
        if (!FAILED) WRITEPADDED(std::string(1, char(V)), WIDTH);
        break;
      }
      case SPWRITESTR: WRITESTRING(); break;
      case SPREADINT: READINTEGER(); break;
      case SPREADLN: SKIPLINE(); break;
      case SPREADCHAR: READCHARACTER(); break;
      case SPWRITELN: OUT << '\n'; break;
      case SPNEW: NEWBLOCK(); break;
      case SPEOF: PUSH(IN.ATEOF()); break;
      case SPRELEASE: RELEASEBLOCK(); break;
      case SPEOLN: PUSH(IN.ATEOLN()); break;
      case SPODD: PUSH(POP() & 1); break;
      default: FAULT("there is no standard routine " + std::to_string(NUMBER));
    }
    if (!OUT) OUTPUTLOST("standard output cannot be written");
  }

  void OUTPUTLOST(const std::string& TEXT) {
    if (FAILED) return;
    FAULT(TEXT);
    LOST = true;
  }

  // ------------------------------------------------------------ dispatch

  // Runs the instruction O, the one at INDEX, by the reference rules.
  void STEP(const OP& O) {
    const int CODE = O.OPCODE;
    if (CODE < 0 || O.CUT) {
      FAULT(CODE < 0 ? "byte " + std::to_string(MEM[O.ADDRESS]) + " is not an instruction"
                    : std::string("the instruction is cut off by the end of its routine"));
      return;
    }
    if (CODE < OPC::LDA1) return PUSH(CODE);
    if (CODE < OPC::MST) return PUSH(int(VARADDR(O.LEVEL, O.OPERAND)));
    if (CODE < OPC::MSTF) return OPENCALLOF(O.LEVEL, false);
    if (CODE < OPC::LOD1) return OPENCALLOF(O.LEVEL, true);
    if (CODE < OPC::LOD2) return PUSH(GET1(VARADDR(O.LEVEL, O.OPERAND)));
    if (CODE < OPC::STR1) return PUSH(GET2(VARADDR(O.LEVEL, O.OPERAND)));
    if (CODE < OPC::STR2) {
      int V = POP();
      return PUT1(VARADDR(O.LEVEL, O.OPERAND), V);
    }
    if (CODE < OPC::LEQ) {
      int V = POP();
      return PUT2(VARADDR(O.LEVEL, O.OPERAND), V);
    }
    switch (CODE) {
      case OPC::LEQ: COMPARE(CODE); break;
      case OPC::LES:
      case OPC::EQU:
        if (BOTHSETS())
          SETCOMPARE(CODE);
        else
          COMPARE(CODE);
        break;
      case OPC::EQUS: SETCOMPARE(CODE); break;
      case OPC::FOR: FORLOOP(O.OPERAND); break;
      case OPC::LEQM: case OPC::LESM: case OPC::EQUM: BLOCKCOMPARE(CODE, O.OPERAND); break;
      case OPC::LDI1: {
        int A = POPADDR();
        if (!FAILED && LOADABLE(A, 1)) PUSH(MEM[A]);
        break;
      }
      case OPC::LDI2: {
        int A = POPADDR();
        if (!FAILED && LOADABLE(A, 2)) PUSH(GET2(A));
        break;
      }
      case OPC::LDI8: {
        int A = POPADDR();
        if (!FAILED && LOADABLE(A, SETBYTES)) PUSHSET(&MEM[A]);
        break;
      }
      case OPC::STI1: case OPC::STI2: {
        int V = POP(), A = POPADDR();
        if (FAILED) break;
        if (CODE == OPC::STI1)
          PUT1(A, V);
        else
          PUT2(A, V);
        break;
      }
      case OPC::STI8: {
        SET S;
        POPSET(S);
        int A = POPADDR();
        if (!FAILED && STORABLE(A, SETBYTES)) std::memcpy(&MEM[A], S, SETBYTES);
        break;
      }
      case OPC::LDCIW: PUSH(O.OPERAND); break;
      case OPC::LDCN: PUSH(-O.OPERAND); break;
      case OPC::RET: RETURN(); break;
      case OPC::ADI: case OPC::SBI: case OPC::MPI: case OPC::DVI: case OPC::MOD:
      case OPC::AND: case OPC::IOR:
        ARITH(CODE);
        break;
      case OPC::DIF: case OPC::INT: case OPC::UNI: SETOP(CODE); break;
      case OPC::INN: MEMBER(); break;
      case OPC::NGI: PUSH(-POP()); break;
      case OPC::NOT: PUSH(POP() == 0); break;
      case OPC::SGS: SINGLETON(); break;
      case OPC::FJP:
        if (POP() == 0 && !FAILED) NEXTPC = O.OPERAND;
        break;
      case OPC::UJP: NEXTPC = O.OPERAND; break;
      case OPC::DEC: PUSH(POP() - O.OPERAND); break;
      case OPC::INC: PUSH(POP() + O.OPERAND); break;
      case OPC::DEC1: PUSH(POP() - 1); break;
      case OPC::INC1: PUSH(POP() + 1); break;
      case OPC::ENT: ENTRY(O.OPERAND); break;
      case OPC::XJP: CASEJUMP(O); break;
      case OPC::MOV: MOVE(O.OPERAND); break;
      case OPC::LDCS: PUSHSET(&PROG.OBJ.IMAGE[O.ADDRESS + 1]); break;
      case OPC::LCA: PUSH(O.ADDRESS + 2); break;
      case OPC::CSP: STANDARD(O.OPERAND); break;
      case OPC::CUP: case OPC::CUPS: ENTER(O.OPERAND); break;
      case OPC::CXP:
        FAULT("external routine " + std::to_string(O.OPERAND) + " is not available here");
        break;
      case OPC::FRB: PUSH(POP() & 0xFF); break;
      case OPC::LDCE: {
        SET S = {};
        PUSHSET(S);
        break;
      }
      default: FAULT("opcode " + std::to_string(CODE) + " is not an instruction");
    }
  }

  // An error is reported in the routine of the instruction at PC, or, when
  // control left the code, in that of the instruction that sent it there.
  void STOP(OUTCOME END, const std::string& MESSAGE) {
    RES.END = END;
    RES.MESSAGE = MESSAGE;
    RES.ADDRESS = PC;
    RES.ROUTINE = LAST >= 0 ? PROG.ROUTINES[PROG.CODE[LAST].ROUTINE].NAME : "";
  }

  // Runs the instruction at INDEX by STEP and moves on; false when the run
  // has ended (RES says how).
  bool STEPONE() {
    const OP& O = PROG.CODE[INDEX];
    LAST = INDEX;
    PC = O.ADDRESS;
    NEXTPC = O.ADDRESS + O.LENGTH;
    STEP(O);
    RES.STEPS++;
    if (FAILED) {
      STOP(LOST ? OUTCOME::OUTPUTFAILED : OUTCOME::RUNTIMEERROR, FAULTTEXT);
      return false;
    }
    if (DONE) {
      RES.ADDRESS = PC;
      return false;
    }
    PC = NEXTPC;
    INDEX = INDEXAT(PC);
    VIASTEP = true;
    if (INDEX < 0) {
      STOP(OUTCOME::RUNTIMEERROR, "control reached an address inside an instruction");
      FAILED = true;
      return false;
    }
    return true;
  }

  // Control has reached the end of the code.
  void PASTEND() {
    PC = PROG.CODESIZE();
    if (!VIASTEP) LAST = int(PROG.CODE.size()) - 1;
    STOP(OUTCOME::RUNTIMEERROR, "control ran past the end of the code");
    FAILED = true;
  }

  template <bool LABELS>
  bool FASTRUN(long long FASTLIMIT);
  static std::vector<FASTOP> TRANSLATE(const PROGRAM& PROG);
};

// --------------------------------------------------------- the fast loop
//
// Each instruction of PROGRAM::CODE becomes a FASTOP: a handler KIND, the
// level difference and one operand, with jump targets turned into indexes
// into the same array; one more FASTOP stands for the end of the code. The
// loop keeps SP, the frame base and the step count in locals. A handler
// checks what the common case needs (the entries' sizes in TAG, an address
// against the memory's bounds, the stack against the heap) before it
// changes anything; when a check fails it hands the instruction to STEP,
// which does the same work with every check and reports the fault.

namespace {

#define KESTRIN_FASTKINDS(X)                                                             \
  X(GENERIC) X(PASTEND) X(LDC) X(LDA0) X(LOD10) X(LOD20) X(STR10) X(STR20) X(LODN1) \
  X(LODN2) X(STRN1) X(STRN2) X(LEQ) X(LES) X(EQU) X(ADI) X(SBI) X(MPI) X(AND) X(IOR) \
  X(DVI) X(MOD) X(NGI) X(NOT) X(FRB) X(INC) X(FJP) X(UJP) X(LDI1) X(LDI2) X(STI1)     \
  X(STI2) X(FOR) X(MST) X(MSTF) X(CUP) X(ENT) X(RET)

enum FASTKIND : uint16_t {
#define KESTRIN_ENUM(K) F##K,
  KESTRIN_FASTKINDS(KESTRIN_ENUM)
#undef KESTRIN_ENUM
};

inline int LOAD16(const uint8_t* P) { return P[0] | P[1] << 8; }
inline void STORE16(uint8_t* P, int V) {
  P[0] = uint8_t(V);
  P[1] = uint8_t(V >> 8);
}

}  // namespace

std::vector<FASTOP> MACHINE::TRANSLATE(const PROGRAM& PROG) {
  std::vector<FASTOP> X(PROG.CODE.size() + 1);
  auto TARGET = [&](int ADDRESS) {
    int I = ADDRESS >= 0 && ADDRESS < PROG.CODESIZE() ? PROG.AT[ADDRESS] : -1;
    return I;
  };
  for (size_t K = 0; K < PROG.CODE.size(); K++) {
    const OP& O = PROG.CODE[K];
    FASTOP& F = X[K];
    F.KIND = FGENERIC;
    F.LEVEL = uint8_t(O.LEVEL);
    F.A = O.OPERAND;
    const int C = O.OPCODE;
    if (C < 0 || O.CUT) continue;
    const bool NEAR = O.LEVEL == 0;
    if (C < OPC::LDA1) {
      F.KIND = FLDC;
    } else if (C < OPC::MST) {
      if (NEAR) F.KIND = FLDA0;
    } else if (C < OPC::LOD1) {
      F.KIND = C < OPC::MSTF ? FMST : FMSTF;
    } else if (C >= OPC::LOD1 && C < OPC::LEQ) {
      static const uint16_t KINDS[2][4] = {{FLODN1, FLODN2, FSTRN1, FSTRN2},
                                           {FLOD10, FLOD20, FSTR10, FSTR20}};
      F.KIND = KINDS[NEAR][(C - OPC::LOD1) / 16];
    } else {
      switch (C) {
        case OPC::LEQ: F.KIND = FLEQ; break;
        case OPC::LES: F.KIND = FLES; break;
        case OPC::EQU: F.KIND = FEQU; break;
        case OPC::ADI: F.KIND = FADI; break;
        case OPC::SBI: F.KIND = FSBI; break;
        case OPC::MPI: F.KIND = FMPI; break;
        case OPC::AND: F.KIND = FAND; break;
        case OPC::IOR: F.KIND = FIOR; break;
        case OPC::DVI: F.KIND = FDVI; break;
        case OPC::MOD: F.KIND = FMOD; break;
        case OPC::NGI: F.KIND = FNGI; break;
        case OPC::NOT: F.KIND = FNOT; break;
        case OPC::FRB: F.KIND = FFRB; break;
        case OPC::LDCIW: F.KIND = FLDC; break;
        case OPC::LDCN: F.KIND = FLDC, F.A = -O.OPERAND; break;
        case OPC::LCA: F.KIND = FLDC, F.A = O.ADDRESS + 2; break;
        case OPC::INC: F.KIND = FINC; break;
        case OPC::DEC: F.KIND = FINC, F.A = -O.OPERAND; break;
        case OPC::INC1: F.KIND = FINC, F.A = 1; break;
        case OPC::DEC1: F.KIND = FINC, F.A = -1; break;
        case OPC::LDI1: F.KIND = FLDI1; break;
        case OPC::LDI2: F.KIND = FLDI2; break;
        case OPC::STI1: F.KIND = FSTI1; break;
        case OPC::STI2: F.KIND = FSTI2; break;
        case OPC::ENT: F.KIND = FENT; break;
        case OPC::RET: F.KIND = FRET; break;
        case OPC::CUP: case OPC::CUPS: {
          // the index of the routine's first instruction; none: left to STEP
          auto E = PROG.ENTRY.find(O.OPERAND);
          F.A = E == PROG.ENTRY.end() ? -1 : TARGET(E->second);
          if (F.A >= 0) F.KIND = FCUP;
          break;
        }
        case OPC::FJP: case OPC::UJP: case OPC::FOR:
          // the loader has checked every target; one that is not an
          // instruction's start is left to STEP
          F.A = TARGET(O.OPERAND);
          if (F.A >= 0) F.KIND = C == OPC::FJP ? FFJP : C == OPC::UJP ? FUJP : FFOR;
          F.BACK = F.A <= int(K);
          break;
      }
    }
  }
  X.back().KIND = FPASTEND;
  return X;
}

void PREPARE(PROGRAM& PROG) { PROG.FAST = MACHINE::TRANSLATE(PROG); }

#if defined(__GNUC__)
#define KESTRIN_COMPUTED_GOTO 1
#else
#define KESTRIN_COMPUTED_GOTO 0
#endif

// LABELS: dispatch through a table of label addresses, one jump per
// handler; otherwise through one switch, the portable way. Once the step
// count has reached FASTLIMIT the loop hands over, at the next backward jump
// call, return or rare instruction, and returns true: then the reference loop goes on
// (a step limit is exact there). False: the run has ended.
template <bool LABELS>
bool MACHINE::FASTRUN(long long FASTLIMIT) {
  const FASTOP* const X = FAST;
  uint8_t* const M = MEM.data();
  uint8_t* const T = TAG.data();
  const int HEAPSTARTL = HEAPSTART;
  int SP = this->SP, HEAPTOPL = HEAPTOP, FP = FRAMES.back().FP;
  long long STEPS = RES.STEPS;
  const FASTOP* IP = X + INDEX;
#if KESTRIN_COMPUTED_GOTO
#define KESTRIN_LABEL(K) &&L##K,
  static void* const TABLE[] = {KESTRIN_FASTKINDS(KESTRIN_LABEL)};
#undef KESTRIN_LABEL
#define DISPATCH()                                  \
  do {                                              \
    if constexpr (LABELS) goto* TABLE[IP->KIND];    \
    goto TOP;                                       \
  } while (0)
#else
#define DISPATCH() goto TOP
#endif
#define NEXT()  \
  do {          \
    STEPS++;    \
    IP++;       \
    DISPATCH(); \
  } while (0)
#define JUMP(TO)                                  \
  do {                                            \
    STEPS++;                                      \
    const bool BACK_ = IP->BACK;                  \
    IP = X + (TO);                                \
    if (BACK_ && STEPS >= FASTLIMIT) goto HANDOVER; \
    DISPATCH();                                   \
  } while (0)
#define CELLS1 (T[SP] == 2)
#define CELLS2 (T[SP] == 2 && T[SP + 2] == 2)
#define ROOM (SP - 2 >= HEAPTOPL)
#define PUSH2(V)            \
  do {                      \
    SP -= 2;                \
    STORE16(M + SP, (V));   \
    T[SP] = 2;              \
  } while (0)
// the top cell, signed
#define TOP1 S16(LOAD16(M + SP))
#define BELOW1 S16(LOAD16(M + SP + 2))
#define BINARY(EXPR)                \
  do {                              \
    if (!CELLS2) goto LGENERIC;     \
    const int R = TOP1, L = BELOW1; \
    SP += 2;                        \
    STORE16(M + SP, (EXPR));        \
    NEXT();                         \
  } while (0)
// The frame base D static links out; -1 when there is none.
#define FRAMEBASE(D, OUTFP)                                            \
  do {                                                                 \
    int F_ = int(FRAMES.size()) - 1;                                   \
    for (int K_ = 0; K_ < (D) && F_ >= 0; K_++) F_ = FRAMES[F_].SL;    \
    OUTFP = F_ < 0 ? -1 : FRAMES[F_].FP;                               \
  } while (0)

TOP:
  switch (IP->KIND) {
#define KESTRIN_CASE(K) \
  case F##K:            \
    goto L##K;
    KESTRIN_FASTKINDS(KESTRIN_CASE)
#undef KESTRIN_CASE
  }

LGENERIC:
  if (STEPS >= FASTLIMIT) goto HANDOVER;
  this->SP = SP;
  RES.STEPS = STEPS;
  INDEX = int(IP - X);
  if (!STEPONE()) return false;
  SP = this->SP;
  HEAPTOPL = HEAPTOP;
  FP = FRAMES.back().FP;
  STEPS = RES.STEPS;
  IP = X + INDEX;
  VIASTEP = IP->KIND == FPASTEND;
  DISPATCH();

LPASTEND:
  this->SP = SP;
  RES.STEPS = STEPS;
  INDEX = int(IP - X);
  PASTEND();
  return false;

LLDC:
  if (!ROOM) goto LGENERIC;
  PUSH2(IP->A);
  NEXT();

LLDA0:
  if (!ROOM) goto LGENERIC;
  PUSH2(FP - IP->A);
  NEXT();

LLOD10: {
  const int A = FP - IP->A;
  if (unsigned(A) > MEMSIZE - 1 || !ROOM) goto LGENERIC;
  PUSH2(M[A]);
  NEXT();
}

LLOD20: {
  const int A = FP - IP->A;
  if (unsigned(A) > MEMSIZE - 2 || !ROOM) goto LGENERIC;
  PUSH2(LOAD16(M + A));
  NEXT();
}

LSTR10: {
  const int A = FP - IP->A;
  if (!CELLS1 || A < HEAPSTARTL || A > MEMSIZE - 1) goto LGENERIC;
  M[A] = M[SP];
  SP += 2;
  NEXT();
}

LSTR20: {
  const int A = FP - IP->A;
  if (!CELLS1 || A < HEAPSTARTL || A > MEMSIZE - 2) goto LGENERIC;
  M[A] = M[SP];
  M[A + 1] = M[SP + 1];
  SP += 2;
  NEXT();
}

LLODN1:
LLODN2: {
  int B;
  FRAMEBASE(IP->LEVEL, B);
  const int N = IP->KIND == FLODN1 ? 1 : 2;
  const int A = B - IP->A;
  if (B < 0 || unsigned(A) > unsigned(MEMSIZE - N) || !ROOM) goto LGENERIC;
  PUSH2(N == 1 ? M[A] : LOAD16(M + A));
  NEXT();
}

LSTRN1:
LSTRN2: {
  int B;
  FRAMEBASE(IP->LEVEL, B);
  const int N = IP->KIND == FSTRN1 ? 1 : 2;
  const int A = B - IP->A;
  if (B < 0 || !CELLS1 || A < HEAPSTARTL || A > MEMSIZE - N) goto LGENERIC;
  M[A] = M[SP];
  if (N == 2) M[A + 1] = M[SP + 1];
  SP += 2;
  NEXT();
}

LLEQ:
  BINARY(L <= R);
LLES:
  BINARY(L < R);
LEQU:
  BINARY(L == R);
LADI:
  BINARY(L + R);
LSBI:
  BINARY(L - R);
LMPI:
  BINARY(int(unsigned(L) * unsigned(R)));
LAND:
  BINARY(L & R);
LIOR:
  BINARY(L | R);

LDVI:
  if (!CELLS2 || LOAD16(M + SP) == 0) goto LGENERIC;
  BINARY(L / R);
LMOD:
  if (!CELLS2 || LOAD16(M + SP) == 0) goto LGENERIC;
  BINARY(L % R);

LNGI:
  if (!CELLS1) goto LGENERIC;
  STORE16(M + SP, -TOP1);
  NEXT();
LNOT:
  if (!CELLS1) goto LGENERIC;
  STORE16(M + SP, TOP1 == 0);
  NEXT();
LFRB:
  if (!CELLS1) goto LGENERIC;
  M[SP + 1] = 0;
  NEXT();
LINC:
  if (!CELLS1) goto LGENERIC;
  STORE16(M + SP, TOP1 + IP->A);
  NEXT();

LFJP:
  if (!CELLS1) goto LGENERIC;
  SP += 2;
  if (LOAD16(M + SP - 2) == 0) JUMP(IP->A);
  NEXT();
LUJP:
  JUMP(IP->A);

LLDI1: {
  if (!CELLS1) goto LGENERIC;
  const int A = LOAD16(M + SP);
  if (A < HEAPSTARTL || A > MEMSIZE - 1) goto LGENERIC;
  STORE16(M + SP, M[A]);
  NEXT();
}
LLDI2: {
  if (!CELLS1) goto LGENERIC;
  const int A = LOAD16(M + SP);
  if (A < HEAPSTARTL || A > MEMSIZE - 2) goto LGENERIC;
  STORE16(M + SP, LOAD16(M + A));
  NEXT();
}
LSTI1: {
  if (!CELLS2) goto LGENERIC;
  const int A = LOAD16(M + SP + 2);
  if (A < HEAPSTARTL || A > MEMSIZE - 1) goto LGENERIC;
  M[A] = M[SP];
  SP += 4;
  NEXT();
}
LSTI2: {
  if (!CELLS2) goto LGENERIC;
  const int A = LOAD16(M + SP + 2);
  if (A < HEAPSTARTL || A > MEMSIZE - 2) goto LGENERIC;
  M[A] = M[SP];
  M[A + 1] = M[SP + 1];
  SP += 4;
  NEXT();
}

LFOR: {
  if (!(CELLS2 && T[SP + 4] == 2 && T[SP + 6] == 2) || SP > MEMSIZE - 8) goto LGENERIC;
  const int FLAG = LOAD16(M + SP), LIMIT = S16(LOAD16(M + SP + 2));
  const int NEXTV = S16(LOAD16(M + SP + 4)), VAR = LOAD16(M + SP + 6);
  const bool DOWN = FLAG & 4;
  if (!(FLAG & 2) && (DOWN ? NEXTV >= LIMIT : NEXTV <= LIMIT)) {
    const int N = FLAG & 1 ? 2 : 1;
    if (VAR < HEAPSTARTL || VAR > MEMSIZE - N) goto LGENERIC;
    M[VAR] = uint8_t(NEXTV);
    if (N == 2) M[VAR + 1] = uint8_t(NEXTV >> 8);
    if (NEXTV == LIMIT)
      M[SP] = uint8_t(FLAG | 2);
    else
      STORE16(M + SP + 4, NEXTV + (DOWN ? -1 : 1));
    JUMP(IP->A);
  }
  SP += 8;
  NEXT();
}

// Calls. MST and MSTF open a call with the static link D levels out; CUP
// enters the routine at the index A; ENT, only as a routine's first
// instruction, reserves its frame; RET returns to the caller (the main
// program's RET, which ends the run, is left to STEP).
LMST:
LMSTF: {
  const bool FUNCTION = IP->KIND == FMSTF;
  int F = int(FRAMES.size()) - 1;
  for (int K = 0; K < IP->LEVEL && F >= 0; K++) F = FRAMES[F].SL;
  if (F < 0 || SP - (FUNCTION ? 2 + MARKSIZE : MARKSIZE) < HEAPTOPL) goto LGENERIC;
  if (FUNCTION) PUSH2(0);
  OPEN.push_back({SP, F});
  SP -= MARKSIZE;
  T[SP] = 0;
  NEXT();
}

LCUP: {
  if (STEPS >= FASTLIMIT) goto HANDOVER;  // calls and returns move back too
  if (OPEN.size() <= FRAMES.back().OPENBASE) goto LGENERIC;
  const OP& O = PROG.CODE[IP - X];
  const OPENCALL C = OPEN.back();
  if (C.FP - MARKSIZE < HEAPSTARTL || C.FP > MEMSIZE) goto LGENERIC;
  OPEN.pop_back();
  T[SP] = 0;
  FRAME NEW;
  NEW.FP = C.FP;
  NEW.SL = C.SL;
  NEW.RETPC = O.ADDRESS + O.LENGTH;
  NEW.RETINDEX = INDEXAT(NEW.RETPC);
  NEW.CALLAT = O.ADDRESS;
  NEW.ROUTINE = PROG.CODE[IP->A].ROUTINE;
  NEW.OPENBASE = OPEN.size();
  STORE16(M + C.FP - 2, FRAMES[C.SL].FP);
  STORE16(M + C.FP - 4, FP);
  STORE16(M + C.FP - 6, NEW.RETPC);
  FRAMES.push_back(NEW);
  FP = C.FP;
  ENTINDEX = IP->A;
  STEPS++;
  IP = X + IP->A;
  DISPATCH();
}

LENT: {
  const int TOP = FP - MARKSIZE - IP->A;
  if (int(IP - X) != ENTINDEX || TOP < HEAPTOPL) goto LGENERIC;
  if (TOP < SP) std::memset(M + TOP, 0, SP - TOP);
  SP = TOP;
  T[SP] = 0;
  ENTINDEX = -1;
  NEXT();
}

LRET: {
  if (STEPS >= FASTLIMIT) goto HANDOVER;
  const FRAME& F = FRAMES.back();
  if (FRAMES.size() == 1 || F.RETINDEX < 0 || F.RETINDEX >= int(PROG.CODE.size()))
    goto LGENERIC;
  SP = F.FP;
  const int BACKTO = F.RETINDEX;
  OPEN.resize(F.OPENBASE);
  FRAMES.pop_back();
  FP = FRAMES.back().FP;
  STEPS++;
  IP = X + BACKTO;
  DISPATCH();
}

HANDOVER:
  this->SP = SP;
  RES.STEPS = STEPS;
  INDEX = int(IP - X);
  PC = INDEX < int(PROG.CODE.size()) ? PROG.CODE[INDEX].ADDRESS : PROG.CODESIZE();
  return true;
#undef DISPATCH
#undef NEXT
#undef JUMP
#undef CELLS1
#undef CELLS2
#undef ROOM
#undef PUSH2
#undef TOP1
#undef BELOW1
#undef BINARY
#undef FRAMEBASE
}

// ------------------------------------------------------------- running

void MACHINEFREE::operator()(MACHINE* M) const { delete M; }

MACHINEHANDLE START(const PROGRAM& PROG, std::istream& IN, std::ostream& OUT) {
  MACHINEHANDLE H(new MACHINE(PROG, IN, OUT));
  MACHINE& M = *H;
  // The main program is entered like a procedure called from outside.
  FRAME MAIN;
  auto ENTRY = PROG.ENTRY.find(0);
  M.SP = MEMSIZE - MARKSIZE;
  M.FLOOR();
  if (ENTRY == PROG.ENTRY.end()) {
    M.RES.END = OUTCOME::RUNTIMEERROR;
    M.RES.MESSAGE = "there is no main program";
    M.DONE = true;
    M.FRAMES.push_back(MAIN);
    return H;
  }
  M.PC = ENTRY->second;
  M.INDEX = M.INDEXAT(M.PC);
  M.LAST = M.PC < PROG.CODESIZE() ? PROG.AT[M.PC] : -1;
  M.ENTINDEX = M.INDEX;
  M.VIASTEP = true;  // a main program past the end names no routine
  MAIN.ROUTINE = M.LAST >= 0 ? PROG.CODE[M.LAST].ROUTINE : 0;
  M.FRAMES.push_back(MAIN);
  return H;
}

namespace {

// Stops that only the reference loop looks for.
bool PLAIN(const STOPWHEN& WHEN) {
  return WHEN.STEPS < 0 && WHEN.ADDRESS < 0 && !WHEN.BEFORE && !WHEN.TRACE;
}

}  // namespace

RESULT RUN(MACHINE& M, const STOPWHEN& WHEN) {
  const PROGRAM& PROG = M.PROG;
  RESULT& RES = M.RES;
  if (M.DONE || M.FAILED) return RES;
  RES.END = OUTCOME::FINISHED;
  RES.MESSAGE.clear();
  bool REFERENCE = !PLAIN(WHEN) || WHEN.USE == LOOP::REFERENCE || M.INDEX < 0;
  if (!REFERENCE) {
    // Between two looks at the step count the fast loop runs at most one
    // stretch of forward code, shorter than the code.
    const long long STRETCH = (long long)PROG.CODE.size() + 1;
    long long LIMIT = WHEN.MAXSTEPS < 0 ? LLONG_MAX : WHEN.MAXSTEPS - STRETCH;
    if (RES.STEPS < LIMIT) {
#if KESTRIN_COMPUTED_GOTO
      REFERENCE = WHEN.USE == LOOP::PORTABLE ? M.FASTRUN<false>(LIMIT) : M.FASTRUN<true>(LIMIT);
#else
      REFERENCE = M.FASTRUN<false>(LIMIT);
#endif
    } else {
      REFERENCE = true;
    }
  }
  if (REFERENCE && !M.DONE && !M.FAILED) {
    // The reference loop: every stop asked for is looked at before each
    // instruction.
    for (long long THIS = 0;; THIS++) {
      if (M.INDEX < 0 || M.INDEX == int(PROG.CODE.size())) {
        if (M.INDEX < 0) {
          M.STOP(OUTCOME::RUNTIMEERROR, "control reached an address inside an instruction");
          M.FAILED = true;
        } else {
          M.PASTEND();
        }
        break;
      }
      M.LAST = M.INDEX;
      if (WHEN.MAXSTEPS >= 0 && RES.STEPS >= WHEN.MAXSTEPS) {
        M.STOP(OUTCOME::STEPLIMIT, "stopped after " + std::to_string(RES.STEPS) + " steps");
        break;
      }
      if (THIS > 0 && ((WHEN.STEPS >= 0 && THIS >= WHEN.STEPS) || M.PC == WHEN.ADDRESS ||
                       (WHEN.BEFORE && WHEN.BEFORE(M, M.PC)))) {
        M.STOP(OUTCOME::STOPPED, "");
        break;
      }
      if (THIS == 0 && WHEN.STEPS == 0) {
        M.STOP(OUTCOME::STOPPED, "");
        break;
      }
      if (WHEN.TRACE && !(*WHEN.TRACE << TRACELINE(PROG, M.INDEX) << '\n')) {
        M.OUTPUTLOST("the trace cannot be written");
        M.STOP(OUTCOME::OUTPUTFAILED, M.FAULTTEXT);
        break;
      }
      M.VIASTEP = false;
      if (!M.STEPONE()) break;
    }
  }
  if (!M.OUT.flush() && !M.FAILED) {
    M.OUTPUTLOST("standard output cannot be written");
    M.STOP(OUTCOME::OUTPUTFAILED, M.FAULTTEXT);
  }
  return RES;
}

RESULT EXECUTE(const PROGRAM& PROG, std::istream& IN, std::ostream& OUT, const OPTIONS& OPT) {
  MACHINEHANDLE M = START(PROG, IN, OUT);
  STOPWHEN WHEN;
  WHEN.MAXSTEPS = OPT.MAXSTEPS;
  WHEN.TRACE = OPT.TRACE;
  WHEN.USE = OPT.USE;
  return RUN(*M, WHEN);
}

REGISTERS REGISTERSOF(const MACHINE& M) {
  REGISTERS R;
  R.PC = M.PC;
  R.SP = M.SP;
  R.FP = M.FRAMES.back().FP;
  R.HEAPSTART = M.HEAPSTART;
  R.HEAPTOP = M.HEAPTOP;
  R.STEPS = M.RES.STEPS;
  return R;
}

const uint8_t* MEMORYOF(const MACHINE& M) { return M.MEM.data(); }
uint8_t* MEMORYOF(MACHINE& M) { return M.MEM.data(); }

size_t DEPTHOF(const MACHINE& M) { return M.FRAMES.size(); }

std::vector<FRAMEINFO> FRAMESOF(const MACHINE& M) {
  std::vector<FRAMEINFO> CHAIN;
  int N = int(M.FRAMES.size());
  for (int K = N - 1; K >= 0; K--) {
    const FRAME& F = M.FRAMES[K];
    FRAMEINFO I;
    I.ROUTINE = F.ROUTINE;
    I.NUMBER = M.PROG.ROUTINES.empty() ? 0 : M.PROG.ROUTINES[F.ROUTINE].NUMBER;
    I.ADDRESS = K == N - 1 ? M.PC : M.FRAMES[K + 1].CALLAT;
    I.FP = F.FP;
    I.STATIC = F.SL < 0 ? -1 : N - 1 - F.SL;
    CHAIN.push_back(I);
  }
  return CHAIN;
}

int ROUTINEAT(const PROGRAM& PROG, int ADDRESS) {
  if (ADDRESS < 0 || ADDRESS >= PROG.CODESIZE()) return -1;
  int I = PROG.AT[ADDRESS];
  for (int A = ADDRESS; I < 0 && A > 0;) I = PROG.AT[--A];
  return I < 0 ? -1 : PROG.CODE[I].ROUTINE;
}

}  // namespace KESTRIN::RUN
