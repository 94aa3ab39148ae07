// Instruction decoding.
//
// Almost every byte sequence reads one way only: the opcode fixes how many
// operand bytes follow. The exception is the size byte in front of CXP and
// CUPS, which is a plain byte, not an instruction: a byte b followed by 187
// or 191 may be "size b, CXP/CUPS ..." or an instruction with opcode b that
// takes the 187/191 as an operand. For b below 16 only the first reading
// can be right (LDCI has no operand, and CXP/CUPS never stand without their
// size byte), but b = 16 is also LDA with a 1-byte offset, and so on.
//
// So a stretch of code is decoded as a whole. A reading is acceptable when
// it splits the stretch exactly into instructions and every call opening
// (MST, MSTF) is closed by a CUP or CUPS, never closing more than were
// opened. A backward pass finds, for every position and call depth, whether
// the rest can be read that way; the forward pass then follows acceptable
// readings, preferring "size, CXP/CUPS" where both are, and marks such
// places as ambiguous. Code that cannot be read with balanced calls is
// tried without that condition, and code that does not split at all is
// read front to back with the bytes that are no instruction kept as such.
#include <bitset>
#include <set>

#include "codegen/INSTRUCTIONS.h"
#include "objfile/OBJFILE.h"

namespace KESTRIN::OBJFILE {
namespace {

constexpr int MAXDEPTH = 255;  // deepest nesting of call openings followed
using DEPTHS = std::bitset<MAXDEPTH + 1>;

int U16(const BYTES& B, int P) { return B[P] * 256 + B[P + 1]; }
int S16(const BYTES& B, int P) {
  int V = U16(B, P);
  return V >= 32768 ? V - 65536 : V;
}

// How one reading at a position looks: LEN 0 when the byte does not start
// an instruction; LEN may run past the end of the code. DELTA is the change
// of the call depth; BAD marks a table whose bounds are reversed.
struct SHAPE {
  int LEN = 0;
  int DELTA = 0;
  bool BAD = false;
};

SHAPE NORMAL(const BYTES& B, int P, int E) {
  const INSTRUCTIONDEF* D = INSTRUCTIONOF(B[P]);
  if (!D || D->SIZED) return {};  // 148, 151, above 193, CXP and CUPS alone
  switch (D->LAYOUT) {
    case OPERANDS::CASETABLE: {
      if (P + 5 > E) return {7};
      int LOW = S16(B, P + 1), HIGH = S16(B, P + 3);
      if (HIGH < LOW) return {7, 0, true};
      return {7 + 2 * (HIGH - LOW + 1)};
    }
    case OPERANDS::STRING: return {P + 1 < E ? 2 + B[P + 1] : 2};
    default: return {1 + OPERANDLENGTH(D->LAYOUT), D->CALLS};
  }
}

SHAPE SIZED(const BYTES& B, int P, int E) {
  if (P + 1 >= E) return {};
  const INSTRUCTIONDEF* D = INSTRUCTIONOF(B[P + 1]);
  if (!D || !D->SIZED) return {};
  return {2 + OPERANDLENGTH(D->LAYOUT), D->CALLS};
}

bool FITS(const SHAPE& S, int P, int E) { return S.LEN > 0 && !S.BAD && P + S.LEN <= E; }

// 'AB'#10'C': printable characters quoted, others by their codes.
std::string QUOTED(const std::string& S) {
  std::string OUT;
  bool OPEN = false;
  for (unsigned char C : S) {
    if (C >= 32 && C < 127) {
      if (!OPEN) OUT += '\'';
      OPEN = true;
      OUT += char(C);
      if (C == '\'') OUT += '\'';
    } else {
      if (OPEN) OUT += '\'';
      OPEN = false;
      OUT += '#' + std::to_string(C);
    }
  }
  if (OPEN) OUT += '\'';
  return OUT.empty() ? "''" : OUT;
}

// [0..3,9,57,58]: runs of three or more as ranges.
std::string SETTEXT(const std::vector<int>& M) {
  std::string OUT = "[";
  for (size_t I = 0; I < M.size();) {
    size_t J = I;
    while (J + 1 < M.size() && M[J + 1] == M[J] + 1) J++;
    if (I > 0) OUT += ",";
    if (J >= I + 2) {
      OUT += std::to_string(M[I]) + ".." + std::to_string(M[J]);
    } else {
      OUT += std::to_string(M[I]);
      if (J > I) {
        OUT += ',';
        OUT += std::to_string(M[J]);
      }
    }
    I = J + 1;
  }
  return OUT + "]";
}

std::string ROUTINENAME(const std::map<int, std::string>* NAMES, int NUMBER, std::string& NOTE) {
  if (!NAMES) return "";
  auto IT = NAMES->find(NUMBER);
  if (IT == NAMES->end()) {
    NOTE = "no routine header has this number";
    return "";
  }
  std::string N = IT->second;
  while (!N.empty() && N.back() == ' ') N.pop_back();
  return " (" + (N.empty() ? std::string("unnamed") : N) + ")";
}

// Builds the instruction of one reading at P; SIZEDFORM: "size, CXP/CUPS".
INSTRUCTION MAKE(const BYTES& B, int P, int E, bool SIZEDFORM,
                 const std::map<int, std::string>* NAMES) {
  INSTRUCTION I;
  I.ADDRESS = P;
  SHAPE S = SIZEDFORM ? SIZED(B, P, E) : NORMAL(B, P, E);
  if (S.LEN == 0) {
    I.LENGTH = 1;
    I.MNEMONIC = ".BYTE";
    I.OPERAND = B[P];
    I.TEXT = ".BYTE " + std::to_string(B[P]);
    I.NOTE = "not an instruction";
    return I;
  }
  int OPAT = SIZEDFORM ? P + 1 : P;  // where the opcode is
  I.OPCODE = B[OPAT];
  I.LENGTH = S.LEN;
  if (P + S.LEN > E) {
    I.TRUNCATED = true;
    I.LENGTH = E - P;
    I.MNEMONIC = INSTRUCTIONOF(I.OPCODE)->MNEMONIC;
    I.TEXT = I.MNEMONIC + " (cut off)";
    I.NOTE = "its operands run past the end of the code";
    return I;
  }
  const int OP = I.OPCODE;
  const INSTRUCTIONDEF* D = INSTRUCTIONOF(OP);
  I.MNEMONIC = D->MNEMONIC;
  if (SIZEDFORM) {
    I.SIZE = B[P];
    I.OPERAND = D->LAYOUT == OPERANDS::WORD ? U16(B, P + 2) : B[P + 2];
    I.TEXT = I.MNEMONIC + " " + std::to_string(I.OPERAND) + " size=" + std::to_string(I.SIZE);
    if (OP == OPC::CUPS) I.TEXT += ROUTINENAME(NAMES, I.OPERAND, I.NOTE);
    return I;
  }
  if (D->FAMILY) {
    if (D->OPCODE == OPC::LDCI0) {
      I.OPERAND = OP;
      I.TEXT = "LDCI " + std::to_string(OP);
      return I;
    }
    I.LEVEL = OP % 16;
    std::string LEVEL = std::to_string(I.LEVEL);
    if (D->OPCODE == OPC::MST) {
      I.TEXT = "MST " + LEVEL;
    } else if (D->OPCODE == OPC::MSTF) {
      I.SIZE = B[P + 1];
      I.TEXT = "MSTF " + LEVEL + " size=" + std::to_string(I.SIZE);
    } else {
      I.OPERAND = D->LAYOUT == OPERANDS::WORD ? U16(B, P + 1) : B[P + 1];
      I.TEXT = I.MNEMONIC + " " + LEVEL + "," + std::to_string(I.OPERAND);
    }
    return I;
  }
  I.TEXT = I.MNEMONIC;
  if (D->LAYOUT == OPERANDS::WORD) {
    I.OPERAND = U16(B, P + 1);
    I.TEXT += " " + std::to_string(I.OPERAND);
  }
  switch (OP) {
    case OPC::LDCN:
      I.NOTE = "value -" + std::to_string(I.OPERAND);
      break;
    case OPC::XJP:
      I.LOW = S16(B, P + 1);
      I.HIGH = S16(B, P + 3);
      I.ELSEADDR = U16(B, P + 5);
      I.TEXT += " " + std::to_string(I.LOW) + ".." + std::to_string(I.HIGH);
      if (S.BAD) {
        I.NOTE = "the bounds are reversed: no table";
      } else {
        for (int V = I.LOW; V <= I.HIGH; V++) {
          int AT = P + 7 + 2 * (V - I.LOW);
          I.TABLE.push_back({AT, V, U16(B, AT)});
        }
      }
      break;
    case OPC::LDCS: {
      bool BEYOND = false;
      for (int J = 0; J < 64; J++)
        if (B[P + 1 + J / 8] & (128 >> (J % 8))) {
          I.MEMBERS.push_back(J);
          BEYOND = BEYOND || J > 58;
        }
      I.TEXT += " " + SETTEXT(I.MEMBERS);
      if (BEYOND) I.NOTE = "bits beyond member 58 are set";
      break;
    }
    case OPC::LCA:
      I.OPERAND = B[P + 1];
      I.STRING.assign(B.begin() + P + 2, B.begin() + P + 2 + I.OPERAND);
      I.TEXT += " " + QUOTED(I.STRING);
      break;
    case OPC::CSP: {
      I.OPERAND = B[P + 1];
      std::string N = STANDARDNAME(I.OPERAND);
      if (N.empty()) {
        I.TEXT += " " + std::to_string(I.OPERAND);
        I.NOTE = "no standard routine has this number";
      } else {
        I.TEXT += " " + N;
      }
      break;
    }
    case OPC::CUP:
      I.OPERAND = B[P + 1];
      I.TEXT += " " + std::to_string(I.OPERAND) + ROUTINENAME(NAMES, I.OPERAND, I.NOTE);
      break;
  }
  return I;
}

void ADDNOTE(INSTRUCTION& I, const std::string& NOTE) {
  I.NOTE += (I.NOTE.empty() ? "" : "; ") + NOTE;
}

}  // namespace

std::string STANDARDNAME(int NUMBER) {
  switch (NUMBER) {
    case SPWRITEINT: return "WRITEINT";
    case SPWRITECHAR: return "WRITECHAR";
    case SPWRITESTR: return "WRITESTR";
    case SPREADINT: return "READINT";
    case SPREADLN: return "READLN";
    case SPREADCHAR: return "READCHAR";
    case SPWRITELN: return "WRITELN";
    case SPNEW: return "NEW";
    case SPEOF: return "EOF";
    case SPRELEASE: return "RELEASE";
    case SPEOLN: return "EOLN";
    case SPODD: return "ODD";
    default: return "";
  }
}

DECODED DECODE(const BYTES& B, int S, int E, const std::map<int, std::string>* NAMES) {
  DECODED OUT;
  if (S < 0) S = 0;
  if (E > int(B.size())) E = int(B.size());
  if (E <= S) return OUT;
  const int N = E - S;

  // Backward pass: CLEAN[p - S] holds the call depths from which the code
  // from p reads to the end with all calls closed; ANY[p - S] whether it
  // reads to the end at all.
  std::vector<DEPTHS> CLEAN(N + 1);
  std::vector<char> ANY(N + 1, 0);
  CLEAN[N][0] = true;
  ANY[N] = 1;
  for (int P = E - 1; P >= S; P--) {
    DEPTHS R;
    bool A = false;
    for (SHAPE SH : {NORMAL(B, P, E), SIZED(B, P, E)}) {
      if (!FITS(SH, P, E)) continue;
      const DEPTHS& NX = CLEAN[P + SH.LEN - S];
      R |= SH.DELTA > 0 ? NX >> 1 : SH.DELTA < 0 ? NX << 1 : NX;
      A = A || ANY[P + SH.LEN - S];
    }
    CLEAN[P - S] = R;
    ANY[P - S] = A;
  }

  if (CLEAN[0][0])
    OUT.MODE = DECODEMODE::CLEAN;
  else if (ANY[0])
    OUT.MODE = DECODEMODE::UNBALANCED;
  else
    OUT.MODE = DECODEMODE::LINEAR;

  int P = S, DEPTH = 0;
  while (P < E) {
    SHAPE NS = NORMAL(B, P, E), SS = SIZED(B, P, E);
    bool NOK, SOK;
    auto REACHES = [&](const SHAPE& SH) {
      if (!FITS(SH, P, E)) return false;
      int NEXT = P + SH.LEN - S;
      if (OUT.MODE == DECODEMODE::UNBALANCED) return ANY[NEXT] != 0;
      int D = DEPTH + SH.DELTA;
      return D >= 0 && D <= MAXDEPTH && CLEAN[NEXT][D];
    };
    if (OUT.MODE == DECODEMODE::LINEAR) {
      // The normal reading is a rival only if it takes the 187/191 as an
      // operand; otherwise it leaves a CXP/CUPS without its size byte.
      SOK = FITS(SS, P, E);
      NOK = SOK && NS.LEN >= 2 && FITS(NS, P, E);
    } else {
      SOK = REACHES(SS);
      NOK = REACHES(NS);
    }
    INSTRUCTION I = MAKE(B, P, E, SOK, NAMES);
    if (SOK && NOK) {
      I.AMBIGUOUS = true;
      I.ALTERNATIVE = MAKE(B, P, E, false, NAMES).TEXT;
      ADDNOTE(I, "ambiguous: the bytes also read as " + I.ALTERNATIVE);
      OUT.AMBIGUITIES++;
    }
    if (I.OPCODE >= 0 && !I.TRUNCATED)
      DEPTH += SOK ? SS.DELTA : NS.DELTA;
    if (DEPTH < 0) DEPTH = 0;
    P += I.LENGTH;
    OUT.CODE.push_back(std::move(I));
  }

  // Jumps should land on instructions of the same stretch of code.
  std::set<int> STARTS;
  for (const INSTRUCTION& I : OUT.CODE) STARTS.insert(I.ADDRESS);
  for (INSTRUCTION& I : OUT.CODE) {
    if (I.TRUNCATED || I.SIZE >= 0) continue;
    if (I.OPCODE < 0 || !INSTRUCTIONOF(I.OPCODE)->JUMP) continue;
    if (I.OPERAND < S || I.OPERAND >= E)
      ADDNOTE(I, "target outside this code");
    else if (!STARTS.count(I.OPERAND))
      ADDNOTE(I, "target inside another instruction");
  }
  return OUT;
}

std::vector<std::string> MNEMONICLINES(const BYTES& CODE) {
  std::vector<std::string> LINES;
  DECODED D = DECODE(CODE, 0, int(CODE.size()));
  for (const INSTRUCTION& I : D.CODE) {
    LINES.push_back(I.TEXT + (I.AMBIGUOUS ? " (ambiguous)" : ""));
    if (I.OPCODE == OPC::XJP && !I.TRUNCATED && I.SIZE < 0) {
      auto T = [](int A) { return A == 0 ? std::string("none") : std::to_string(A); };
      LINES.push_back("else: " + T(I.ELSEADDR));
      for (const TABLEENTRY& E : I.TABLE)
        LINES.push_back("case " + std::to_string(E.VALUE) + ": " + T(E.TARGET));
    }
  }
  return LINES;
}

std::vector<std::string> MNEMONICLINES(const std::vector<int>& CODE) {
  BYTES B;
  for (int V : CODE) B.push_back(uint8_t(V & 255));
  return MNEMONICLINES(B);
}

}  // namespace KESTRIN::OBJFILE
