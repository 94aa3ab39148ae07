// The texts kestrin-dump prints.
#include <cstdio>
#include <ostream>
#include <sstream>

#include "codegen/INSTRUCTIONS.h"
#include "objfile/OBJFILE.h"

namespace KESTRIN::OBJFILE {
namespace {

// Turns a decoded object into plain text: a code listing, a routine summary, a record listing and
// a problem list. For the code listing, DUMPPROGRAM writes a heading and passes stretches of the
// image to PRINTER, which decodes them, lays out the bytes beside the instructions and collects
// the text in OUT. FLUSHTO empties that buffer after a decoded stretch, so a large program need
// not be held as one string. The record texts work from RECORD fields and decode no instructions.
constexpr int BYTESPERLINE = 5;

std::string PAD(std::string S, size_t W) {
  if (S.size() < W) S.append(W - S.size(), ' ');
  return S;
}

// W is a minimum width: a longer number is not cut, it pushes the rest of its line to the right.
std::string NUM(int V, int W) {
  char BUF[32];
  std::snprintf(BUF, sizeof BUF, "%*d", W, V);
  return BUF;
}

std::string HEX2(int V) {
  char BUF[8];
  std::snprintf(BUF, sizeof BUF, "%02X", V & 255);
  return BUF;
}

std::string TRIMMED(const std::string& NAME) {
  std::string N = NAME;
  while (!N.empty() && N.back() == ' ') N.pop_back();
  return N.empty() ? "(no name)" : N;
}

std::string PLURAL(size_t N, const char* ONE, const char* MANY) {
  return std::to_string(N) + " " + (N == 1 ? ONE : MANY);
}

// Holds a reference to the object, which must outlive the printer. Without a SINK the text just
// stays in OUT.
struct PRINTER {
  const OBJECT& OBJ;
  std::string OUT;
  std::ostream* SINK = nullptr;  // when set, each routine is written at once

  void FLUSHTO() {
    if (!SINK) return;
    *SINK << OUT;
    OUT.clear();
  }

  // One dump line: address, up to BYTESPERLINE bytes from AT (bytes set by
  // a fix-up carry a '*'), the text and the note.
  void LINE(int AT, int COUNT, const std::string& TEXT, std::string NOTE) {
    std::string CELLS;
    int PATCHLINE = 0;
    for (int I = 0; I < COUNT; I++) {
      int A = AT + I;
      CELLS += NUM(OBJ.IMAGE[A], 3);
      if (OBJ.PATCHEDBY[A]) PATCHLINE = OBJ.PATCHEDBY[A];
      CELLS += OBJ.PATCHEDBY[A] ? "*" : " ";
    }
    if (PATCHLINE)
      NOTE += (NOTE.empty() ? "" : "; ") + std::string("fixed up by line ") +
              std::to_string(PATCHLINE);
    // A cell is three digits and a mark, so five cells take 20 columns. Padding to that width
    // keeps the text in column 31 even on a line with fewer bytes.
    std::string L = NUM(AT, 6) + "  " + PAD(CELLS, 4 * BYTESPERLINE) + "  " + TEXT;
    if (!NOTE.empty()) L = PAD(L, 60) + "; " + NOTE;
    while (!L.empty() && L.back() == ' ') L.pop_back();
    OUT += L + "\n";
  }

  // The bytes AT..AT+COUNT-1: the first line with TEXT and NOTE, the rest on
  // continuation lines.
  void CHUNKS(int AT, int COUNT, const std::string& TEXT, const std::string& NOTE) {
    // Twelve bytes print as lines of 5, 5 and 2. A COUNT of zero still gives one line carrying the
    // text.
    int FIRST = COUNT < BYTESPERLINE ? COUNT : BYTESPERLINE;
    LINE(AT, FIRST, TEXT, NOTE);
    for (int I = FIRST; I < COUNT; I += BYTESPERLINE)
      LINE(AT + I, COUNT - I < BYTESPERLINE ? COUNT - I : BYTESPERLINE, "", "");
  }

  void INSTR(const INSTRUCTION& I) {
    // Such an XJP gets its own layout: five bytes, then the two of the else address, then one line
    // of two bytes per table entry. Other instructions go through CHUNKS.
    if (I.OPCODE == OPC::XJP && I.SIZE < 0 && !I.TRUNCATED) {
      // Address 0 stands for no target, so it prints as "none".
      auto T = [](int A) { return A == 0 ? std::string("none") : std::to_string(A); };
      std::string NOTE = I.NOTE.empty() ? PLURAL(I.TABLE.size(), "entry", "entries") : I.NOTE;
      LINE(I.ADDRESS, 5, I.TEXT, NOTE);
      LINE(I.ADDRESS + 5, 2, "else: " + T(I.ELSEADDR), "");
      for (const TABLEENTRY& E : I.TABLE)
        LINE(E.ADDRESS, 2, "case " + std::to_string(E.VALUE) + ": " + T(E.TARGET), "");
      return;
    }
    CHUNKS(I.ADDRESS, I.LENGTH, I.TEXT, I.NOTE);
  }

  void STRETCH(const std::string& HEADING, int START, int END,
               const std::map<int, std::string>& NAMES) {
    OUT += "\n" + HEADING + ": " + PLURAL(END - START, "byte", "bytes") + "\n";
    // An empty stretch has no first byte and no last instruction to look at below. Its heading
    // waits in OUT until the next flush.
    if (END <= START) return;
    DECODED D = DECODE(OBJ.IMAGE, START, END, &NAMES);
    if (D.MODE == DECODEMODE::UNBALANCED)
      OUT += "  (its calls do not pair up: decoded without pairing MST/MSTF with CUP/CUPS)\n";
    if (D.MODE == DECODEMODE::LINEAR)
      OUT += "  (the bytes do not split into instructions: decoded front to back)\n";
    if (OBJ.IMAGE[START] != OPC::ENT) OUT += "  (it does not start with ENT)\n";
    const INSTRUCTION& LAST = D.CODE.back();
    // A RET opcode counts as the ending only when no size was recorded with it.
    if (LAST.OPCODE != OPC::RET || LAST.SIZE >= 0) OUT += "  (it does not end with RET)\n";
    for (const INSTRUCTION& I : D.CODE) INSTR(I);
    FLUSHTO();
  }
};

std::map<int, std::string> NAMETABLE(const OBJECT& OBJ) {
  std::map<int, std::string> NAMES;
  // When two headers share a number, emplace keeps the name of the first.
  for (const ROUTINE& R : OBJ.ROUTINES) NAMES.emplace(R.NUMBER, R.NAME);
  return NAMES;
}

int AMBIGUITIES(const OBJECT& OBJ, const std::map<int, std::string>& NAMES) {
  int N = 0;
  // This decodes the routines once ahead of the listing, because the total is printed above them.
  // Code before the first header is not counted.
  for (const ROUTINE& R : OBJ.ROUTINES) N += DECODE(OBJ.IMAGE, R.START, R.END, &NAMES).AMBIGUITIES;
  return N;
}

}  // namespace

std::string DUMPPROGRAM(const OBJECT& OBJ, const std::string& FILENAME) {
  std::ostringstream OUT;
  DUMPPROGRAM(OBJ, FILENAME, OUT);
  return OUT.str();
}

void DUMPPROGRAM(const OBJECT& OBJ, const std::string& FILENAME, std::ostream& SINK) {
  PRINTER PR{OBJ, "", &SINK};
  std::map<int, std::string> NAMES = NAMETABLE(OBJ);
  // An alias of the printer's buffer, so the heading lines and the stretches come out in the order
  // they are added.
  std::string& OUT = PR.OUT;
  OUT += "Object file " + FILENAME + ": " + PLURAL(OBJ.ROUTINES.size(), "routine", "routines") +
         ", " + PLURAL(OBJ.IMAGE.size(), "code byte", "code bytes") + ", " +
         (OBJ.FIXUPCOUNT == 0 ? std::string("no fix-ups")
                              : PLURAL(size_t(OBJ.FIXUPCOUNT), "fix-up", "fix-ups")) +
         "\n";
  OUT += "Operands of LDA, LOD and STR: level difference,offset. Jump and table targets are "
         "code addresses.\n";
  if (OBJ.FIXUPCOUNT > 0) OUT += "Bytes marked * were set by a fix-up record.\n";
  if (int A = AMBIGUITIES(OBJ, NAMES))
    OUT += PLURAL(A, "place reads", "places read") +
           " two ways (a size byte of 16 or more before CXP or CUPS); see \"ambiguous\".\n";
  // Without routines the whole image counts as code before a header; with an empty image nothing
  // is listed.
  int FIRST = OBJ.ROUTINES.empty() ? int(OBJ.IMAGE.size()) : OBJ.ROUTINES[0].START;
  if (FIRST > 0) PR.STRETCH("Code before any routine header, at 0", 0, FIRST, NAMES);
  for (const ROUTINE& R : OBJ.ROUTINES)
    PR.STRETCH("Routine " + std::to_string(R.NUMBER) + " " + TRIMMED(R.NAME) + " at " +
                   std::to_string(R.START),
               R.START, R.END, NAMES);
  // Writes what is still buffered, such as the heading of a program without code or of an empty
  // last routine.
  PR.FLUSHTO();
}

std::string DUMPSUMMARY(const OBJECT& OBJ) {
  std::string OUT = "Number  Name      Start  Bytes  Frame\n";
  for (const ROUTINE& R : OBJ.ROUTINES) {
    std::string FRAME = "-";
    // The frame operand is two bytes, high byte first: 1 and 4 give 260. A routine shorter than
    // three bytes, or not starting with ENT, shows "-".
    if (R.END - R.START >= 3 && OBJ.IMAGE[R.START] == OPC::ENT)
      FRAME = std::to_string(OBJ.IMAGE[R.START + 1] * 256 + OBJ.IMAGE[R.START + 2]);
    // The padding puts FRAME flush right in seven columns, four blanks before "260". The min keeps
    // the unsigned subtraction from wrapping on longer text.
    OUT += NUM(R.NUMBER, 6) + "  " + PAD(R.NAME, 8) + NUM(R.START, 7) +
           NUM(R.END - R.START, 7) + PAD("", 7 - std::min<size_t>(7, FRAME.size())) + FRAME +
           "\n";
  }
  // The byte total is the image size, so it can exceed the sum of the column when code precedes
  // the first header.
  OUT += "Total: " + PLURAL(OBJ.ROUTINES.size(), "routine", "routines") + ", " +
         PLURAL(OBJ.IMAGE.size(), "code byte", "code bytes") + "\n";
  return OUT;
}

std::string RECORDLINES(const RECORD& R) {
  std::string L = NUM(R.LINE, 4) + "  ";
  std::string TAG = R.TEXT.substr(0, 2);
  // The tag comes straight from the input line, so control and non-ASCII bytes become '?' before
  // printing.
  for (char& C : TAG)
    if ((unsigned char)C < 32 || (unsigned char)C >= 127) C = '?';
  L += PAD(TAG.empty() ? "--" : TAG, 2) + "  ";
  std::string CHECK;
  // EXPECTED stays negative when the fields could not be read, and the check column is then left
  // blank.
  if (R.EXPECTED >= 0) {
    if (R.CHECKSUM < 0)
      CHECK = "check ?? (" + HEX2(R.EXPECTED) + ")";
    else if (R.CHECKSUM == R.EXPECTED)
      CHECK = "check " + HEX2(R.CHECKSUM) + " ok";
    else
      CHECK = "check " + HEX2(R.CHECKSUM) + " bad (" + HEX2(R.EXPECTED) + ")";
  }
  std::string WHAT;
  if (R.TAG == '1' && !R.FIELDS.empty()) {
    // The first field is the count itself. Fields 4, 10, 20, 30 at address 100 print as "count 04,
    // 3 bytes at 100..102: 10 20 30".
    int N = int(R.FIELDS.size()) - 1;
    WHAT = "count " + HEX2(R.FIELDS[0]) + ", " + PLURAL(N, "byte", "bytes");
    if (R.ADDRESS >= 0)
      WHAT += " at " + std::to_string(R.ADDRESS) + ".." + std::to_string(R.ADDRESS + N - 1);
    WHAT += ":";
    for (int I = 1; I <= N; I++) {
      WHAT += ' ';
      WHAT += std::to_string(R.FIELDS[I]);
    }
  } else if (R.TAG == '2' && R.FIELDS.size() == 4) {
    // Both values are high byte first: 1, 4, 0, 16 reads as "260..261 := 16".
    int LOC = R.FIELDS[0] * 256 + R.FIELDS[1], VAL = R.FIELDS[2] * 256 + R.FIELDS[3];
    WHAT = "fix-up: " + std::to_string(LOC) + ".." + std::to_string(LOC + 1) + " := " +
           std::to_string(VAL);
  } else if (R.TAG == '4' && !R.FIELDS.empty()) {
    WHAT = "routine " + std::to_string(R.FIELDS[0]) + " \"" + R.NAME + "\"";
    if (R.ADDRESS >= 0) WHAT += " starts at " + std::to_string(R.ADDRESS);
  } else if (R.TAG == '9') {
    WHAT = "end";
  }
  L += PAD(CHECK, 19) + WHAT;
  while (!L.empty() && L.back() == ' ') L.pop_back();
  std::string OUT = L + "\n";
  for (const std::string& P : R.PROBLEMS) OUT += "        ! " + P + "\n";
  return OUT;
}

std::string NOLINES(const OBJECT& OBJ) {
  std::string OUT = "(no lines)\n";
  for (const PROBLEM& P : OBJ.PROBLEMS) OUT += "        ! " + P.TEXT + "\n";
  return OUT;
}

std::string DUMPRECORDS(const OBJECT& OBJ) {
  std::string OUT;
  for (const RECORD& R : OBJ.RECORDS) OUT += RECORDLINES(R);
  // READOBJECTFILE keeps no records, so an object from it also ends up here.
  if (OBJ.RECORDS.empty()) OUT += NOLINES(OBJ);
  return OUT;
}

std::string DUMPPROBLEMS(const OBJECT& OBJ, const std::string& FILENAME) {
  std::string OUT;
  for (const PROBLEM& P : OBJ.PROBLEMS)
    OUT += FILENAME + ":" + std::to_string(P.LINE) + ": " + P.TEXT + "\n";
  return OUT;
}

}  // namespace KESTRIN::OBJFILE
