// Plausible programs built from the fuzzer's bytes: each byte picks the
// next alternative of the language's grammar, so that the fuzzer spends
// its time in declarations, statements, calls and error recovery rather
// than in the lexer. When the bytes run out every choice takes its first
// alternative, which always closes the construct being built, so every
// input gives a whole program. Some choices put a stray symbol in place
// of a separator, or leave it out, for the recovery paths.
//
// Names come from small pools per kind that declarations and uses share,
// so that most uses find a declaration of the expected class.
//
// Each program is compiled twice, the second time keeping every finished
// block's storage to the end instead of reusing it; both runs must give
// the same files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "COMPILERUN.h"
#include "symbols/SYMBOLS.h"

namespace {

const char* const VARS[] = {"I", "J", "K", "X", "S", "R", "A", "P", "Q", "C"};
const char* const TYPES[] = {"INTEGER", "CHAR", "BOOLEAN", "T", "U", "E", "PT", "ST", "AT"};
const char* const CONSTS[] = {"N", "M", "CH", "STR", "TRUE", "FALSE", "MAXINT", "NIL"};
const char* const PROCS[] = {"PR", "PS", "WRITE", "WRITELN", "READ", "READLN", "NEW", "RELEASE"};
const char* const FUNCS[] = {"F", "G", "ORD", "CHR", "ODD", "EOF", "EOLN", "SUCC"};
const char* const FIELDS[] = {"F1", "F2", "TAG", "NEXT"};
const char* const NUMBERS[] = {"0", "1", "2", "7", "58", "59", "255", "32767", "32768",
                               "-32768", "99999", "$7FFF", "$FFFF", "$0", "$"};
const char* const STRINGS[] = {"''", "'A'", "'AB'", "'HELLO'", "\"Q\"", "''''", "'X''Y'"};
const char* const RELOPS[] = {"=", "<>", "<", "<=", ">", ">=", "IN"};
const char* const ADDOPS[] = {"+", "-", "OR"};
const char* const MULOPS[] = {"*", "DIV", "MOD", "AND", "/"};
// Every symbol, for the stray ones.
const char* const ANY[] = {
    "PROGRAM", "CONST", "TYPE", "VAR", "PROCEDURE", "FUNCTION", "FORWARD", "EXTERN", "BEGIN",
    "END", "IF", "THEN", "ELSE", "WHILE", "DO", "REPEAT", "UNTIL", "FOR", "TO", "DOWNTO",
    "CASE", "OF", "ARRAY", "RECORD", "SET", "PACKED", "FILE", "GOTO", "LABEL", "WITH", "NOT",
    "AND", "OR", "DIV", "MOD", "IN", "NIL", ";", ":", ",", ".", "..", "(", ")", "[", "]", ":=",
    "^", "=", "<>", "<", "+", "-", "*", "/", "@", "#", "{", "}", "(*", "*)", "'", "\"", "1.5",
    "I", "INTEGER", "$G", "\t", "\x80"};

template <size_t K>
constexpr size_t COUNT(const char* const (&)[K]) {
  return K;
}

struct GENERATOR {
  const uint8_t* DATA;
  size_t SIZE;
  size_t POS = 0;
  int DEPTH = 0;
  int ONLINE = 0;
  std::string OUT;

  static constexpr int MAXNEST = 24;
  static constexpr size_t MAXOUT = 1 << 16;

  bool SPENT() const { return POS >= SIZE || OUT.size() > MAXOUT; }
  unsigned PICK(unsigned N) { return SPENT() ? 0 : DATA[POS++] % N; }
  // Go on with a list: after the bytes run out, or too deep, no more.
  bool MORE() { return DEPTH < MAXNEST && PICK(3) != 0; }
  // An alternative among N, where only the first is allowed when deep.
  unsigned CHOOSE(unsigned N) { return DEPTH >= MAXNEST ? 0 : PICK(N); }

  // Symbols go out with a line end every few, since source lines longer
  // than 120 characters are split and would cut symbols apart.
  void SYM(const std::string& S) {
    OUT += S;
    if (++ONLINE == 7) {
      OUT += '\n';
      ONLINE = 0;
    } else {
      OUT += ' ';
    }
  }
  template <size_t K>
  void ONEOF(const char* const (&LIST)[K]) {
    SYM(LIST[PICK(K)]);
  }
  // A separator the parser expects; now and then replaced or left out.
  void SEP(const char* S) {
    unsigned C = PICK(64);
    if (C == 62) return;
    if (C == 63) {
      ONEOF(ANY);
      return;
    }
    SYM(S);
  }

  struct NEST {
    GENERATOR& G;
    explicit NEST(GENERATOR& G) : G(G) { ++G.DEPTH; }
    ~NEST() { --G.DEPTH; }
  };

  // ------------------------------------------------------------ constants

  void CONSTANT() {
    switch (CHOOSE(6)) {
      case 0: ONEOF(NUMBERS); break;
      case 1: ONEOF(CONSTS); break;
      case 2: ONEOF(STRINGS); break;
      case 3: SYM("-"); ONEOF(CONSTS); break;
      case 4: SYM("+"); ONEOF(NUMBERS); break;
      case 5: ONEOF(ANY); break;
    }
  }

  // --------------------------------------------------------------- types

  void SIMPLETYPE() {
    NEST N(*this);
    switch (CHOOSE(5)) {
      case 0: ONEOF(TYPES); break;
      case 1: CONSTANT(); SEP(".."); CONSTANT(); break;
      case 2:
        SYM("(");
        ONEOF(CONSTS);
        while (MORE()) { SEP(","); SYM(std::string("E") + char('A' + PICK(6))); }
        SEP(")");
        break;
      case 3: SYM("'A'"); SYM(".."); SYM("'Z'"); break;
      case 4: SYM("BOOLEAN"); break;
    }
  }

  void FIELDLIST() {
    NEST N(*this);
    do {
      ONEOF(FIELDS);
      while (MORE()) { SEP(","); ONEOF(FIELDS); }
      SEP(":");
      TYPE();
    } while (MORE() && (SEP(";"), true));
    if (CHOOSE(3) == 1) {
      SEP(";");
      SYM("CASE");
      if (PICK(2)) { SYM("TAG"); SEP(":"); }
      ONEOF(TYPES);
      SEP("OF");
      do {
        CONSTANT();
        while (MORE()) { SEP(","); CONSTANT(); }
        SEP(":");
        SEP("(");
        if (PICK(4)) FIELDLIST();
        SEP(")");
      } while (MORE() && (SEP(";"), true));
    }
  }

  void TYPE() {
    NEST N(*this);
    switch (CHOOSE(7)) {
      case 0: SIMPLETYPE(); break;
      case 1: SYM("^"); ONEOF(TYPES); break;
      case 2:
        SYM("ARRAY");
        SEP("[");
        SIMPLETYPE();
        while (MORE()) { SEP(","); SIMPLETYPE(); }
        SEP("]");
        SEP("OF");
        TYPE();
        break;
      case 3: SYM("RECORD"); FIELDLIST(); SEP("END"); break;
      case 4: SYM("SET"); SEP("OF"); SIMPLETYPE(); break;
      case 5: SYM("PACKED"); TYPE(); break;
      case 6: ONEOF(ANY); break;
    }
  }

  // --------------------------------------------------------- expressions

  void ARGUMENTS(bool WIDTHS) {
    SYM("(");
    do {
      EXPRESSION();
      if (WIDTHS && PICK(3) == 1) { SYM(":"); EXPRESSION(); }
    } while (MORE() && (SEP(","), true));
    SEP(")");
  }

  void VARIABLE() {
    ONEOF(VARS);
    while (MORE()) {
      switch (CHOOSE(4)) {
        case 0: SYM("^"); break;
        case 1:
          SYM("[");
          EXPRESSION();
          while (MORE()) { SEP(","); EXPRESSION(); }
          SEP("]");
          break;
        case 2: SYM("."); ONEOF(FIELDS); break;
        case 3: SYM("."); ONEOF(VARS); break;
      }
    }
  }

  void FACTOR() {
    NEST N(*this);
    switch (CHOOSE(11)) {
      case 0: ONEOF(NUMBERS); break;
      case 1: VARIABLE(); break;
      case 2: ONEOF(CONSTS); break;
      case 3: ONEOF(STRINGS); break;
      case 4: SYM("("); EXPRESSION(); SEP(")"); break;
      case 5: SYM("NOT"); FACTOR(); break;
      case 6:
        SYM("[");
        if (PICK(4)) {
          do {
            EXPRESSION();
            if (PICK(3) == 1) { SYM(".."); EXPRESSION(); }
          } while (MORE() && (SEP(","), true));
        }
        SEP("]");
        break;
      case 7: ONEOF(FUNCS); if (PICK(4)) ARGUMENTS(false); break;
      case 8: ONEOF(CONSTS); break;
      case 9: ONEOF(ANY); break;
      case 10: SYM("-"); FACTOR(); break;
    }
  }

  void TERM() {
    NEST N(*this);
    FACTOR();
    while (MORE()) { ONEOF(MULOPS); FACTOR(); }
  }

  void SIMPLEEXPRESSION() {
    NEST N(*this);
    if (PICK(5) == 1) ONEOF(ADDOPS);
    TERM();
    while (MORE()) { ONEOF(ADDOPS); TERM(); }
  }

  void EXPRESSION() {
    NEST N(*this);
    SIMPLEEXPRESSION();
    if (PICK(3) == 1) { ONEOF(RELOPS); SIMPLEEXPRESSION(); }
  }

  // ---------------------------------------------------------- statements

  void STATEMENTS() {
    STATEMENT();
    while (MORE()) { SEP(";"); STATEMENT(); }
  }

  void STATEMENT() {
    NEST N(*this);
    switch (CHOOSE(13)) {
      case 0: break;
      case 1: VARIABLE(); SEP(":="); EXPRESSION(); break;
      case 2: ONEOF(PROCS); if (PICK(3)) ARGUMENTS(true); break;
      case 3: SYM("BEGIN"); STATEMENTS(); SEP("END"); break;
      case 4:
        SYM("IF");
        EXPRESSION();
        SEP("THEN");
        STATEMENT();
        if (PICK(2)) { SYM("ELSE"); STATEMENT(); }
        break;
      case 5: SYM("WHILE"); EXPRESSION(); SEP("DO"); STATEMENT(); break;
      case 6: SYM("REPEAT"); STATEMENTS(); SEP("UNTIL"); EXPRESSION(); break;
      case 7:
        SYM("FOR");
        ONEOF(VARS);
        SEP(":=");
        EXPRESSION();
        SYM(PICK(2) ? "TO" : "DOWNTO");
        EXPRESSION();
        SEP("DO");
        STATEMENT();
        break;
      case 8:
        SYM("CASE");
        EXPRESSION();
        SEP("OF");
        do {
          CONSTANT();
          while (MORE()) { SEP(","); CONSTANT(); }
          SEP(":");
          STATEMENT();
        } while (MORE() && (SEP(";"), true));
        if (PICK(3) == 1) { SYM("ELSE"); STATEMENTS(); }
        SEP("END");
        break;
      case 9: ONEOF(FUNCS); SEP(":="); EXPRESSION(); break;
      case 10: ONEOF(ANY); break;
      case 11: SYM("WRITELN"); ARGUMENTS(true); break;
      case 12: ONEOF(PROCS); break;
    }
  }

  // -------------------------------------------------------- declarations

  void PARAMETERS() {
    SYM("(");
    do {
      switch (PICK(4)) {
        case 1: SYM("VAR"); break;
        case 2: SYM("PROCEDURE"); break;
        default: break;
      }
      ONEOF(VARS);
      while (MORE()) { SEP(","); ONEOF(VARS); }
      SEP(":");
      ONEOF(TYPES);
    } while (MORE() && (SEP(";"), true));
    SEP(")");
  }

  void ROUTINE() {
    NEST N(*this);
    bool FUNCTION = PICK(2);
    SYM(FUNCTION ? "FUNCTION" : "PROCEDURE");
    if (FUNCTION) ONEOF(FUNCS); else ONEOF(PROCS);
    if (PICK(2)) PARAMETERS();
    if (FUNCTION && PICK(8)) { SEP(":"); ONEOF(TYPES); }
    SEP(";");
    switch (CHOOSE(4)) {
      case 0: case 1: BLOCK(); break;
      case 2: SYM("FORWARD"); break;
      case 3: SYM("EXTERN"); break;
    }
    SEP(";");
  }

  void BLOCK() {
    NEST N(*this);
    if (PICK(2)) {
      SYM("CONST");
      do { ONEOF(CONSTS); SEP("="); CONSTANT(); SEP(";"); } while (MORE());
    }
    if (PICK(2)) {
      SYM("TYPE");
      do { ONEOF(TYPES); SEP("="); TYPE(); SEP(";"); } while (MORE());
    }
    if (PICK(2)) {
      SYM("VAR");
      do {
        ONEOF(VARS);
        while (MORE()) { SEP(","); ONEOF(VARS); }
        SEP(":");
        TYPE();
        SEP(";");
      } while (MORE());
    }
    while (MORE()) ROUTINE();
    SYM("BEGIN");
    STATEMENTS();
    SEP("END");
  }

  void PROGRAM() {
    if (PICK(2)) { SYM("PROGRAM"); ONEOF(VARS); SEP(";"); }
    BLOCK();
    SYM(".");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* DATA, size_t SIZE) {
  GENERATOR G{DATA, SIZE};
  G.PROGRAM();
  // KFUZZ_SHOW=1 prints the program, for reading a reproducer.
  static const bool SHOW = std::getenv("KFUZZ_SHOW") != nullptr;
  if (SHOW) std::fprintf(stderr, "%s\n", G.OUT.c_str());
  KFUZZ::OUTCOME FIRST = KFUZZ::COMPILEANDCHECK(G.OUT);
  KESTRIN::REUSEBLOCKS = false;
  KFUZZ::OUTCOME SECOND = KFUZZ::COMPILEANDCHECK(G.OUT);
  KESTRIN::REUSEBLOCKS = true;
  if (FIRST.STATUS != SECOND.STATUS || FIRST.CONSOLE != SECOND.CONSOLE ||
      FIRST.OBJECT != SECOND.OBJECT || FIRST.LISTING != SECOND.LISTING)
    KFUZZ::FAIL("reusing block storage changes the outputs", G.OUT);
  return 0;
}
