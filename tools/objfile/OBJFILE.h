// Reading and decoding Kestrin object files.
//
// READOBJECT takes the text of an object file apart record by record,
// checks every field strictly and builds the code image the loader would
// see (fix-ups applied). DECODE turns a stretch of that image into
// instructions; MNEMONICLINES does the same for a bare code vector, so that
// tests can state expected code as readable lines. The DUMP functions make
// the texts that kestrin-dump prints.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace KESTRIN::OBJFILE {

using BYTES = std::vector<uint8_t>;

// A violation of the record format, with its 1-based line.
struct PROBLEM {
  int LINE = 0;
  std::string TEXT;
};

// One line of the object file as it was read.
struct RECORD {
  int LINE = 0;
  std::string TEXT;        // the line without its line end
  char TAG = 0;            // '1', '2', '4' or '9'; 0 when the tag is unknown
  bool VALID = false;      // all fields read and the checksum agrees
  std::vector<int> FIELDS; // values between tag and checksum: P1 count and
                           // code bytes, P2 the four bytes, P4 the number
  std::string NAME;        // P4: the 8 name characters
  int CHECKSUM = -1;       // as written; -1 when it could not be read
  int EXPECTED = -1;       // what the fields call for
  int ADDRESS = -1;        // P1: address of its first byte; P2: LOC;
                           // P4: the routine's start address
  std::vector<std::string> PROBLEMS;  // this line's violations
};

// A "P4" header and the stretch of code it starts: from START up to the
// next header's start, the last one up to the end of the image.
struct ROUTINE {
  int NUMBER = 0;
  std::string NAME;  // 8 characters, blank padded
  int START = 0;
  int END = 0;
  int LINE = 0;      // line of its header
};

struct FIXUP {
  int LINE = 0;
  int LOC = 0;
  int VAL = 0;
};

struct OBJECT {
  std::vector<RECORD> RECORDS;     // only from READOBJECT of a text
  std::vector<PROBLEM> PROBLEMS;   // in line order; reading stops after 100
  BYTES IMAGE;                     // every P1 byte, fix-ups applied
  std::vector<int> PATCHEDBY;      // per image byte: line of the last fix-up
                                   // that wrote it, 0 if none did
  std::vector<FIXUP> FIXUPS;       // only from READOBJECT of a text
  long long FIXUPCOUNT = 0;        // fix-up records applied
  std::vector<ROUTINE> ROUTINES;   // in header order (= address order)
  bool OK() const { return PROBLEMS.empty(); }
};

// Reads TEXT strictly. Never throws; every violation lands in PROBLEMS.
// Reading stops early at 100 problems, at a line far longer than any record
// and after a first line that is no record: the file is no object file.
OBJECT READOBJECT(const std::string& TEXT);

// Called with each record as soon as the line after it (or the file's end)
// has been read, with all its problems. False stops the reading there (the
// object is then incomplete).
using RECORDSINK = std::function<bool(const RECORD&)>;

// Reads the file PATH ("-": standard input) as READOBJECT does, a piece at
// a time, keeping no records and no fix-ups: memory stays bounded whatever
// the file's size. Code past 65536 bytes, more than the memory holds, is a
// problem here and is not kept. When the file cannot be read, FAILURE says why ("is a
// folder, not an object file", or the system's reason) and the object is
// empty; otherwise FAILURE is empty.
OBJECT READOBJECTFILE(const std::string& PATH, std::string& FAILURE,
                      const RECORDSINK& EACH = {});

// ------------------------------------------------------------ decoding

struct TABLEENTRY {
  int ADDRESS = 0;  // where the entry's two bytes are
  int VALUE = 0;    // the selector value it serves
  int TARGET = 0;   // 0: no label has this value
};

struct INSTRUCTION {
  int ADDRESS = 0;        // first byte; the size byte for CXP and CUPS
  int LENGTH = 1;         // every byte it occupies, table and text included
  int OPCODE = -1;        // -1: a byte that is no instruction
  std::string MNEMONIC;   // "LOD2", "XJP", ...; ".BYTE" for no instruction
  std::string TEXT;       // mnemonic with operands: "LOD2 0,8", "UJP 120"
  std::string NOTE;       // remarks for the reader; empty if none
  int LEVEL = -1;         // static level difference of the families
  int OPERAND = 0;        // offset, value, target, routine or CSP number
  int SIZE = -1;          // size byte of CXP/CUPS, result size of MSTF
  bool AMBIGUOUS = false; // the bytes also decode another way
  std::string ALTERNATIVE;  // the other reading's first instruction
  bool TRUNCATED = false;   // its operands run past the end of the code
  // XJP
  int LOW = 0, HIGH = 0, ELSEADDR = 0;
  std::vector<TABLEENTRY> TABLE;
  // LCA
  std::string STRING;
  // LDCS
  std::vector<int> MEMBERS;
};

// How the bytes could be read. CLEAN: they split into instructions with
// every call opening (MST, MSTF) closed by a CUP or CUPS. UNBALANCED: they
// split into instructions, but not with balanced calls. LINEAR: they do not
// split cleanly; read front to back, bytes that are no instruction kept.
enum class DECODEMODE { CLEAN, UNBALANCED, LINEAR };

struct DECODED {
  std::vector<INSTRUCTION> CODE;
  DECODEMODE MODE = DECODEMODE::CLEAN;
  int AMBIGUITIES = 0;
};

// Decodes IMAGE[START, END). Addresses are image indexes. ROUTINENAMES,
// when given, names the routines of CUP and CUPS by number.
DECODED DECODE(const BYTES& IMAGE, int START, int END,
               const std::map<int, std::string>* ROUTINENAMES = nullptr);

// The code as one text line per instruction, without addresses or bytes:
// "ENT 2", "LDCI 5", "STR2 0,8", "CSP WRITELN", "CUPS 1 size=5", ...
// An XJP is followed by its lines "else: 133" and "case 1: 108", one per
// value (an empty entry reads "none"). A reading that is ambiguous ends in
// " (ambiguous)". Values in the int overload are taken modulo 256.
std::vector<std::string> MNEMONICLINES(const BYTES& CODE);
std::vector<std::string> MNEMONICLINES(const std::vector<int>& CODE);

// The name of a CSP routine number ("WRITEINT", ...); empty if unknown.
std::string STANDARDNAME(int NUMBER);

// ------------------------------------------------------------- texts

// The program: routines with their instructions. FILENAME goes in the
// heading.
std::string DUMPPROGRAM(const OBJECT& OBJ, const std::string& FILENAME);
// The same text written to OUT routine by routine.
void DUMPPROGRAM(const OBJECT& OBJ, const std::string& FILENAME, std::ostream& OUT);
// The records with their decoded fields, checksums and violations.
std::string DUMPRECORDS(const OBJECT& OBJ);
// What DUMPRECORDS shows of one record: its line and its violations.
std::string RECORDLINES(const RECORD& R);
// What DUMPRECORDS shows of a file without lines.
std::string NOLINES(const OBJECT& OBJ);
// One line per routine and the total.
std::string DUMPSUMMARY(const OBJECT& OBJ);
// "FILENAME:LINE: text" per violation.
std::string DUMPPROBLEMS(const OBJECT& OBJ, const std::string& FILENAME);

}  // namespace KESTRIN::OBJFILE
