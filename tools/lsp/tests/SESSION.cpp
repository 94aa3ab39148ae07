/*
 * Runs a server inside the test process by plain calls, without pipes or framing. Requests and
 * notifications are built as JSON text and pass through SENDTEXT, which empties the server's queue
 * each time, so a result never holds messages from an earlier call. START has to come before work
 * on documents.
 */
#include "SESSION.h"

namespace LSPTEST {

std::vector<json> SENDTEXT(SESSION& C, const std::string& BODY) {
  KESTRIN::LSP::HANDLE(C.S, BODY);
  // Diagnostics wait until this call; without it, opening a document would return nothing.
  KESTRIN::LSP::PUBLISHDUE(C.S);
  std::vector<json> GOT;
  for (const std::string& M : C.S.OUT) GOT.push_back(json::parse(M));
  C.S.OUT.clear();
  return GOT;
}

json REQUEST(SESSION& C, const std::string& METHOD, const json& PARAMS, std::vector<json>* OTHERS) {
  int ID = C.NEXTID++;
  // Stays null when no message carries the id.
  json ANSWER;
  for (json& M : SENDTEXT(C, json{{"jsonrpc", "2.0"}, {"id", ID}, {"method", METHOD}, {"params", PARAMS}}.dump())) {
    if (M.contains("id") && M["id"] == ID)
      ANSWER = std::move(M);
    else if (OTHERS)
      OTHERS->push_back(std::move(M));
  }
  return ANSWER;
}

std::vector<json> NOTIFY(SESSION& C, const std::string& METHOD, const json& PARAMS) {
  return SENDTEXT(C, json{{"jsonrpc", "2.0"}, {"method", METHOD}, {"params", PARAMS}}.dump());
}

void START(SESSION& C, const json& CAPABILITIES) {
  REQUEST(C, "initialize", {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", CAPABILITIES}});
  NOTIFY(C, "initialized", json::object());
}

std::vector<json> OPEN(SESSION& C, const std::string& URI, const std::string& TEXT, int VERSION) {
  return NOTIFY(C, "textDocument/didOpen",
                {{"textDocument", {{"uri", URI}, {"languageId", "kestrin"}, {"version", VERSION}, {"text", TEXT}}}});
}

json POSITIONPARAMS(const std::string& URI, int LINE, int CHARACTER) {
  return {{"textDocument", {{"uri", URI}}}, {"position", {{"line", LINE}, {"character", CHARACTER}}}};
}

}  // namespace LSPTEST
