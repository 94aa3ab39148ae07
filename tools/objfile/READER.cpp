// The strict record reader.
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

struct READER {
  OBJECT OBJ;
  bool ENDSEEN = false;
  bool HEADERSEEN = false;
  bool ORPHANREPORTED = false;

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
    OBJ.FIXUPS.push_back({R.LINE, LOC, VAL});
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
    OBJ.ROUTINES.push_back({NUMBER, R.NAME, R.ADDRESS, 0, R.LINE});
  }

  void LINE(int NUMBER, std::string TEXT) {
    RECORD R;
    R.LINE = NUMBER;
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
    R.VALID = R.PROBLEMS.empty();
    for (const std::string& P : R.PROBLEMS) OBJ.PROBLEMS.push_back({NUMBER, P});
    OBJ.RECORDS.push_back(std::move(R));
  }
};

}  // namespace

OBJECT READOBJECT(const std::string& TEXT) {
  READER RD;
  size_t POS = 0;
  int NUMBER = 0;
  while (POS < TEXT.size()) {
    size_t EOL = TEXT.find('\n', POS);
    NUMBER++;
    if (EOL == std::string::npos) {
      RD.LINE(NUMBER, TEXT.substr(POS));
      RD.OBJ.PROBLEMS.push_back({NUMBER, "the last line has no line end"});
      RD.OBJ.RECORDS.back().PROBLEMS.push_back("the last line has no line end");
      RD.OBJ.RECORDS.back().VALID = false;
      break;
    }
    RD.LINE(NUMBER, TEXT.substr(POS, EOL - POS));
    POS = EOL + 1;
  }
  if (!RD.ENDSEEN) {
    std::string TEXT = NUMBER == 0 ? "empty file: no end record \"P9\""
                                   : "the file ends without the end record \"P9\"";
    RD.OBJ.PROBLEMS.push_back({NUMBER < 1 ? 1 : NUMBER, TEXT});
    if (NUMBER > 0) {
      RD.OBJ.RECORDS.back().PROBLEMS.push_back(TEXT);
      RD.OBJ.RECORDS.back().VALID = false;
    }
  }
  std::vector<ROUTINE>& RS = RD.OBJ.ROUTINES;
  for (size_t I = 0; I < RS.size(); I++)
    RS[I].END = I + 1 < RS.size() ? RS[I + 1].START : int(RD.OBJ.IMAGE.size());
  return std::move(RD.OBJ);
}

}  // namespace KESTRIN::OBJFILE
