/*
 * Turns a designator's text into the storage or constant it names, and that storage into Pascal
 * notation, using the source map for names and types and the stopped machine's memory for
 * contents. DESIGNATE drives a READER over the text: LOOKUP finds the first name through the
 * frames, then SELECT applies each index, field and ^ to a PLACE. SHOWVALUE and BYTESOF read from
 * the resulting PLACE, and ASSIGN writes to it. Failures travel as text in PLACE's ERROR, so a
 * PLACE's other members count only while ERROR is empty. Indexes may themselves be designators,
 * which makes the parsing functions call each other.
 */
#include "dbg/VALUES.h"

#include <cctype>

namespace KESTRIN::DBG {

namespace SL = SOURCELEVEL;

namespace {
// SHOWARRAY writes this many elements and then "...", so a large array still gives a line of
// bearable length. Arrays shown as quoted text are not cut.
constexpr size_t MAXELEMENTS = 100;  // elements of an array shown before "..."
constexpr int MAXNESTING = 16;       // arrays and records shown inside each other

const SOURCEMAP& MAPOF(const SCOPE& S) { return S.P->MAP; }

// Null for -1 or an index past the table, so callers have to test the result; SHOWAT writes "?"
// for it.
const MAPTYPE* TYPEAT(const SCOPE& S, int T) {
  return T >= 0 && size_t(T) < MAPOF(S).TYPES.size() ? &MAPOF(S).TYPES[size_t(T)] : nullptr;
}

// The sum is made in 64 bits so that a large ADDRESS cannot overflow. A value may end exactly at
// MEMSIZE, since its last byte is then MEMSIZE - 1.
bool INMEMORY(int ADDRESS, int SIZE) {
  return ADDRESS >= 0 && SIZE >= 0 && int64_t(ADDRESS) + SIZE <= RUN::MEMSIZE;
}

// One byte reads as 0..255; otherwise two bytes, low one first, read as signed: FE FF gives -2.
// Nothing is checked here, so callers test INMEMORY beforehand.
int32_t READCELL(const uint8_t* MEM, int ADDRESS, int SIZE) {
  if (SIZE == 1) return MEM[ADDRESS];
  return int16_t(uint16_t(MEM[ADDRESS] | (MEM[ADDRESS + 1] << 8)));
}

// The form that decides how an ordinal value is written: a subrange's host.
const MAPTYPE* ORDINALHOST(const SCOPE& S, const MAPTYPE* T) {
  // A subrange may be based on another subrange, hence the loop; GUARD ends it if the map's types
  // form a ring. The result is null when a base type is not in the table.
  for (int GUARD = 0; T && T->FORM == MAPFORM::SUBRANGE && GUARD < 64; GUARD++) T = TYPEAT(S, T->BASE);
  return T;
}

bool ISORDINAL(const MAPTYPE* T) {
  return T && (T->FORM == MAPFORM::INTEGER || T->FORM == MAPFORM::CHAR || T->FORM == MAPFORM::BOOLEAN ||
               T->FORM == MAPFORM::ENUMERATION || T->FORM == MAPFORM::SUBRANGE);
}

std::string CHARTEXT(int32_t C) {
  // Pascal doubles a quote inside quotes, so the quote character itself takes four.
  if (C == '\'') return "''''";
  if (C >= 32 && C < 127) return std::string("'") + char(C) + "'";
  return "CHR(" + std::to_string(C) + ")";
}

// Values with no constant to name them are shown as numbers in parentheses: 7 in a type of three
// constants gives (7). That keeps a variable holding a stray value displayable and avoids indexing
// past CONSTANTS.
std::string ORDINALTEXT(const SCOPE& S, const MAPTYPE* T, int32_t V) {
  const MAPTYPE* H = ORDINALHOST(S, T);
  if (!H) return std::to_string(V);
  switch (H->FORM) {
    case MAPFORM::CHAR: return CHARTEXT(V & 0xFF);
    case MAPFORM::BOOLEAN:
    case MAPFORM::ENUMERATION:
      if (V >= 0 && size_t(V) < H->CONSTANTS.size()) return H->CONSTANTS[size_t(V)];
      return "(" + std::to_string(V) + ")";
    default: return std::to_string(V);
  }
}

std::string STRINGTEXT(const std::string& S) {
  std::string OUT = "'";
  for (char C : S) OUT += C == '\'' ? std::string("''") : std::string(1, C);
  return OUT + "'";
}

std::string SHOWAT(const SCOPE& S, const MAPTYPE* T, int A, int DEPTH);

// Member 0 is the highest bit of the first byte: member 10 is found in byte 1 at bit 5. A first
// byte of 5C hex with the rest zero holds 1, 3, 4 and 5 and is shown as [1, 3..5].
std::string SHOWSET(const SCOPE& S, const MAPTYPE* T, const uint8_t* MEM, int A) {
  std::vector<int> MEMBERS;
  for (int M = 0; M <= SETMAX; M++)
    if ((MEM[A + M / 8] >> (7 - M % 8)) & 1) MEMBERS.push_back(M);
  const MAPTYPE* E = TYPEAT(S, T->BASE);
  std::string OUT = "[";
  for (size_t I = 0; I < MEMBERS.size();) {
    size_t J = I;
    while (J + 1 < MEMBERS.size() && MEMBERS[J + 1] == MEMBERS[J] + 1) J++;
    if (I > 0) OUT += ", ";
    OUT += ORDINALTEXT(S, E, MEMBERS[I]);
    // I..J is a run of consecutive members. Only three or more are joined with "..", so 3 and 4
    // come out as "3, 4".
    if (J >= I + 2) {
      OUT += ".." + ORDINALTEXT(S, E, MEMBERS[J]);
    } else if (J == I + 1) {
      OUT += ", " + ORDINALTEXT(S, E, MEMBERS[J]);
    }
    I = J + 1;
  }
  return OUT + "]";
}

std::string SHOWARRAY(const SCOPE& S, const MAPTYPE* T, int A, int DEPTH) {
  const MAPTYPE* E = TYPEAT(S, T->BASE);
  // 64 bits keep MAX - MIN + 1 from overflowing. SHOWAT has checked the whole array's storage
  // before calling, so the elements are read here without another test.
  int64_t COUNT = int64_t(T->MAX) - T->MIN + 1;
  if (!E || COUNT <= 0) return "()";
  const uint8_t* MEM = MEMORYOF(*S.M);
  // Characters in one byte each are shown as one quoted string, but only if all are printable; a
  // single control character sends the whole array to the element list below, where it appears as
  // CHR(n).
  if (E->FORM == MAPFORM::CHAR && E->SIZE == 1) {
    bool PRINTABLE = true;
    for (int64_t I = 0; I < COUNT && PRINTABLE; I++) PRINTABLE = MEM[A + I] >= 32 && MEM[A + I] < 127;
    if (PRINTABLE) return STRINGTEXT(std::string(reinterpret_cast<const char*>(MEM + A), size_t(COUNT)));
  }
  std::string OUT = "(";
  for (int64_t I = 0; I < COUNT; I++) {
    if (I > 0) OUT += ", ";
    if (size_t(I) == MAXELEMENTS) {
      OUT += "...";
      break;
    }
    OUT += SHOWAT(S, E, A + int(I) * E->SIZE, DEPTH + 1);
  }
  return OUT + ")";
}

std::string SHOWRECORD(const SCOPE& S, const MAPTYPE* T, int A, int DEPTH) {
  std::string OUT = "(";
  for (size_t I = 0; I < T->FIELDS.size(); I++) {
    const MAPFIELD& F = T->FIELDS[I];
    if (I > 0) OUT += "; ";
    OUT += F.NAME + ": " + SHOWAT(S, TYPEAT(S, F.TYPE), A + F.OFFSET, DEPTH + 1);
  }
  return OUT + ")";
}

std::string SHOWAT(const SCOPE& S, const MAPTYPE* T, int A, int DEPTH) {
  if (!T) return "?";
  // This test comes before every read below. The helpers for sets, arrays and records rely on it,
  // as they take their bytes straight from memory.
  if (!INMEMORY(A, T->SIZE)) return "<outside memory>";
  // Each array or record level adds one to DEPTH. Pointers are shown but not followed, so a linked
  // list does not nest.
  if (DEPTH > MAXNESTING) return "(...)";
  const uint8_t* MEM = MEMORYOF(*S.M);
  switch (T->FORM) {
    case MAPFORM::POINTER: {
      // READCELL extends the sign, and the mask undoes that for addresses: 9000 hex would
      // otherwise show as -28672 instead of 36864.
      int32_t V = READCELL(MEM, A, 2) & 0xFFFF;
      return V == 0 ? "NIL" : "@" + std::to_string(V);
    }
    case MAPFORM::SET: return SHOWSET(S, T, MEM, A);
    case MAPFORM::ARRAY: return SHOWARRAY(S, T, A, DEPTH);
    case MAPFORM::RECORD: return SHOWRECORD(S, T, A, DEPTH);
    case MAPFORM::STRING:
      return STRINGTEXT(std::string(reinterpret_cast<const char*>(MEM + A), size_t(T->SIZE)));
    default: return ORDINALTEXT(S, T, READCELL(MEM, A, T->SIZE));
  }
}

// ------------------------------------------------------------ designators
struct READER {
  // A reference, so the text has to outlive the reader.
  const std::string& T;
  size_t AT = 0;
  void BLANKS() {
    while (AT < T.size() && (T[AT] == ' ' || T[AT] == '\t')) AT++;
  }
  // Consumes C only when it comes next; blanks are skipped either way, so a failed SEE can be
  // followed by a test for another character.
  bool SEE(char C) {
    BLANKS();
    if (AT < T.size() && T[AT] == C) {
      AT++;
      return true;
    }
    return false;
  }
  bool END() {
    BLANKS();
    return AT >= T.size();
  }
  // Empty when the next character is not a letter, which DESIGNATOR reports as a missing name.
  // COMPILERNAME brings the word to the form compared with the map's names.
  std::string NAME() {
    BLANKS();
    size_t START = AT;
    if (AT < T.size() && std::isalpha(uint8_t(T[AT])))
      while (AT < T.size() && std::isalnum(uint8_t(T[AT]))) AT++;
    return SL::COMPILERNAME(T.substr(START, AT - START));
  }
};

// Fields are reached through their record and types have no value, so neither may hide a variable
// of the same name. Procedures and functions do match, which lets DECLPLACE say what the name is.
bool NAMEDHERE(const MAPDECL& D, const std::string& NAME) {
  return D.NAME == NAME && D.KLASS != MAPCLASS::FIELD && D.KLASS != MAPCLASS::TYPE;
}

// A constant's place.
PLACE CONSTANTPLACE(const MAPDECL& D) {
  PLACE P;
  P.ISCONSTANT = true;
  P.TYPE = D.TYPE;
  P.VALUE = D.VALUE;
  P.TEXT = D.TEXT;
  return P;
}

// The place of the declaration D of routine R seen from frame F.
PLACE DECLPLACE(const SCOPE& S, int DECL, size_t F) {
  const MAPDECL& D = MAPOF(S).DECLS[size_t(DECL)];
  if (D.KLASS == MAPCLASS::CONSTANT) return CONSTANTPLACE(D);
  PLACE P;
  if (D.KLASS != MAPCLASS::VARIABLE) {
    P.ERROR = D.NAME + " is a " + MAPCLASSNAME(D.KLASS) + ", not a variable";
    return P;
  }
  P.ADDRESS = ADDRESSOFDECL(S, DECL, F);
  P.TYPE = D.TYPE;
  if (P.ADDRESS < 0) P.ERROR = D.NAME + " has no storage here";
  return P;
}

// NAME looked up from the selected frame outwards: the names of each
// routine, then the routine's own name (a function's result), then the
// scope around it, following the static links.
PLACE LOOKUP(const SCOPE& S, const std::string& NAME) {
  // R is the routine being searched and F its frame; the two move outwards together, and F is
  // negative once there is no frame to follow.
  const SOURCEMAP& MAP = MAPOF(S);
  long F = long(S.FRAME);
  int R = ROUTINEOFFRAME(S, S.FRAME);
  for (int GUARD = 0; R >= 0 && GUARD <= MAXLEVEL + 2; GUARD++) {
    for (size_t I = 0; I < MAP.DECLS.size(); I++)
      if (MAP.DECLS[I].ROUTINE == R && NAMEDHERE(MAP.DECLS[I], NAME)) {
        // A variable needs a frame to have an address, so without one the search moves on to the
        // enclosing routine. A constant needs none and is still returned.
        if (MAP.DECLS[I].KLASS != MAPCLASS::CONSTANT && F < 0) break;
        return DECLPLACE(S, int(I), size_t(F));
      }
    const MAPROUTINE& RR = MAP.ROUTINES[size_t(R)];
    // Inside a function its own name means the result, which is stored at FP of its frame.
    if (RR.KIND == MAPROUTINEKIND::FUNCTION && RR.NAME == NAME && RR.DECL >= 0 && F >= 0) {
      PLACE P;
      P.ADDRESS = S.FRAMES[size_t(F)].FP;
      P.TYPE = MAP.DECLS[size_t(RR.DECL)].TYPE;
      return P;
    }
    R = RR.PARENT;
    F = F >= 0 ? S.FRAMES[size_t(F)].STATIC : -1;
  }
  // Constants of level 0 belong to no routine on the chain. With no frames at all, R starts at -1
  // and these are the only names that can be found.
  for (const MAPDECL& D : MAP.DECLS)
    if (D.LEVEL == 0 && D.KLASS == MAPCLASS::CONSTANT && D.NAME == NAME) return CONSTANTPLACE(D);
  PLACE P;
  P.ERROR = "No symbol \"" + NAME + "\" in the current scope.";
  return P;
}

// The ordinal value of an index: a number, a character, or a designator.
bool INDEXVALUE(const SCOPE& S, READER& RD, int32_t& V, std::string& ERROR);

PLACE DESIGNATOR(const SCOPE& S, READER& RD);

PLACE SELECT(const SCOPE& S, READER& RD, PLACE P) {
  for (int GUARD = 0; P.ERROR.empty() && GUARD < 256; GUARD++) {
    const MAPTYPE* T = TYPEAT(S, P.TYPE);
    if (RD.SEE('[')) {
      do {
        if (!T || T->FORM != MAPFORM::ARRAY || P.ISCONSTANT) {
          P.ERROR = "Only an array can be indexed.";
          return P;
        }
        int32_t I;
        if (!INDEXVALUE(S, RD, I, P.ERROR)) return P;
        // Checked before the address is computed, so an index cannot lead into a neighbouring
        // variable.
        if (I < T->MIN || I > T->MAX) {
          P.ERROR = "Index " + std::to_string(I) + " is outside " + std::to_string(T->MIN) + ".." +
                    std::to_string(T->MAX) + ".";
          return P;
        }
        const MAPTYPE* E = TYPEAT(S, T->BASE);
        // For ARRAY[1..5] with elements of 2 bytes, index 3 adds (3 - 1) * 2 = 4. T then becomes
        // the element type, so A[1,2] is worked out just as A[1][2] is.
        P.ADDRESS += (I - T->MIN) * (E ? E->SIZE : 0);
        P.TYPE = T->BASE;
        T = E;
      } while (RD.SEE(','));
      if (!RD.SEE(']')) P.ERROR = "A \"]\" is missing.";
    } else if (RD.SEE('.')) {
      std::string F = RD.NAME();
      if (!T || T->FORM != MAPFORM::RECORD || P.ISCONSTANT) {
        P.ERROR = "Only a record has fields.";
        return P;
      }
      const MAPFIELD* FOUND = nullptr;
      for (const MAPFIELD& X : T->FIELDS)
        if (X.NAME == F) FOUND = &X;
      if (!FOUND) {
        P.ERROR = "There is no field \"" + F + "\".";
        return P;
      }
      P.ADDRESS += FOUND->OFFSET;
      P.TYPE = FOUND->TYPE;
    } else if (RD.SEE('^')) {
      if (!T || T->FORM != MAPFORM::POINTER || P.ISCONSTANT) {
        P.ERROR = "Only a pointer can be followed with ^.";
        return P;
      }
      if (!INMEMORY(P.ADDRESS, 2)) {
        P.ERROR = "The pointer is outside memory.";
        return P;
      }
      // P so far names the pointer's own cell; its content, taken as unsigned, becomes the new
      // address. NIL is refused, since 0 would otherwise be read as a place in memory.
      int32_t A = READCELL(MEMORYOF(*S.M), P.ADDRESS, 2) & 0xFFFF;
      if (A == 0) {
        P.ERROR = "The pointer is NIL.";
        return P;
      }
      P.ADDRESS = A;
      P.TYPE = T->BASE;
    } else {
      break;
    }
  }
  return P;
}

PLACE DESIGNATOR(const SCOPE& S, READER& RD) {
  std::string NAME = RD.NAME();
  if (NAME.empty()) {
    PLACE P;
    P.ERROR = "A name is expected.";
    return P;
  }
  return SELECT(S, RD, LOOKUP(S, NAME));
}

bool INDEXVALUE(const SCOPE& S, READER& RD, int32_t& V, std::string& ERROR) {
  RD.BLANKS();
  const std::string& T = RD.T;
  if (RD.AT < T.size() && (T[RD.AT] == '-' || std::isdigit(uint8_t(T[RD.AT])))) {
    bool NEGATIVE = RD.SEE('-');
    RD.BLANKS();
    // Reading stops once N passes 1000000, so the number fits 32 bits however many digits are
    // typed. The excess is then reported as an error.
    int64_t N = 0;
    size_t START = RD.AT;
    while (RD.AT < T.size() && std::isdigit(uint8_t(T[RD.AT])) && N <= 1000000) N = N * 10 + (T[RD.AT++] - '0');
    if (RD.AT == START || N > 1000000) {
      ERROR = "A number is expected.";
      return false;
    }
    V = int32_t(NEGATIVE ? -N : N);
    return true;
  }
  // A quoted character counts by its code, so C['A'] uses index 65.
  if (RD.AT + 2 < T.size() + 0 && T[RD.AT] == '\'' && T[RD.AT + 2] == '\'') {
    V = uint8_t(T[RD.AT + 1]);
    RD.AT += 3;
    return true;
  }
  PLACE P = DESIGNATOR(S, RD);
  if (!P.ERROR.empty()) {
    ERROR = P.ERROR;
    return false;
  }
  const MAPTYPE* X = TYPEAT(S, P.TYPE);
  if (!ISORDINAL(X)) {
    ERROR = "An index must be an ordinal value.";
    return false;
  }
  if (P.ISCONSTANT) {
    V = P.VALUE;
  } else if (INMEMORY(P.ADDRESS, X->SIZE)) {
    V = READCELL(MEMORYOF(*S.M), P.ADDRESS, X->SIZE);
  } else {
    ERROR = "The index is outside memory.";
    return false;
  }
  return true;
}
}  // namespace

int ROUTINEOFFRAME(const SCOPE& S, size_t F) {
  if (F >= S.FRAMES.size()) return -1;
  return SL::ROUTINEOF(MAPOF(S), S.FRAMES[F].ADDRESS);
}

int ADDRESSOFDECL(const SCOPE& S, int DECL, size_t F) {
  const MAPDECL& D = MAPOF(S).DECLS[size_t(DECL)];
  if (F >= S.FRAMES.size() || D.KLASS != MAPCLASS::VARIABLE) return -1;
  // Variables lie below the frame's FP, with the map's ADDRESS as the distance: FP 5000 and
  // ADDRESS 6 give 4994.
  int A = S.FRAMES[F].FP - D.ADDRESS;
  if (!D.VARPARAM) return A;
  if (!INMEMORY(A, 2)) return -1;
  // The cell of a VAR parameter holds the address of the caller's variable, so that address is the
  // one returned.
  return READCELL(MEMORYOF(*S.M), A, 2) & 0xFFFF;
}

PLACE DESIGNATE(const SCOPE& S, const std::string& TEXT) {
  READER RD{TEXT};
  PLACE P = DESIGNATOR(S, RD);
  // A designator has to use up the whole text: "A B" finds A and is then refused because of the B.
  if (P.ERROR.empty() && !RD.END()) P.ERROR = "Junk after the designator: \"" + TEXT.substr(RD.AT) + "\".";
  return P;
}

std::string SHOWVALUE(const SCOPE& S, const PLACE& AT) {
  const MAPTYPE* T = TYPEAT(S, AT.TYPE);
  if (AT.ISCONSTANT) {
    if (T && T->FORM == MAPFORM::STRING) return STRINGTEXT(AT.TEXT);
    if (T && T->FORM == MAPFORM::POINTER) return "NIL";
    return ORDINALTEXT(S, T, AT.VALUE);
  }
  return SHOWAT(S, T, AT.ADDRESS, 0);
}

std::string PRINTED(const SCOPE& S, const std::string& TEXT) {
  PLACE P = DESIGNATE(S, TEXT);
  if (!P.ERROR.empty()) return P.ERROR;
  // The label is the text without blanks and in capitals: "a [ 1 ]" is printed as "A[1] = ...".
  std::string NAME;
  for (char C : TEXT)
    if (C != ' ' && C != '\t') NAME += char(std::toupper(uint8_t(C)));
  return NAME + " = " + SHOWVALUE(S, P);
}

std::vector<uint8_t> BYTESOF(const SCOPE& S, const PLACE& AT) {
  const MAPTYPE* T = TYPEAT(S, AT.TYPE);
  if (AT.ISCONSTANT || !T || !INMEMORY(AT.ADDRESS, T->SIZE)) return {};
  const uint8_t* MEM = MEMORYOF(*S.M);
  return std::vector<uint8_t>(MEM + AT.ADDRESS, MEM + AT.ADDRESS + T->SIZE);
}

namespace {
// The value of the constant TEXT for storage of type T.
bool CONSTANTFOR(const SCOPE& S, const MAPTYPE* T, const std::string& TEXT, int32_t& V,
                 std::string& ERROR) {
  const MAPTYPE* H = ORDINALHOST(S, T);
  READER RD{TEXT};
  RD.BLANKS();
  // Brought to the map's form and stripped of trailing blanks, because it is compared whole with
  // NIL and the constants' names.
  std::string U = SL::COMPILERNAME(TEXT.substr(RD.AT));
  while (!U.empty() && (U.back() == ' ' || U.back() == '\t')) U.pop_back();
  if (T->FORM == MAPFORM::POINTER) {
    // ERROR has to be empty on entry, as the result here is judged by it.
    if (U != "NIL") ERROR = "Only NIL can be given to a pointer.";
    V = 0;
    return ERROR.empty();
  }
  if (!ISORDINAL(T) || !H) {
    ERROR = "Only a variable of an ordinal or pointer type can be set.";
    return false;
  }
  bool NUMBER = !U.empty() && (std::isdigit(uint8_t(U[0])) || U[0] == '-' || U[0] == '+');
  if (H->FORM == MAPFORM::INTEGER && NUMBER) {
    READER N{TEXT};
    // INDEXVALUE knows only a minus sign, so a plus is taken off first; "+-5" is then refused
    // because V is negative.
    bool PLUS = N.SEE('+');
    if (!INDEXVALUE(S, N, V, ERROR) || (PLUS && V < 0) || !N.END()) {
      if (ERROR.empty()) ERROR = "A number is expected.";
      return false;
    }
  } else if (H->FORM == MAPFORM::CHAR && TEXT.size() >= RD.AT + 3 && TEXT[RD.AT] == '\'' &&
             TEXT[RD.AT + 2] == '\'' && RD.AT + 3 == TEXT.find_last_not_of(" \t") + 1) {
    V = uint8_t(TEXT[RD.AT + 1]);
  } else if ((H->FORM == MAPFORM::BOOLEAN || H->FORM == MAPFORM::ENUMERATION) && !NUMBER) {
    // The position of a name in CONSTANTS is its ordinal value: the second constant is stored as
    // 1.
    size_t I = 0;
    while (I < H->CONSTANTS.size() && H->CONSTANTS[I] != U) I++;
    if (I == H->CONSTANTS.size()) {
      ERROR = "\"" + U + "\" is not a value of this type.";
      return false;
    }
    V = int32_t(I);
  } else {
    ERROR = "The value does not fit the variable's type.";
    return false;
  }
  // The bounds are those of the variable's own type T, while the names in the message come from
  // its host.
  if (T->FORM == MAPFORM::SUBRANGE && (V < T->MIN || V > T->MAX)) {
    ERROR = std::to_string(V) + " is outside " + ORDINALTEXT(S, T, T->MIN) + ".." + ORDINALTEXT(S, T, T->MAX) + ".";
    return false;
  }
  // INDEXVALUE accepts numbers up to 1000000, so 40000 gets this far and has to be stopped before
  // it is cut to 16 bits.
  if (H->FORM == MAPFORM::INTEGER && (V < -32768 || V > 32767)) {
    ERROR = std::to_string(V) + " is outside -32768..32767.";
    return false;
  }
  return true;
}
}  // namespace

std::string ASSIGN(const SCOPE& S, RUN::MACHINE& M, const std::string& DESIGNATOR,
                   const std::string& CONSTANT) {
  PLACE P = DESIGNATE(S, DESIGNATOR);
  if (!P.ERROR.empty()) return P.ERROR;
  const MAPTYPE* T = TYPEAT(S, P.TYPE);
  if (P.ISCONSTANT || !T) return "Only a variable can be set.";
  int32_t V = 0;
  std::string ERROR;
  if (!CONSTANTFOR(S, T, CONSTANT, V, ERROR)) return ERROR;
  RUN::REGISTERS R = RUN::REGISTERSOF(M);
  // Addresses below HEAPSTART are refused, so a designator that leads there through a pointer can
  // be shown but not set.
  if (!INMEMORY(P.ADDRESS, T->SIZE) || P.ADDRESS < R.HEAPSTART) return "The variable is not in writable memory.";
  uint8_t* MEM = RUN::MEMORYOF(M);
  // Low byte first, as READCELL reads it: 300 is stored as 2C 01. Nothing is written until all
  // checks have passed.
  MEM[P.ADDRESS] = uint8_t(V & 0xFF);
  if (T->SIZE == 2) MEM[P.ADDRESS + 1] = uint8_t((V >> 8) & 0xFF);
  return "";
}

}  // namespace KESTRIN::DBG
