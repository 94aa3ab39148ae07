// The base name of a run's output files, shared with the tools that find
// a source's listing.
#pragma once

#include <string>

namespace KESTRIN {

// The last component of the path up to its first ".", behind the folder
// part kept whole: DEMO.PAS gives DEMO, dir.v2/x.pas gives dir.v2/x.
inline std::string BASENAME(const std::string& NAME) {
  size_t SLASH = NAME.rfind('/');
  size_t START = SLASH == std::string::npos ? 0 : SLASH + 1;
  size_t DOT = NAME.find('.', START);
  return DOT == std::string::npos ? NAME : NAME.substr(0, DOT);
}

}  // namespace KESTRIN
