#include "lexer/LEXER.h"

#include "source/SOURCE.h"

namespace KESTRIN {

namespace {
// The reserved words with their symbols and operators, and the symbol and
// operator of each special character.
ALPHA RW[32];
SYMBOLN RSY[32];
OPERATORN ROP[32];
SYMBOLN SSY[128];
OPERATORN SOP[128];

// The reserved words by hash, so that an identifier is told from a word by
// one comparison: the slot of a word holds its index plus one. A word
// equals only an identifier of its own length, so finding it among all
// words is finding it among the words of that length.
constexpr int WORDSLOTS = 256;
uint8_t WORDSLOT[WORDSLOTS];


int SLOTOF(uint64_t K) { return int((K * 0x9E3779B97F4A7C15ull) >> 56); }
}  // namespace

void FILLLEXTABLES() {
  static const char* const WORDS[32] = {
      "IF", "DO", "OF", "IN", "OR", "TO", "END", "FOR", "VAR", "DIV", "MOD",
      "SET", "AND", "NOT", "THEN", "ELSE", "TYPE", "CASE", "BEGIN", "UNTIL",
      "WHILE", "ARRAY", "CONST", "REPEAT", "RECORD", "PACKED", "EXTERN",
      "DOWNTO", "FORWARD", "PROGRAM", "FUNCTION", "PROCEDUR"};
  static const SYMBOLN SYMS[32] = {
      IFSY, DOSY, OFSY, RELOP, ADDOP, TOSY, ENDSY, FORSY, VARSY, MULOP, MULOP,
      SETSY, MULOP, NOTSY, THENSY, ELSESY, TYPESY, CASESY, BEGINSY, UNTILSY,
      WHILESY, ARRAYSY, CONSTSY, REPEATSY, RECORDSY, PACKEDSY, EXTERNSY,
      DOWNTOSY, FORWARDSY, PROGSY, FUNCSY, PROCSY};
  for (int I = 0; I < 32; I++) {
    RW[I] = MAKEALPHA(WORDS[I]);
    RSY[I] = SYMS[I];
  }
  std::memset(WORDSLOT, 0, sizeof WORDSLOT);
  for (int I = 0; I < 32; I++) {
    int H = SLOTOF(ALPHAKEY(RW[I]));
    while (WORDSLOT[H] != 0) H = (H + 1) % WORDSLOTS;
    WORDSLOT[H] = uint8_t(I + 1);
  }
  for (int I = 0; I < 128; I++) {
    SSY[I] = OTHERSY;
    SOP[I] = NOOP;
  }
  struct SPECIAL { char C; SYMBOLN S; OPERATORN O; };
  static const SPECIAL SPECIALS[] = {
      {'+', ADDOP, PLUS}, {'-', ADDOP, MINUS}, {'*', MULOP, MUL},
      {'/', MULOP, IDIV}, {'(', LPARENT, NOOP}, {')', RPARENT, NOOP},
      {'=', RELOP, EQOP}, {',', COMMA, NOOP}, {'.', PERIOD, NOOP},
      {'[', LBRACK, NOOP}, {']', RBRACK, NOOP}, {':', COLON, NOOP},
      {'^', ARROW, NOOP}, {'<', RELOP, LTOP}, {'>', RELOP, GTOP},
      {';', SEMICOLON, NOOP}};
  for (const SPECIAL& P : SPECIALS) {
    SSY[int(P.C)] = P.S;
    SOP[int(P.C)] = P.O;
  }
  for (OPERATORN& O : ROP) O = NOOP;
  ROP[3] = INOP;
  ROP[4] = OROP;
  ROP[9] = IDIV;
  ROP[10] = IMOD;
  ROP[12] = ANDOP;
}

int32_t STRINGSIZE(CSP LVP) {
  int32_t N = 0;
  for (; LVP != nullptr; LVP = LVP->SPTR) N += LVP->SLGTH;
  return N;
}

namespace {
bool ISDIGIT(char C) { return C >= '0' && C <= '9'; }
// the letters "A" to "Z" and the digits
bool ISALNUM(char C) { return (C >= 'A' && C <= 'Z') || ISDIGIT(C); }

// NEXTCH while CH is a character of the line, not the blank behind it: the
// next character is then at the latest that blank.
void NEXTINLINE() {
  SETCH(CHCNT + 1);
}

}  // namespace

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The eight characters at P as one word, the first in its lowest byte. A
// byte is tested against "A".."Z" and "0".."9" by adding offsets that carry
// into its top bit exactly from the bottom of a range on and past its top;
// bytes with the top bit set are neither. The bytes past the run are made
// blanks.
WORDSTART ALNUMWORD(const char* P) {
  uint64_t X;
  std::memcpy(&X, P, 8);
  constexpr uint64_t ONES = 0x0101010101010101ull, TOPS = 0x80 * ONES;
  uint64_t Y = X & ~TOPS;
  uint64_t UPPER = (Y + (128 - 'A') * ONES) & ~(Y + (127 - 'Z') * ONES);
  uint64_t DIGIT = (Y + (128 - '0') * ONES) & ~(Y + (127 - '9') * ONES);
  uint64_t OTHERS = ~((UPPER | DIGIT) & ~X) & TOPS;
  int KK = OTHERS ? __builtin_ctzll(OTHERS) >> 3 : 8;
  constexpr uint64_t BLANKS = 0x2020202020202020ull;
  uint64_t KEEP = KK == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * KK)) - 1;
  return WORDSTART{(X & KEEP) | (BLANKS & ~KEEP), KK};
}
#endif

WORDSTART ALNUMWORDBYTES(const char* P) {
  int KK = 0;
  while (KK < 8 && ISALNUM(P[KK])) KK++;
  ALPHA A = BLANKALPHA;
  std::memcpy(A.C, P, size_t(KK));
  return WORDSTART{ALPHAKEY(A), KK};
}

namespace {
// identifier or reserved word: the first 8 letters and digits are kept.
// An identifier ends at the latest with the blank behind its line, so it is
// scanned in LINE directly, up to the character behind it: its first eight
// characters at once, the rest of a longer one one by one.
[[gnu::noinline]] void IDENTIFIERORWORD() {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  const WORDSTART W = ALNUMWORD(LINE + CHCNT);
#else
  const WORDSTART W = ALNUMWORDBYTES(LINE + CHCNT);
#endif
  const uint64_t CHARS = W.CHARS;
  KK = W.KK;
  int END = CHCNT + KK;
  if (KK == 8)
    while (ISALNUM(LINE[END])) END++;
  std::memcpy(ID.C, &CHARS, 8);
  SETCH(END);
  SY = IDENT;
  OP = NOOP;
  for (int H = SLOTOF(CHARS); WORDSLOT[H] != 0; H = (H + 1) % WORDSLOTS) {
    int I = WORDSLOT[H] - 1;
    if (ALPHAKEY(RW[I]) == CHARS) {
      SY = RSY[I];
      OP = ROP[I];
      break;
    }
  }
}

// decimal number; every value up to 32769 passes the range test. Like an
// identifier it is scanned in LINE, up to the character behind it.
[[gnu::noinline]] void DECIMALNUMBER() {
  OP = NOOP;
  bool TEST = false;
  int32_t K = 0;
  int P = CHCNT;
  do {
    if (K <= MXINT10)
      K = K * 10 + (LINE[P] - '0');
    else
      TEST = true;
    P++;
  } while (ISDIGIT(LINE[P]));
  SETCH(P);
  if (TEST) ERROR(203);
  VAL.IVAL = K;
  SY = INTCONST;
}

int HEXDIGIT(char C) {
  if (ISDIGIT(C)) return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// hexadecimal number after "$": no range test, 32 bits kept
[[gnu::noinline]] void HEXNUMBER() {
  OP = NOOP;
  uint32_t K = 0;
  int D;
  do {
    NEXTINLINE();
    D = HEXDIGIT(CH);
    if (D >= 0) K = K * 16 + uint32_t(D);
  } while (D >= 0);
  VAL.IVAL = int32_t(K);
  SY = INTCONST;
}

// appends a chunk of N characters to the chain whose last chunk is LVP
void APPENDCHUNK(CSP& LVP, const char* CHSTRING, int N) {
  CSP LVP1 = NEWCONSTANT();
  LVP1->SLGTH = uint8_t(N);
  LVP1->SPTR = nullptr;
  std::memcpy(LVP1->SVAL, CHSTRING, size_t(N));
  if (LVP == nullptr)
    VAL.VALP = LVP1;
  else
    LVP->SPTR = LVP1;
  LVP = LVP1;
}

// string in single or double quotes, kept in chunks of 8 characters; a
// doubled quote stands for one quote character
[[gnu::noinline]] void STRING() {
  char CHSTRING[STRGLGTH];
  LGTH = 0;
  SY = STRINGCONST;
  OP = NOOP;
  CSP LVP = nullptr;
  char QUOTECHAR = CH;
  do {
    do {
      if (CHCNT > LINELENGTH) ERROR(202);
      NEXTCH();
      LGTH++;
      if (LGTH > STRGLGTH) {
        APPENDCHUNK(LVP, CHSTRING, STRGLGTH);
        LGTH = 1;
      }
      CHSTRING[LGTH - 1] = CH;
    } while (CH != QUOTECHAR);
    NEXTCH();
  } while (CH == QUOTECHAR);
  LGTH--;
  if (LGTH == 1 && LVP == nullptr) {
    VAL.IVAL = uint8_t(CHSTRING[0]);
    return;
  }
  if (LGTH != 0) APPENDCHUNK(LVP, CHSTRING, LGTH);
  if (LVP != nullptr) LGTH = STRINGSIZE(VAL.VALP);
}

// "(*" ... "*)": the asterisk of the opening pair does not count
[[gnu::noinline]] void PARENCOMMENT() {
  NEXTCH();
  for (;;) {
    while (CH != '*') NEXTCH();
    NEXTCH();
    if (CH == ')') break;
  }
  NEXTCH();
}

[[gnu::noinline]] void BRACECOMMENT() {
  do NEXTCH();
  while (CH != '}');
  NEXTCH();
}
}  // namespace

namespace {
// ":" or ":="
void COLONORBECOMES() {
  OP = NOOP;
  NEXTINLINE();
  SY = COLON;
  if (CH == '=') {
    SY = BECOMES;
    NEXTINLINE();
  }
}

// "." or "..", which stands for the colon of a subrange
void PERIODORRANGE() {
  OP = NOOP;
  NEXTINLINE();
  SY = PERIOD;
  if (CH == '.') {
    SY = COLON;
    NEXTINLINE();
  }
}

// "<", "<=" or "<>"
void LESS() {
  NEXTINLINE();
  SY = RELOP;
  OP = LTOP;
  if (CH == '=') {
    OP = LEOP;
    NEXTINLINE();
  } else if (CH == '>') {
    OP = NEOP;
    NEXTINLINE();
  }
}

// ">" or ">="
void GREATER() {
  NEXTINLINE();
  SY = RELOP;
  OP = GTOP;
  if (CH == '=') {
    OP = GEOP;
    NEXTINLINE();
  }
}

// "(" or the start of a comment; true for a comment
bool PARENORCOMMENT() {
  NEXTINLINE();
  if (CH == '*') {
    PARENCOMMENT();
    return true;
  }
  SY = LPARENT;
  OP = NOOP;
  return false;
}

// any other character, through the tables; characters 128..255 have no
// entry and count as OTHERSY
void OTHERCHARACTER() {
  SY = ICH < 128 ? SSY[ICH] : OTHERSY;
  OP = ICH < 128 ? SOP[ICH] : NOOP;
  NEXTINLINE();
  if (SY == OTHERSY) ERROR(399);
}
}  // namespace

namespace {
// What a symbol's first character starts: the classes of CLASSOF.
enum CHARCLASS : uint8_t {
  BLANK, LETTER, DIGIT, QUOTE, SINGLE, COLONCH, PERIODCH, LESSCH, GREATERCH,
  LPARENCH, LBRACECH, DOLLARCH, OTHERCH
};

// SINGLE marks the characters that are a symbol by themselves; "(", ".",
// ":", "<" and ">" may begin a longer one.
struct CLASSTABLE {
  CHARCLASS OF[256];
  CLASSTABLE() {
    for (int C = 0; C < 256; C++) OF[C] = OTHERCH;
    for (int C = 'A'; C <= 'Z'; C++) OF[C] = LETTER;
    for (int C = '0'; C <= '9'; C++) OF[C] = DIGIT;
    struct MARK { char C; CHARCLASS K; };
    static const MARK MARKS[] = {
        {' ', BLANK}, {'\t', BLANK}, {'\'', QUOTE}, {'"', QUOTE}, {'+', SINGLE},
        {'-', SINGLE}, {'*', SINGLE}, {'/', SINGLE}, {')', SINGLE}, {'=', SINGLE},
        {',', SINGLE}, {'[', SINGLE}, {']', SINGLE}, {'^', SINGLE}, {';', SINGLE},
        {':', COLONCH}, {'.', PERIODCH}, {'<', LESSCH}, {'>', GREATERCH},
        {'(', LPARENCH}, {'{', LBRACECH}, {'$', DOLLARCH}};
    for (const MARK& M : MARKS) OF[uint8_t(M.C)] = M.K;
  }
};
const CLASSTABLE CLASSES;
const CHARCLASS (&CLASSOF)[256] = CLASSES.OF;

// The first character from LINE[P] on that is not a blank or a tab: its
// class, with CHCNT, CH and ICH set to it.
CHARCLASS SYMBOLSTART(int P) {
  SETCH(P);
  return CLASSOF[ICH];
}

// The place of the first character from LINE[P] on that is not a blank or
// a tab; behind the blank behind the line, MARKLINEEND's stop ends the scan.
int PASTBLANKS(int P) {
  while (CLASSOF[uint8_t(LINE[P])] == BLANK) P++;
  return P;
}

// Passes blanks and tabs across line ends.
[[gnu::noinline]] CHARCLASS SKIPLINES() {
  for (;;) {
    CHCNT = LINELENGTH + 1;
    NEXTLINECH();
    int P = PASTBLANKS(CHCNT);
    if (P <= LINELENGTH) return SYMBOLSTART(P);
  }
}

// Passes blanks and tabs, line ends included, up to the first character
// of the next symbol, and returns its class. LINE[CHCNT] is always CH; when
// it is no blank, nothing changes.
CHARCLASS SKIPBLANKS() {
  CHARCLASS K = CLASSOF[ICH];
  if (K != BLANK) return K;
  int P = PASTBLANKS(CHCNT + 1);
  if (P > LINELENGTH) return SKIPLINES();
  return SYMBOLSTART(P);
}

// A symbol of one character. The character behind it is at the latest the
// blank behind the line.
void SINGLECHARACTER() {
  SY = SSY[ICH];
  OP = SOP[ICH];
  NEXTINLINE();
}
}  // namespace

namespace {
// Reads the symbol that starts with a character of class K, or passes the
// comment it starts; false for a comment.
inline bool SYMBOL(CHARCLASS K) {
  switch (K) {
    case LETTER: IDENTIFIERORWORD(); return true;
    case DIGIT: DECIMALNUMBER(); return true;
    case SINGLE: SINGLECHARACTER(); return true;
    case QUOTE: STRING(); return true;
    case COLONCH: COLONORBECOMES(); return true;
    case PERIODCH: PERIODORRANGE(); return true;
    case LESSCH: LESS(); return true;
    case GREATERCH: GREATER(); return true;
    case LPARENCH: return !PARENORCOMMENT();
    case LBRACECH: BRACECOMMENT(); return false;
    case DOLLARCH: HEXNUMBER(); return true;
    default: OTHERCHARACTER(); return true;  // OTHERCH; SKIPBLANKS passed the blanks
  }
}

// The symbol after one or more comments.
[[gnu::noinline]] void SYMBOLAFTERCOMMENTS() {
  while (!SYMBOL(SKIPBLANKS())) {
  }
}
}  // namespace

// The next symbol, after blanks, tabs and comments.
void INSYMBOL() {
  if (!SYMBOL(SKIPBLANKS())) SYMBOLAFTERCOMMENTS();
}

}  // namespace KESTRIN
