// Reading the fields of a message without trusting their presence or type:
// each getter says whether the field is there with the right type.
#pragma once

#include <initializer_list>
#include <string>

#include <nlohmann/json.hpp>

namespace KESTRIN::LSP {

// The value at the path of object keys below J, or nullptr.
inline const nlohmann::json* FIELD(const nlohmann::json& J, std::initializer_list<const char*> PATH) {
  const nlohmann::json* P = &J;
  for (const char* K : PATH) {
    if (!P->is_object()) return nullptr;
    auto IT = P->find(K);
    if (IT == P->end()) return nullptr;
    P = &*IT;
  }
  return P;
}

inline bool STRINGFIELD(const nlohmann::json& J, const char* K, std::string& OUT) {
  const nlohmann::json* P = FIELD(J, {K});
  if (!P || !P->is_string()) return false;
  OUT = P->get<std::string>();
  return true;
}

// An integer of the protocol's range (-2^31 .. 2^31 - 1).
inline bool INTEGERFIELD(const nlohmann::json& J, const char* K, long long& OUT) {
  const nlohmann::json* P = FIELD(J, {K});
  if (!P || !P->is_number_integer()) return false;
  if (P->is_number_unsigned()) {
    auto U = P->get<unsigned long long>();
    if (U > 2147483647ull) return false;
    OUT = (long long)U;
    return true;
  }
  OUT = P->get<long long>();
  return OUT >= -2147483648ll && OUT <= 2147483647ll;
}

// A position {line, character} of two integers not below 0.
inline bool POSITIONFIELD(const nlohmann::json& J, const char* K, long long& LINE, long long& CHARACTER) {
  const nlohmann::json* P = FIELD(J, {K});
  return P && INTEGERFIELD(*P, "line", LINE) && INTEGERFIELD(*P, "character", CHARACTER) &&
         LINE >= 0 && CHARACTER >= 0;
}

}  // namespace KESTRIN::LSP
