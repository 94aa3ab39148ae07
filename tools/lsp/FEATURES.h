// The answers of the server, built from a document's analysis: its
// capabilities, the diagnostics, hover, definitions, references, the
// outline and completion. Each takes the request's parameters as they came
// (already checked for the document and position) and returns the result.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "SERVER.h"

namespace KESTRIN::LSP {

nlohmann::json CAPABILITIES(const SERVER& S);
nlohmann::json DIAGNOSTICS(const SERVER& S, const DOCUMENT& D);
nlohmann::json HOVER(SERVER& S, DOCUMENT& D, const nlohmann::json& PARAMS);
nlohmann::json DEFINITION(SERVER& S, DOCUMENT& D, const nlohmann::json& PARAMS);
nlohmann::json REFERENCES(SERVER& S, DOCUMENT& D, const nlohmann::json& PARAMS);
nlohmann::json DOCUMENTSYMBOLS(SERVER& S, DOCUMENT& D, const nlohmann::json& PARAMS);
nlohmann::json COMPLETION(SERVER& S, DOCUMENT& D, const nlohmann::json& PARAMS);

// The file name a URI ends in, percent escapes decoded: the source name
// the compiler is given.
std::string NAMEOFURI(const std::string& URI);

}  // namespace KESTRIN::LSP
