// The compiler's shared vocabulary: limits, enumerations, records, the
// global compile state and the symbol sets. Every other subsystem includes
// this header; nothing here depends on any other subsystem.
#pragma once

#include <cstdint>
#include <cstring>

namespace KESTRIN {

// ---------------------------------------------------------------- limits
constexpr int DISPLIMIT = 15;       // highest DISPLAY index: 16 scopes
constexpr int MAXLEVEL = 12;        // deepest static nesting of routines
constexpr int MAXADDR = 32767;      // highest data or code address
constexpr int INTSIZE = 2;
constexpr int CHARSIZE = 1;
constexpr int BOOLSIZE = 1;
constexpr int SETSIZE = 8;
constexpr int PTRSIZE = 2;
constexpr int STRGLGTH = 8;         // characters per string chunk
constexpr int MAXINT = 32767;
constexpr int SETMAX = 58;          // sets are sets of 0..58
constexpr int LCAFTERMARKSTACK = 6; // mark area at the start of every frame
constexpr int MAXCHCNT = 120;       // longest source line kept
// LINE holds the line at 1..MAXCHCNT and reaches this far behind it: the
// lexer reads an identifier's first eight characters at once, and the
// source reader copies a line sixteen bytes at a time from LINE[1] on.
constexpr int LINESLACK = 8;
constexpr int CODEBUFSIZE = 30;     // code bytes buffered for one "P1" record
constexpr int ERRMAX = 10;          // errors kept per line

// ---------------------------------------------------------- enumerations
enum SYMBOLN : uint8_t {
  IDENT, INTCONST, STRINGCONST, NOTSY, MULOP, ADDOP, RELOP, LPARENT, RPARENT,
  LBRACK, RBRACK, COMMA, SEMICOLON, PERIOD, ARROW, COLON, BECOMES, CONSTSY,
  TYPESY, VARSY, FUNCSY, PROGSY, PROCSY, SETSY, PACKEDSY, ARRAYSY, RECORDSY,
  EXTERNSY, FORWARDSY, BEGINSY, IFSY, CASESY, REPEATSY, WHILESY, FORSY, ENDSY,
  ELSESY, UNTILSY, OFSY, DOSY, TOSY, DOWNTOSY, THENSY, OTHERSY
};

enum OPERATORN : uint8_t {
  MUL, RDIV, ANDOP, IDIV, IMOD, PLUS, MINUS, OROP, LTOP, LEOP, GEOP, GTOP,
  NEOP, EQOP, INOP, NOOP
};

enum STRUCTFORM : uint8_t { SCALAR, SUBRANGE, POINTER, POWER, ARRAYS, RECORDS };
enum DECLKIND : uint8_t { STANDARD, DECLARED };
enum IDCLASS : uint8_t { TYPES, KONST, VARS, FIELD, PROC, FUNC };
enum IDKIND : uint8_t { ACTUAL, FORMAL };
enum ATTRKIND : uint8_t { CST, VARBL, EXPR };
enum VACCESS : uint8_t { DRCT, INDRCT };

// ------------------------------------------------------------ small sets
// SETOFSYS: a set of SYMBOLN, used for follower sets.
// The members are folded into one constant where the set is written.
struct SETOFSYS {
  uint64_t BITS = 0;
  constexpr SETOFSYS() = default;
  template <class... S>
  constexpr SETOFSYS(SYMBOLN FIRST, S... REST)
      : BITS(((uint64_t{1} << FIRST) | ... | (uint64_t{1} << REST))) {}
};
constexpr SETOFSYS operator+(SETOFSYS A, SETOFSYS B) { A.BITS |= B.BITS; return A; }
constexpr SETOFSYS operator-(SETOFSYS A, SETOFSYS B) { A.BITS &= ~B.BITS; return A; }
constexpr bool IN(SYMBOLN S, SETOFSYS A) { return (A.BITS >> S) & 1; }

// SETOFIDS: a set of IDCLASS.
struct SETOFIDS {
  uint8_t BITS = 0;
  template <class... C>
  constexpr SETOFIDS(IDCLASS FIRST, C... REST)
      : BITS(uint8_t(((1u << FIRST) | ... | (1u << REST)))) {}
};
constexpr bool IN(IDCLASS C, SETOFIDS A) { return (A.BITS >> C) & 1; }

// INTSET: a set of 0..58; bit n holds member n.
using INTSET = uint64_t;

// ALPHA: an identifier as exactly 8 characters, blank padded, compared
// byte by byte as unsigned characters.
struct ALPHA {
  char C[8];
};
inline bool operator==(const ALPHA& A, const ALPHA& B) { return std::memcmp(A.C, B.C, 8) == 0; }
inline bool operator<(const ALPHA& A, const ALPHA& B) { return std::memcmp(A.C, B.C, 8) < 0; }
// The eight characters as one 64-bit key: equal keys, equal names.
inline uint64_t ALPHAKEY(const ALPHA& A) {
  uint64_t K;
  std::memcpy(&K, A.C, 8);
  return K;
}
ALPHA MAKEALPHA(const char* S);   // blank padded, at most 8 characters
extern const ALPHA BLANKALPHA;    // eight blanks

using ADDRRANGE = uint16_t;       // 16 bits, taken modulo 65536 when stored

// Integer negation as the target's 32-bit compile-time values do it: the
// smallest value stays itself instead of overflowing.
inline int32_t NEG32(int32_t X) { return int32_t(0u - uint32_t(X)); }

// --------------------------------------------------------------- records
struct STRUCTURE;
struct IDENTIFIER;
struct CONSTANT;
using STP = STRUCTURE*;
using CTP = IDENTIFIER*;
using CSP = CONSTANT*;

// The value of a structured constant: a set image or one string chunk.
struct CONSTANT {
  INTSET PVAL;      // set constant
  uint8_t SLGTH;    // string chunk: characters used in SVAL
  CSP SPTR;         //               next chunk, nil on the last
  char SVAL[STRGLGTH];
};

// A constant value. IVAL and VALP are separate fields; which one is meant
// follows from the constant's type.
struct VALU {
  int32_t IVAL;
  CSP VALP;
};

// A type descriptor.
struct STRUCTURE {
  ADDRRANGE SIZE;
  STP STYPE;        // host, domain, element type; nil for scalars and records
  STRUCTFORM FORM;
  VALU MIN, MAX;    // SUBRANGE bounds
  STP INXTYPE;      // ARRAYS index type (nil for a string constant's type)
  CTP FSTFLD;       // RECORDS: field tree; SCALAR: last enumeration constant
};

// The ordinal types (enumerations, INTEGER, CHAR, BOOLEAN and their
// subranges) and the structured ones, which are copied and compared by
// address and size.
inline bool ORDINAL(STP FSP) { return FSP->FORM == SCALAR || FSP->FORM == SUBRANGE; }
inline bool STRUCTURED(STP FSP) { return FSP->FORM == ARRAYS || FSP->FORM == RECORDS; }

// The KEY of a standard routine: the procedures and, numbered apart, the
// functions, in the order of the standard names.
enum STANDARDPROC : uint8_t { READKEY = 1, WRITEKEY, NEWKEY, RELEASEKEY, READLNKEY, WRITELNKEY };
enum STANDARDFUNC : uint8_t { ORDKEY = 1, CHRKEY, ODDKEY, EOLNKEY, EOFKEY };

// An entry of the identifier tables (see symbols/SYMBOLS.h).
struct IDENTIFIER {
  ALPHA NAME;
  STP IDTYPE;
  CTP NEXT;
  IDCLASS KLASS;
  VALU VALUES;          // KONST
  IDKIND VKIND;         // VARS
  uint8_t VLEV;         // VARS
  ADDRRANGE VADDR;      // VARS, FIELD
  DECLKIND PFDECKIND;   // PROC, FUNC
  uint8_t KEY;          // STANDARD routines: STANDARDPROC or STANDARDFUNC
  uint8_t PFLEV;        // DECLARED routines
  int32_t PFNAME;
  bool FORWDECL;
  bool EXTERNL;
  bool INBLOCK;         // the routine's block is being compiled
};

// The attribute of the operand being compiled. Its states:
//
//   KIND   ACCESS  meaning                              code already emitted
//   CST    -       constant in CVAL (IVAL, or VALP for  none
//                  a set image or a string chain)
//   VARBL  DRCT    variable at frame offset DPLMT of    none
//                  the routine at static level LEVEL;
//                  its size is 1 or 2, DPLMT < 256
//   VARBL  INDRCT  variable DPLMT bytes above an        the base address
//                  address on the stack
//   EXPR   -       a value                              the value
//
// A nil TYPTR marks an operand after an error: LOAD, STORE and LOADADDRESS
// then emit nothing. Only those three turn a description into code.
struct ATTR {
  STP TYPTR;
  ATTRKIND KIND;
  VALU CVAL;
  VACCESS ACCESS;
  uint8_t LEVEL;
  ADDRRANGE DPLMT;
};

// One error of the current line.
struct ERRELEM {
  uint8_t POS;
  uint16_t NMR;
};

// ------------------------------------------------------ global state
extern SYMBOLN SY;
extern OPERATORN OP;
extern VALU VAL;
extern int32_t LGTH;
extern ALPHA ID;
extern int KK;
extern char CH;
extern uint8_t ICH;
// LINE[1..LINELENGTH], with LINESLACK bytes behind the longest line.
extern char LINE[1 + MAXCHCNT + LINESLACK];
extern int LINELENGTH;
// Behind the line: the blank that NEXTCH delivers at its end, which also
// ends the scan of an identifier or a number, and a stop that ends a scan
// for blanks.
inline void MARKLINEEND() {
  LINE[LINELENGTH + 1] = ' ';
  LINE[LINELENGTH + 2] = '\0';
}
extern int CHCNT;
// The character at LINE[P] becomes the current one: CHCNT, CH and its
// code ICH.
inline void SETCH(int P) {
  CHCNT = P;
  CH = LINE[P];
  ICH = uint8_t(CH);
}
extern int32_t LINECOUNT;
extern bool ERRFLAG;
extern int ERRINX;
extern ERRELEM ERRLIST[ERRMAX + 1]; // ERRLIST[1..10]
extern ADDRRANGE LC;
extern ADDRRANGE IC;
extern int32_t ICN;
// The buffered bytes the emitters may hold before they look up from their
// short path: CODEBUFSIZE, or fewer while the next byte would be the first code byte
// past MAXADDR and that has not been reported (error 253).
extern int32_t CODEROOM;
extern uint8_t CODEBUF[CODEBUFSIZE];
extern int32_t SUMCHECK;
extern int32_t NPROC;
extern int32_t MXINT10;
extern bool PRTERR;
extern bool PFCTTEST;
extern STP INTPTR, CHARPTR, BOOLPTR, NILPTR;
extern CTP UTYPPTR, UCSPTR, UVARPTR, UFLDPTR, UPRCPTR, UFCTPTR;
extern CTP FWPTR;
extern CTP PROGPTR;
extern int LEVEL;
extern int TOP;
extern int SAVETOP;
extern CTP DISPLAY[DISPLIMIT + 1];
extern ATTR GATTR;
extern ALPHA NA[13];

// The target's limits are reported, never enforced: every stored value
// still takes its low bits. The frame of the block being compiled is
// WITHINLIMIT while LC has never passed MAXADDR, so that LC is then the
// frame's whole size; PASTLIMIT once an addition took it past (a frame that
// wraps back below stays so); LIMITREPORTED once error 254 was reported
// for it. Each block starts WITHINLIMIT.
enum LIMITSTATE : uint8_t { WITHINLIMIT, PASTLIMIT, LIMITREPORTED };
extern LIMITSTATE FRAMELIMIT;
extern bool ROUTINELIMITREPORTED;  // error 252 made in this run
extern bool CODELIMITREPORTED;     // error 253 made in this run

// LC := LC + SIZE, stored modulo 65536; the frame is marked when the whole
// sum passes MAXADDR.
inline void ADDTOLC(int64_t SIZE) {
  if (FRAMELIMIT == WITHINLIMIT && LC + SIZE > MAXADDR) FRAMELIMIT = PASTLIMIT;
  LC = ADDRRANGE(LC + SIZE);
}

// The eight symbol sets, filled once per run by the driver.
extern SETOFSYS CONSTBEGSYS, SIMPTYPEBEGSYS, TYPEBEGSYS, TYPEDELS,
    BLOCKBEGSYS, SELECTSYS, FACBEGSYS, STATBEGSYS;
void FILLSYMBOLSETS();

// Sets every part of the core compile state to its starting value.
void INITCORESTATE();

// ------------------------------------------------------------- records
// Records are allocated zeroed from one arena, a stack: ARENARELEASE makes
// everything allocated since a mark taken with ARENATOP free for reuse
// (the storage of a finished block), RELEASEALL gives all of it back.
STP NEWSTRUCTURE(STRUCTFORM FORM, int SIZE);
CSP NEWCONSTANT();
void* ARENAALLOC(size_t BYTES);
struct ARENAMARK {
  size_t CHUNK;
  size_t USED;
};
ARENAMARK ARENATOP();
void ARENARELEASE(ARENAMARK M);
// Whether P points to storage allocated since M and not yet released.
bool ARENASINCE(const void* P, ARENAMARK M);
void RELEASEALL();
// The most bytes of records allocated at once since RESETARENAPEAK.
size_t ARENAPEAK();
void RESETARENAPEAK();

// ------------------------------------------------- non-local exits
// The only two ways a compilation leaves its recursion early: the source
// ended where a line was needed, or a file operation failed. Both are caught
// by the driver's entry point; errors in the source are never thrown.
struct ENDOFSOURCE {};
struct IOFAILURE {};
[[noreturn]] void LEAVEENDOFSOURCE();
[[noreturn]] void LEAVEIOFAILURE();
[[noreturn]] void LEAVETOODEEP();
// The nesting guard: a source nested deeper than the compiler accepts.
struct TOODEEP {};

// Every recursive parsing routine (BLOCK, TYP, FIELDLIST, STATEMENT,
// EXPRESSION, FACTOR) counts one level while it runs; a source that nests
// them more than MAXDEPTH levels deep ends the run with TOODEEP rather than
// exhausting the stack. A parenthesised expression costs two levels (its
// EXPRESSION and its FACTOR), a nested statement one. A build whose stack
// cannot be made large sets a lower limit through KESTRIN_MAXDEPTH: in
// WebAssembly the engine's own stack, about a megabyte, bounds recursion.
#ifndef KESTRIN_MAXDEPTH
#define KESTRIN_MAXDEPTH 1000000
#endif
constexpr int MAXDEPTH = KESTRIN_MAXDEPTH;
extern int DEPTH;
struct NESTING {
  NESTING() {
    if (++DEPTH > MAXDEPTH) LEAVETOODEEP();
  }
  ~NESTING() { --DEPTH; }
  NESTING(const NESTING&) = delete;
  NESTING& operator=(const NESTING&) = delete;
};

}  // namespace KESTRIN
