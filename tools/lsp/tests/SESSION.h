// A client for the tests: sends messages to a server in this process and
// collects what it answers.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SERVER.h"

namespace LSPTEST {

using json = nlohmann::json;

struct SESSION {
  KESTRIN::LSP::SERVER S;
  int NEXTID = 1;
};

// Hands BODY to the server, then lets it publish what is due; returns every
// message it sent.
std::vector<json> SENDTEXT(SESSION& C, const std::string& BODY);

// A request with the next id; its answer (the message with that id),
// other messages the server sent in OTHERS when given.
json REQUEST(SESSION& C, const std::string& METHOD, const json& PARAMS,
             std::vector<json>* OTHERS = nullptr);
std::vector<json> NOTIFY(SESSION& C, const std::string& METHOD, const json& PARAMS);

// A session after initialize and initialized.
void START(SESSION& C, const json& CAPABILITIES = json::object());

// Opening a document; the messages sent in reply.
std::vector<json> OPEN(SESSION& C, const std::string& URI, const std::string& TEXT, int VERSION = 1);

json POSITIONPARAMS(const std::string& URI, int LINE, int CHARACTER);

}  // namespace LSPTEST
