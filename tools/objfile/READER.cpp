// The strict record reader. It takes the file line by line and keeps only
// what the code image (at most 64 KiB) and the routine table need, so that
// its memory stays bounded whatever the file's size; a reader of a text in
// memory also keeps every record and fix-up.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "objfile/OBJFILE.h"

namespace KESTRIN::OBJFILE {
namespace {

std::string SHOWCHAR(unsigned char C) {
  if (C >= 32 && C < 127) return std::string("'") + char(C) + "'";
  static const char* HEX = "0123456789ABCDEF";
  return std::string("\\x") + HEX[C >> 4] + HEX[C & 15];
}

// Reads the two hexadecimal digits at COL; -1 and problems noted when they
// are not two upper-case hexadecimal digits.
int HEXBYTE(const std::string& S, size_t COL, RECORD& R) {
  int VALUE = 0;
  bool GOOD = true;
  for (size_t I = COL; I < COL + 2; I++) {
    unsigned char C = S[I];
    int D;
    if (C >= '0' && C <= '9') {
      D = C - '0';
    } else if (C >= 'A' && C <= 'F') {
      D = C - 'A' + 10;
    } else {
      if (C >= 'a' && C <= 'f')
        R.PROBLEMS.push_back("lower-case hexadecimal digit " + SHOWCHAR(C) + " in column " +
                             std::to_string(I + 1));
      else
        R.PROBLEMS.push_back(SHOWCHAR(C) + " in column " + std::to_string(I + 1) +
                             " is not a hexadecimal digit");
      GOOD = false;
      D = 0;
    }
    VALUE = VALUE * 16 + D;
  }
  return GOOD ? VALUE : -1;
}

std::string HEX2(int V) {
  static const char* HEX = "0123456789ABCDEF";
  return std::string(1, HEX[(V >> 4) & 15]) + HEX[V & 15];
}

// Compares the checksum at COL with the one the sum S calls for.
// FIELDSREAD: the fields were all read; otherwise no sum can be compared.
void CHECKSUM(const std::string& S, size_t COL, int SUM, bool FIELDSREAD, RECORD& R) {
  R.CHECKSUM = HEXBYTE(S, COL, R);
  if (!FIELDSREAD) return;
  R.EXPECTED = (16383 - SUM) % 256;
  if (R.CHECKSUM >= 0 && R.CHECKSUM != R.EXPECTED)
    R.PROBLEMS.push_back("checksum " + HEX2(R.CHECKSUM) + " is wrong, the fields call for " +
                         HEX2(R.EXPECTED));
}

bool LENGTHIS(const RECORD& R, size_t WANT, const char* WHAT, RECORD& OUT) {
  if (R.TEXT.size() == WANT) return true;
  OUT.PROBLEMS.push_back(std::string(WHAT) + (R.TEXT.size() < WANT ? " too short: " : " too long: ") +
                         std::to_string(R.TEXT.size()) + " characters, it needs " +
                         std::to_string(WANT));
  return false;
}

// No record is longer than 66 characters; a line far longer than that
// means the file is no object file (a device without line ends, say), and
// reading stops there instead of taking it whole.
constexpr size_t LINEMAX = 1000;
// After this many problems the rest of the file is not read.
constexpr size_t MAXPROBLEMS = 100;
// Code addresses are 16 bits: a file read a piece at a time keeps no code
// byte beyond the memory (a text already in memory is read whole).
constexpr size_t IMAGEMAX = 65536;
constexpr size_t ROUTINEMAX = 65536;

struct READER {
  OBJECT OBJ;
  bool KEEP = false;           // keep every record and fix-up
  const RECORDSINK* SINK = nullptr;
  bool ENDSEEN = false;
  bool HEADERSEEN = false;
  bool ORPHANREPORTED = false;
  bool IMAGEFULL = false;
  bool STOP = false;           // the rest of the file is not read
  bool FATAL = false;          // the line just read ends the reading
  RECORD PENDING;              // the last line read, handed on once the
  bool HASPENDING = false;     // next one shows it is not the last
  std::string LINETEXT;        // the line being read
  int LINES = 0;               // lines seen so far

  // Hands the pending record on: its problems to the object's list, the
  // record itself to the sink (and to the object, when they are kept).
  void FLUSH() {
    if (!HASPENDING) return;
    HASPENDING = false;
    RECORD& R = PENDING;
    if (!STOP && (FATAL || OBJ.PROBLEMS.size() + R.PROBLEMS.size() >= MAXPROBLEMS)) {
      if (!FATAL)
        R.PROBLEMS.push_back(std::to_string(MAXPROBLEMS) +
                             " problems or more: the rest of the file is not read");
      STOP = true;
    }
    R.VALID = R.PROBLEMS.empty();
    for (const std::string& P : R.PROBLEMS) OBJ.PROBLEMS.push_back({R.LINE, P});
    if (SINK && *SINK && !(*SINK)(R)) STOP = true;
    if (KEEP) OBJ.RECORDS.push_back(std::move(R));
  }

  void CODE(RECORD& R) {
    const std::string& S = R.TEXT;
    if (S.size() < 4) {
      R.PROBLEMS.push_back("code record too short: " + std::to_string(S.size()) +
                           " characters, not even a count field");
      return;
    }
    int COUNT = HEXBYTE(S, 2, R);
    if (COUNT < 0) return;
    int N = COUNT - 1;
    if (N < 1)
      R.PROBLEMS.push_back("count " + HEX2(COUNT) + " announces no code bytes");
    else if (N > 30)
      R.PROBLEMS.push_back("count " + HEX2(COUNT) + " announces " + std::to_string(N) +
                           " code bytes, a record holds at most 30");
    size_t WANT = 4 + 2 * size_t(N < 0 ? 0 : N) + 2;
    if (S.size() != WANT) {
      R.PROBLEMS.push_back("code record of " + std::to_string(S.size()) +
                           " characters, its count " + HEX2(COUNT) + " needs " +
                           std::to_string(WANT));
      return;
    }
    R.FIELDS.push_back(COUNT);
    int SUM = COUNT;
    bool GOOD = true;
    for (int I = 0; I < N; I++) {
      int B = HEXBYTE(S, 4 + 2 * I, R);
      if (B < 0) GOOD = false;
      R.FIELDS.push_back(B < 0 ? 0 : B);
      SUM += B < 0 ? 0 : B;
    }
    CHECKSUM(S, WANT - 2, SUM, GOOD, R);
    if (!GOOD) return;
    if (!HEADERSEEN && !ORPHANREPORTED) {
      R.PROBLEMS.push_back("code record before the first routine header \"P4\"");
      ORPHANREPORTED = true;
    }
    R.ADDRESS = int(OBJ.IMAGE.size());
    if (!KEEP && OBJ.IMAGE.size() + N > IMAGEMAX) {
      if (!IMAGEFULL)
        R.PROBLEMS.push_back("the code passes " + std::to_string(IMAGEMAX) +
                             " bytes, more than the memory holds");
      IMAGEFULL = true;
      return;
    }
    for (int I = 1; I <= N; I++) {
      OBJ.IMAGE.push_back(uint8_t(R.FIELDS[I]));
      OBJ.PATCHEDBY.push_back(0);
    }
  }

  void FIXUPREC(RECORD& R) {
    if (!LENGTHIS(R, 12, "fix-up record", R)) return;
    int SUM = 0;
    bool GOOD = true;
    for (int I = 0; I < 4; I++) {
      int B = HEXBYTE(R.TEXT, 2 + 2 * I, R);
      if (B < 0) GOOD = false;
      R.FIELDS.push_back(B < 0 ? 0 : B);
      SUM += B < 0 ? 0 : B;
    }
    CHECKSUM(R.TEXT, 10, SUM, GOOD, R);
    if (!GOOD) return;
    int LOC = R.FIELDS[0] * 256 + R.FIELDS[1];
    int VAL = R.FIELDS[2] * 256 + R.FIELDS[3];
    R.ADDRESS = LOC;
    if (LOC + 1 >= int(OBJ.IMAGE.size())) {
      R.PROBLEMS.push_back("fix-up of addresses " + std::to_string(LOC) + " and " +
                           std::to_string(LOC + 1) + ", but only " +
                           std::to_string(OBJ.IMAGE.size()) + " code bytes are loaded");
      return;
    }
    OBJ.IMAGE[LOC] = uint8_t(VAL >> 8);
    OBJ.IMAGE[LOC + 1] = uint8_t(VAL & 255);
    OBJ.PATCHEDBY[LOC] = OBJ.PATCHEDBY[LOC + 1] = R.LINE;
    OBJ.FIXUPCOUNT++;
    if (KEEP) OBJ.FIXUPS.push_back({R.LINE, LOC, VAL});
  }

  void HEADER(RECORD& R) {
    HEADERSEEN = true;  // even a broken one: the code after it is not orphaned
    if (!LENGTHIS(R, 14, "routine header", R)) return;
    int NUMBER = HEXBYTE(R.TEXT, 2, R);
    R.FIELDS.push_back(NUMBER < 0 ? 0 : NUMBER);
    R.NAME = R.TEXT.substr(4, 8);
    int SUM = NUMBER < 0 ? 0 : NUMBER;
    bool BLANKSEEN = false, NAMEGOOD = true;
    for (unsigned char C : R.NAME) {
      SUM += C;
      if (C == ' ')
        BLANKSEEN = true;
      else if (BLANKSEEN || !((C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9')))
        NAMEGOOD = false;
    }
    if (!NAMEGOOD)
      R.PROBLEMS.push_back("routine name \"" + R.NAME +
                           "\" is not upper-case letters and digits padded with blanks");
    CHECKSUM(R.TEXT, 12, SUM, NUMBER >= 0, R);
    if (NUMBER < 0) return;
    R.ADDRESS = int(OBJ.IMAGE.size());
    if (OBJ.ROUTINES.size() >= ROUTINEMAX) {
      R.PROBLEMS.push_back("more than " + std::to_string(ROUTINEMAX) + " routine headers");
      return;
    }
    OBJ.ROUTINES.push_back({NUMBER, R.NAME, R.ADDRESS, 0, R.LINE});
  }

  void LINE(int NUMBER, std::string TEXT, bool TOOLONG) {
    FLUSH();
    if (STOP) return;
    RECORD& R = PENDING;
    R = RECORD{};
    HASPENDING = true;
    R.LINE = NUMBER;
    if (TOOLONG) {
      TEXT.resize(16);
      R.TEXT = TEXT;
      R.PROBLEMS.push_back("a line of more than " + std::to_string(LINEMAX) +
                           " characters: this is not an object file");
      FATAL = true;
      return;
    }
    if (!TEXT.empty() && TEXT.back() == '\r') {
      TEXT.pop_back();
      R.PROBLEMS.push_back("carriage return before the line end");
    }
    R.TEXT = TEXT;
    if (ENDSEEN) {
      R.PROBLEMS.push_back("line after the end record \"P9\"");
    } else if (TEXT.empty()) {
      R.PROBLEMS.push_back("empty line");
    } else if (TEXT.size() < 2 || TEXT[0] != 'P' ||
               std::string("1249").find(TEXT[1]) == std::string::npos) {
      std::string SHOWN = TEXT.substr(0, 2);
      for (char& C : SHOWN)
        if ((unsigned char)C < 32 || (unsigned char)C >= 127) C = '?';
      R.PROBLEMS.push_back("unknown record tag \"" + SHOWN + "\"");
      // text that does not start like an object file is not read further
      if (NUMBER == 1) {
        R.PROBLEMS.back() += ": this is not an object file";
        FATAL = true;
      }
    } else {
      R.TAG = TEXT[1];
      switch (R.TAG) {
        case '1': CODE(R); break;
        case '2': FIXUPREC(R); break;
        case '4': HEADER(R); break;
        case '9':
          ENDSEEN = true;
          if (TEXT.size() != 2)
            R.PROBLEMS.push_back("end record \"P9\" followed by other characters");
          break;
      }
    }
  }

  // Takes the next COUNT bytes of the file.
  void FEED(const char* DATA, size_t COUNT) {
    for (size_t K = 0; K < COUNT && !STOP; K++) {
      const char C = DATA[K];
      if (C == '\n') {
        NEXTLINE(false);
      } else if (LINETEXT.size() < LINEMAX) {
        LINETEXT += C;
      } else {
        NEXTLINE(true);
      }
    }
  }

  void NEXTLINE(bool TOOLONG) {
    if (LINES == INT_MAX) {
      LINE(LINES, "", false);
      PENDING.PROBLEMS = {"more lines than any object file has"};
      FATAL = true;
      FLUSH();
      return;
    }
    LINE(++LINES, std::move(LINETEXT), TOOLONG);
    LINETEXT.clear();
    if (FATAL) FLUSH();
  }

  // The end of the file: the last line without a line end, the end record
  // missing, and the routines' ends.
  OBJECT FINISH() {
    if (!STOP && !LINETEXT.empty()) {
      NEXTLINE(false);
      if (!STOP) PENDING.PROBLEMS.push_back("the last line has no line end");
    }
    if (!STOP && !FATAL && !ENDSEEN) {
      std::string TEXT = LINES == 0 ? "empty file: no end record \"P9\""
                                    : "the file ends without the end record \"P9\"";
      if (HASPENDING)
        PENDING.PROBLEMS.push_back(TEXT);
      else
        OBJ.PROBLEMS.push_back({1, TEXT});
    }
    FLUSH();
    std::vector<ROUTINE>& RS = OBJ.ROUTINES;
    for (size_t I = 0; I < RS.size(); I++)
      RS[I].END = I + 1 < RS.size() ? RS[I + 1].START : int(OBJ.IMAGE.size());
    return std::move(OBJ);
  }
};

}  // namespace

OBJECT READOBJECT(const std::string& TEXT) {
  READER RD;
  RD.KEEP = true;
  RD.FEED(TEXT.data(), TEXT.size());
  return RD.FINISH();
}

OBJECT READOBJECTFILE(const std::string& PATH, std::string& FAILURE, const RECORDSINK& EACH) {
  FAILURE.clear();
  READER RD;
  RD.SINK = &EACH;
  int FD = PATH == "-" ? 0 : open(PATH.c_str(), O_RDONLY);
  if (FD < 0) {
    FAILURE = std::strerror(errno);
    return {};
  }
  struct stat ST;
  if (fstat(FD, &ST) == 0 && S_ISDIR(ST.st_mode)) {
    FAILURE = "is a folder, not an object file";
  } else {
    static char BUF[1 << 16];
    while (!RD.STOP) {
      ssize_t N = read(FD, BUF, sizeof BUF);
      if (N < 0 && errno == EINTR) continue;
      if (N < 0) FAILURE = std::strerror(errno);
      if (N <= 0) break;
      RD.FEED(BUF, size_t(N));
    }
  }
  if (FD != 0) close(FD);
  return FAILURE.empty() ? RD.FINISH() : OBJECT{};
}

}  // namespace KESTRIN::OBJFILE
