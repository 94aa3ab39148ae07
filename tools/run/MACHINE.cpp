// The interpreter of the target machine. One 64 KiB memory holds the code
// image from address 0, the heap above it and the stack, which grows down
// from the top. Every value on the stack is an entry of 2 bytes (a cell) or
// 8 bytes (a set); the interpreter keeps the size of each entry beside the
// memory, so that an instruction can tell cells from sets and never pops
// more than the current frame pushed.
//
// No access goes unchecked: a fault sets FAILED with its text and the
// instruction is finished harmlessly (every later access of it is checked
// as well); the main loop stops before the next one.
#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>

#include "codegen/INSTRUCTIONS.h"
#include "run/MACHINE.h"

namespace KESTRIN::RUN {
namespace {

constexpr int SETBYTES = 8;
constexpr int SETMAX = 58;

using SET = uint8_t[SETBYTES];

// A routine's activation. SL is the index in FRAMES of the frame its static
// link names (-1 for the main program); ENTRYBASE and OPENBASE are the
// stack entries and open calls that belong to its callers.
struct FRAME {
  int FP = MEMSIZE;
  int SL = -1;
  int RETPC = -1;
  int CALLAT = -1;   // address of the call that made it
  int ROUTINE = 0;   // index into PROGRAM::ROUTINES of the routine entered
  size_t ENTRYBASE = 0;
  size_t OPENBASE = 0;
};

// A call opened by MST or MSTF and not yet entered by CUP or CUPS.
struct OPENCALL {
  int FP = 0;
  int SL = -1;
  size_t ENTRYCOUNT = 0;  // entries below the mark, the result cell included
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
  std::vector<uint8_t> MEM = std::vector<uint8_t>(MEMSIZE, 0);
  int SP = MEMSIZE;
  int HEAPSTART = 0, HEAPTOP = 0;
  std::vector<uint8_t> ENTRIES;
  std::vector<FRAME> FRAMES;
  std::vector<OPENCALL> OPEN;
  int PC = 0;        // address of the instruction being executed
  int NEXTPC = 0;    // where control goes after it
  bool FAILED = false;
  bool DONE = false;
  // ENT may only be the first instruction a routine executes: it sets the
  // stack top, which is only sound while the frame has pushed nothing.
  bool FRESH = true;
  bool ENTERED = false;  // the instruction just run entered a routine
  bool LOST = false;     // the fault is output that could not be written
  std::string FAULTTEXT;
  RESULT RES;      // the run so far
  int LAST = -1;   // index into PROG.CODE of the instruction last started

  MACHINE(const PROGRAM& P, std::istream& I, std::ostream& O) : PROG(P), IN{I}, OUT(O) {
    std::copy(PROG.OBJ.IMAGE.begin(), PROG.OBJ.IMAGE.end(), MEM.begin());
    HEAPSTART = HEAPTOP = PROG.CODESIZE() > 0 ? PROG.CODESIZE() : 1;
  }

  void FAULT(const std::string& TEXT) {
    if (FAILED) return;
    FAILED = true;
    FAULTTEXT = TEXT;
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

  // Entries below this count belong to the callers or to an open call's
  // mark and may not be popped.
  size_t LIMIT() const {
    const FRAME& F = FRAMES.back();
    return OPEN.size() > F.OPENBASE ? OPEN.back().ENTRYCOUNT : F.ENTRYBASE;
  }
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
    ENTRIES.push_back(2);
  }
  void PUSHSET(const SET S) {
    if (!RESERVE(SETBYTES)) return;
    SP -= SETBYTES;
    std::memcpy(&MEM[SP], S, SETBYTES);
    ENTRIES.push_back(SETBYTES);
  }
  // The size of the entry N places below the top, 0 if there is none.
  int ENTRYSIZE(size_t N = 0) const {
    return ENTRIES.size() > LIMIT() + N ? ENTRIES[ENTRIES.size() - 1 - N] : 0;
  }
  bool POPPABLE(int SIZE) {
    int HAS = ENTRYSIZE();
    if (HAS == SIZE && SP + SIZE <= MEMSIZE) return true;
    if (HAS == SIZE) HAS = 0;  // the entries and the stack top disagree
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
    ENTRIES.pop_back();
    return S16(V);
  }
  int POPADDR() { return POP() & 0xFFFF; }
  void POPSET(SET S) {
    std::memset(S, 0, SETBYTES);
    if (!POPPABLE(SETBYTES)) return;
    std::memcpy(S, &MEM[SP], SETBYTES);
    SP += SETBYTES;
    ENTRIES.pop_back();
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
    C.ENTRYCOUNT = ENTRIES.size();
    if (!RESERVE(MARKSIZE)) return;
    SP -= MARKSIZE;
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
    ENTRIES.resize(C.ENTRYCOUNT);
    FRAME F;
    F.FP = C.FP;
    F.SL = C.SL;
    F.RETPC = NEXTPC;
    F.CALLAT = PC;
    F.ROUTINE = PROG.CODE[PROG.AT[IT->second]].ROUTINE;
    F.ENTRYBASE = ENTRIES.size();
    F.OPENBASE = OPEN.size();
    // The mark, for the record: static link, dynamic link, return address.
    PUT2(F.FP - 2, FRAMES[F.SL].FP);
    PUT2(F.FP - 4, FRAMES.back().FP);
    PUT2(F.FP - 6, F.RETPC);
    FRAMES.push_back(F);
    NEXTPC = IT->second;
    ENTERED = true;
  }

  void RETURN() {
    FRAME F = FRAMES.back();
    SP = F.FP;
    ENTRIES.resize(F.ENTRYBASE);
    OPEN.resize(F.OPENBASE);
    FRAMES.pop_back();
    if (FRAMES.empty())
      DONE = true;
    else
      NEXTPC = F.RETPC;
  }

  void ENTRY(int N) {
    if (!FRESH) {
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
  }

  // ------------------------------------------------------------- loops

  // FOR: the four top entries are the control variable's address, the next
  // value, the limit and the flag (bit 0: a 2-byte variable, 4: counting
  // down; the machine sets bit 1 once the limit itself has been run).
  void FORLOOP(int BODY) {
    for (size_t K = 0; K < 4; K++)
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
};

// ------------------------------------------------------------- running

void MACHINEFREE::operator()(MACHINE* M) const { delete M; }

MACHINEHANDLE START(const PROGRAM& PROG, std::istream& IN, std::ostream& OUT) {
  MACHINEHANDLE H(new MACHINE(PROG, IN, OUT));
  MACHINE& M = *H;
  // The main program is entered like a procedure called from outside.
  FRAME MAIN;
  auto ENTRY = PROG.ENTRY.find(0);
  M.SP = MEMSIZE - MARKSIZE;
  if (ENTRY == PROG.ENTRY.end()) {
    M.RES.END = OUTCOME::RUNTIMEERROR;
    M.RES.MESSAGE = "there is no main program";
    M.DONE = true;
    M.FRAMES.push_back(MAIN);
    return H;
  }
  M.PC = ENTRY->second;
  M.LAST = M.PC < PROG.CODESIZE() ? PROG.AT[M.PC] : -1;
  MAIN.ROUTINE = M.LAST >= 0 ? PROG.CODE[M.LAST].ROUTINE : 0;
  M.FRAMES.push_back(MAIN);
  return H;
}

RESULT RUN(MACHINE& M, const STOPWHEN& WHEN) {
  const PROGRAM& PROG = M.PROG;
  RESULT& RES = M.RES;
  if (M.DONE || M.FAILED) return RES;
  // An error is reported in the routine of the instruction at PC, or, when
  // control left the code, in that of the instruction that sent it there.
  auto STOP = [&](OUTCOME END, const std::string& MESSAGE) {
    RES.END = END;
    RES.MESSAGE = MESSAGE;
    RES.ADDRESS = M.PC;
    RES.ROUTINE = M.LAST >= 0 ? PROG.ROUTINES[PROG.CODE[M.LAST].ROUTINE].NAME : "";
  };
  RES.END = OUTCOME::FINISHED;
  RES.MESSAGE.clear();
  for (long long THIS = 0;; THIS++) {
    int I = M.PC >= 0 && M.PC < PROG.CODESIZE() ? PROG.AT[M.PC] : -1;
    if (I < 0) {
      STOP(OUTCOME::RUNTIMEERROR, M.PC >= PROG.CODESIZE()
                                      ? "control ran past the end of the code"
                                      : "control reached an address inside an instruction");
      M.FAILED = true;
      break;
    }
    M.LAST = I;
    if (WHEN.MAXSTEPS >= 0 && RES.STEPS >= WHEN.MAXSTEPS) {
      STOP(OUTCOME::STEPLIMIT, "stopped after " + std::to_string(RES.STEPS) + " steps");
      break;
    }
    if (THIS > 0 && ((WHEN.STEPS >= 0 && THIS >= WHEN.STEPS) || M.PC == WHEN.ADDRESS ||
                     (WHEN.BEFORE && WHEN.BEFORE(M, M.PC)))) {
      STOP(OUTCOME::STOPPED, "");
      break;
    }
    if (THIS == 0 && WHEN.STEPS == 0) {
      STOP(OUTCOME::STOPPED, "");
      break;
    }
    const OP& O = PROG.CODE[I];
    if (WHEN.TRACE && !(*WHEN.TRACE << TRACELINE(PROG, I) << '\n')) {
      M.OUTPUTLOST("the trace cannot be written");
      STOP(OUTCOME::OUTPUTFAILED, M.FAULTTEXT);
      break;
    }
    M.NEXTPC = O.ADDRESS + O.LENGTH;
    M.ENTERED = false;
    M.STEP(O);
    M.FRESH = M.ENTERED;
    RES.STEPS++;
    if (M.FAILED) {
      STOP(M.LOST ? OUTCOME::OUTPUTFAILED : OUTCOME::RUNTIMEERROR, M.FAULTTEXT);
      break;
    }
    if (M.DONE) {
      RES.ADDRESS = M.PC;
      break;
    }
    M.PC = M.NEXTPC;
  }
  if (!M.OUT.flush() && !M.FAILED) {
    M.OUTPUTLOST("standard output cannot be written");
    STOP(OUTCOME::OUTPUTFAILED, M.FAULTTEXT);
  }
  return RES;
}

RESULT EXECUTE(const PROGRAM& PROG, std::istream& IN, std::ostream& OUT, const OPTIONS& OPT) {
  MACHINEHANDLE M = START(PROG, IN, OUT);
  STOPWHEN WHEN;
  WHEN.MAXSTEPS = OPT.MAXSTEPS;
  WHEN.TRACE = OPT.TRACE;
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
