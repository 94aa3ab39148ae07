// The debugger's view of a program's data: the names of a frame and of the
// scopes around it, designators (A[I], R.F, P^) and their values in
// Pascal's notation, and the changing of a variable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sourcelevel/SOURCELEVEL.h"

namespace KESTRIN::DBG {

// What names are looked up in: the frames of a stopped machine and the one
// selected (0: the innermost).
struct SCOPE {
  const SOURCELEVEL::SOURCEPROGRAM* P = nullptr;
  const RUN::MACHINE* M = nullptr;
  std::vector<RUN::FRAMEINFO> FRAMES;
  size_t FRAME = 0;
};

// Where a designator leads: storage of a type, or a constant's value.
struct PLACE {
  std::string ERROR;     // empty when found
  int ADDRESS = -1;      // -1 for a constant
  int TYPE = -1;         // index into the map's TYPES
  int32_t VALUE = 0;     // a constant's ordinal value
  std::string TEXT;      // a string constant's characters
  bool ISCONSTANT = false;
};

// The storage or constant that the designator TEXT names in S.
PLACE DESIGNATE(const SCOPE& S, const std::string& TEXT);

// The value at PLACE in Pascal's notation: 42, 'A', TRUE, RED, [1, 3..5],
// (1, 2, 3), (N: 1; C: 'A'), NIL, @1234, 'TEXT'.
std::string SHOWVALUE(const SCOPE& S, const PLACE& AT);

// "TEXT = value" or the reason the designator has no value.
std::string PRINTED(const SCOPE& S, const std::string& TEXT);

// The storage of one declaration in the frame of its routine (FRAME is an
// index into S.FRAMES): its address, -1 when it has none there.
int ADDRESSOFDECL(const SCOPE& S, int DECL, size_t FRAME);

// The routine of the map that frame F is in, -1 when unknown.
int ROUTINEOFFRAME(const SCOPE& S, size_t F);

// Gives the variable the designator names the value CONSTANT (an integer,
// a character in quotes, TRUE or FALSE, an enumeration constant, NIL);
// the reason when it cannot, else empty.
std::string ASSIGN(const SCOPE& S, RUN::MACHINE& M, const std::string& DESIGNATOR,
                   const std::string& CONSTANT);

// The bytes of the storage at AT (none for a constant), for watching it.
std::vector<uint8_t> BYTESOF(const SCOPE& S, const PLACE& AT);

}  // namespace KESTRIN::DBG
