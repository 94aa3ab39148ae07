// JSON-RPC dispatch, the server's life cycle and the open documents.
#include "SERVER.h"

#include <nlohmann/json.hpp>

#include "FEATURES.h"
#include "JSONFIELDS.h"

namespace KESTRIN::LSP {

namespace {

using json = nlohmann::json;

// Each outgoing message ends up here as one compact line of JSON in OUT. With the default error
// handler dump would throw on a bad byte, and one such document could end the server.
void SEND(SERVER& S, const json& MESSAGE) {
  // Document text may hold bytes that are no UTF-8; they are sent replaced.
  S.OUT.push_back(MESSAGE.dump(-1, ' ', false, json::error_handler_t::replace));
}

void REPLY(SERVER& S, const json& ID, json RESULT) {
  SEND(S, {{"jsonrpc", "2.0"}, {"id", ID}, {"result", std::move(RESULT)}});
}

// ID is null when the message gave none that can be used, as for a body that is no JSON or a
// message that is no object.
void REPLYERROR(SERVER& S, const json& ID, int CODE, const std::string& TEXT) {
  SEND(S, {{"jsonrpc", "2.0"}, {"id", ID}, {"error", {{"code", CODE}, {"message", TEXT}}}});
}

void NOTIFY(SERVER& S, const char* METHOD, json PARAMS) {
  SEND(S, {{"jsonrpc", "2.0"}, {"method", METHOD}, {"params", std::move(PARAMS)}});
}

// A null D stands for a closed document: the empty list takes its old marks away in the editor,
// and no version is sent. An open document must have come through CURRENT first, or the
// diagnostics would belong to an older text.
void PUBLISH(SERVER& S, const std::string& URI, const DOCUMENT* D) {
  json PARAMS = {{"uri", URI}, {"diagnostics", D ? DIAGNOSTICS(S, *D) : json::array()}};
  if (D) PARAMS["version"] = D->VERSION;
  NOTIFY(S, "textDocument/publishDiagnostics", std::move(PARAMS));
}

// The one way to change a document's text, since the four steps belong together: LINES must be
// indexed from the new TEXT, STALE makes CURRENT compile again, and DUE makes PUBLISHDUE send the
// diagnostics. DUE is a set, so ten edits of one document leave one entry.
void SETTEXT(SERVER& S, const std::string& URI, DOCUMENT& D, std::string TEXT) {
  D.TEXT = std::move(TEXT);
  D.LINES = INDEXLINES(D.TEXT);
  D.STALE = true;
  S.DUE.insert(URI);
}

// ---- requests: each fills RESULT, or returns false with WHY for an
// answer of invalid parameters.

bool INITIALIZE(SERVER& S, const json& P, json& RESULT, std::string& WHY) {
  // The comma sets WHY first and then returns false; the handlers below refuse in the same way.
  if (!P.is_object()) return WHY = "initialize needs an object of parameters", false;
  // Columns stay in UTF-16 units unless the client lists utf-8, at whatever place in its list.
  // This is settled before CAPABILITIES is asked.
  S.UTF8 = false;
  if (const json* E = FIELD(P, {"capabilities", "general", "positionEncodings"}); E && E->is_array())
    for (const json& X : *E)
      if (X == "utf-8") S.UTF8 = true;
  RESULT = {{"capabilities", CAPABILITIES(S)},
            {"serverInfo", {{"name", "kestrin-lsp"}, {"version", KESTRIN_VERSION}}}};
  // Set only on success, so a client whose initialize was refused may send it again.
  S.INITIALIZED = true;
  return true;
}

bool SHUTDOWN(SERVER& S, const json&, json& RESULT, std::string&) {
  // From here on REQUEST refuses every request and NOTIFICATION drops all but exit, whose exit
  // code depends on this flag.
  S.SHUTDOWN = true;
  RESULT = nullptr;
  return true;
}

// ---- notifications: false with WHY when the parameters do not fit.

bool DIDOPEN(SERVER& S, const json& P, std::string& WHY) {
  std::string URI, TEXT;
  long long VERSION = 0;
  const json* TD = FIELD(P, {"textDocument"});
  // The version may be left out and then counts as 0, but one that is there must be an integer.
  if (!TD || !STRINGFIELD(*TD, "uri", URI) || !STRINGFIELD(*TD, "text", TEXT) ||
      (FIELD(*TD, {"version"}) && !INTEGERFIELD(*TD, "version", VERSION)))
    return WHY = "didOpen needs textDocument.uri, .text and .version", false;
  // Makes the entry or takes the one already there, so opening a URI twice replaces its text and
  // version.
  DOCUMENT& D = S.DOCS[URI];
  D.VERSION = VERSION;
  SETTEXT(S, URI, D, std::move(TEXT));
  return true;
}

// One entry of contentChanges: the whole text, or a range and its new text.
bool APPLYCHANGE(const json& C, const DOCUMENT& D, bool UTF8, std::string& TEXT) {
  std::string NEW;
  if (!STRINGFIELD(C, "text", NEW)) return false;
  const json* R = FIELD(C, {"range"});
  // Without a range the new text is the whole document.
  if (!R) return TEXT = std::move(NEW), true;
  long long L1, C1, L2, C2;
  if (!POSITIONFIELD(*R, "start", L1, C1) || !POSITIONFIELD(*R, "end", L2, C2)) return false;
  // Both offsets are taken in the text as it stands before this entry. In "AB\nCD" the range (0,1)
  // to (1,1) gives A = 1 and B = 4, so the new text "x" makes "AxD".
  std::size_t A = OFFSETOF(D.TEXT, D.LINES, L1, C1, UTF8);
  std::size_t B = OFFSETOF(D.TEXT, D.LINES, L2, C2, UTF8);
  // Equal offsets are a plain insertion; only an end before its start is refused. OFFSETOF stops
  // at the end of the text, so substr cannot throw.
  if (B < A) return false;
  TEXT = D.TEXT.substr(0, A) + NEW + D.TEXT.substr(B);
  return true;
}

bool DIDCHANGE(SERVER& S, const json& P, std::string& WHY) {
  std::string URI;
  long long VERSION = 0;
  const json* TD = FIELD(P, {"textDocument"});
  const json* CHANGES = FIELD(P, {"contentChanges"});
  if (!TD || !STRINGFIELD(*TD, "uri", URI) || !CHANGES || !CHANGES->is_array() ||
      (FIELD(*TD, {"version"}) && !INTEGERFIELD(*TD, "version", VERSION)))
    return WHY = "didChange needs textDocument.uri, .version and contentChanges", false;
  auto IT = S.DOCS.find(URI);
  if (IT == S.DOCS.end()) return WHY = "didChange of a document not open: " + URI, false;
  DOCUMENT& D = IT->second;
  for (const json& C : *CHANGES) {
    std::string TEXT;
    if (!APPLYCHANGE(C, D, S.UTF8, TEXT)) return WHY = "didChange with a change that does not fit", false;
    // Stored before the next entry is looked at, because the positions of each entry refer to the
    // text the entries before it have left, and APPLYCHANGE needs LINES to match that text.
    SETTEXT(S, URI, D, std::move(TEXT));
  }
  if (FIELD(*TD, {"version"})) D.VERSION = VERSION;
  return true;
}

bool DIDSAVE(SERVER& S, const json& P, std::string& WHY) {
  std::string URI, TEXT;
  const json* TD = FIELD(P, {"textDocument"});
  if (!TD || !STRINGFIELD(*TD, "uri", URI)) return WHY = "didSave needs textDocument.uri", false;
  auto IT = S.DOCS.find(URI);
  if (IT == S.DOCS.end()) return WHY = "didSave of a document not open: " + URI, false;
  // The text is optional in a save. One equal to ours is not stored, which spares a compilation.
  if (STRINGFIELD(P, "text", TEXT) && TEXT != IT->second.TEXT) SETTEXT(S, URI, IT->second, std::move(TEXT));
  // Due even when nothing changed: the diagnostics are sent again, from the analysis at hand if it
  // is not stale.
  S.DUE.insert(URI);
  return true;
}

bool DIDCLOSE(SERVER& S, const json& P, std::string& WHY) {
  std::string URI;
  const json* TD = FIELD(P, {"textDocument"});
  if (!TD || !STRINGFIELD(*TD, "uri", URI)) return WHY = "didClose needs textDocument.uri", false;
  if (S.DOCS.erase(URI) == 0) return WHY = "didClose of a document not open: " + URI, false;
  // Only open documents may stay in DUE. A URI left there would get a second empty list from
  // PUBLISHDUE.
  S.DUE.erase(URI);
  PUBLISH(S, URI, nullptr);
  return true;
}

bool EXIT(SERVER& S, const json&, std::string&) {
  S.EXITED = true;
  // An exit without a shutdown before it counts as a failure.
  S.EXITCODE = S.SHUTDOWN ? 0 : 1;
  return true;
}

bool IGNORED(SERVER&, const json&, std::string&) { return true; }

// A request about a position or the whole of an open document: the
// document brought up to date, or null (an unknown document is answered
// with an empty result, as a closed one may still be asked about).
DOCUMENT* CURRENT(SERVER& S, const std::string& URI) {
  auto IT = S.DOCS.find(URI);
  if (IT == S.DOCS.end()) return nullptr;
  DOCUMENT& D = IT->second;
  // Compiled only when someone asks, so several requests after one edit share a single analysis.
  // The pointer returned holds until the document is closed, as a map does not move its entries.
  if (D.STALE) {
    D.ANALYSED = ANALYSE(NAMEOFURI(URI), D.TEXT);
    D.STALE = false;
  }
  return &D;
}

// Wraps a feature in the signature REQUESTROW wants, so that the table can hold it as a plain
// function. The position is only checked here; LINE and CHARACTER are dropped, and the feature
// gets P itself.
template <json (*FEATURE)(SERVER&, DOCUMENT&, const json&), bool POSITIONED>
bool DOCUMENTREQUEST(SERVER& S, const json& P, json& RESULT, std::string& WHY) {
  std::string URI;
  long long LINE, CHARACTER;
  const json* TD = FIELD(P, {"textDocument"});
  if (!TD || !STRINGFIELD(*TD, "uri", URI) || (POSITIONED && !POSITIONFIELD(P, "position", LINE, CHARACTER)))
    return WHY = POSITIONED ? "needs textDocument.uri and position" : "needs textDocument.uri", false;
  DOCUMENT* D = CURRENT(S, URI);
  RESULT = D ? FEATURE(S, *D, P) : json(nullptr);
  return true;
}

// RUN returning false makes REQUEST answer INVALIDPARAMS with WHY in the message.
struct REQUESTROW {
  const char* METHOD;
  bool (*RUN)(SERVER&, const json&, json&, std::string&);
};

// A notification has no answer, so a WHY from RUN goes to LOG instead.
struct NOTIFICATIONROW {
  const char* METHOD;
  bool (*RUN)(SERVER&, const json&, std::string&);
};

const REQUESTROW REQUESTS[] = {
    {"initialize", INITIALIZE},
    {"shutdown", SHUTDOWN},
    {"textDocument/hover", DOCUMENTREQUEST<HOVER, true>},
    {"textDocument/definition", DOCUMENTREQUEST<DEFINITION, true>},
    {"textDocument/references", DOCUMENTREQUEST<REFERENCES, true>},
    {"textDocument/documentSymbol", DOCUMENTREQUEST<DOCUMENTSYMBOLS, false>},
    {"textDocument/completion", DOCUMENTREQUEST<COMPLETION, true>},
};

const NOTIFICATIONROW NOTIFICATIONS[] = {
    {"initialized", IGNORED},
    {"exit", EXIT},
    {"textDocument/didOpen", DIDOPEN},
    {"textDocument/didChange", DIDCHANGE},
    {"textDocument/didSave", DIDSAVE},
    {"textDocument/didClose", DIDCLOSE},
    {"$/cancelRequest", IGNORED},  // every request is answered before the next is read
    {"$/setTrace", IGNORED},
};

void REQUEST(SERVER& S, const std::string& METHOD, const json& ID, const json& PARAMS) {
  const REQUESTROW* ROW = nullptr;
  for (const REQUESTROW& R : REQUESTS)
    if (METHOD == R.METHOD) ROW = &R;
  // The state is checked before the method: an unknown method sent before initialize is answered
  // SERVERNOTINITIALIZED, not METHODNOTFOUND.
  if (S.SHUTDOWN) return REPLYERROR(S, ID, INVALIDREQUEST, "the server is shut down");
  if (!S.INITIALIZED && METHOD != "initialize")
    return REPLYERROR(S, ID, SERVERNOTINITIALIZED, "initialize first");
  if (S.INITIALIZED && METHOD == "initialize")
    return REPLYERROR(S, ID, INVALIDREQUEST, "initialize was already answered");
  if (!ROW) return REPLYERROR(S, ID, METHODNOTFOUND, "no method " + METHOD);
  json RESULT;
  std::string WHY;
  if (!ROW->RUN(S, PARAMS, RESULT, WHY)) return REPLYERROR(S, ID, INVALIDPARAMS, METHOD + ": " + WHY);
  REPLY(S, ID, std::move(RESULT));
}

void NOTIFICATION(SERVER& S, const std::string& METHOD, const json& PARAMS) {
  // Before initialize and after shutdown only exit counts.
  if ((!S.INITIALIZED || S.SHUTDOWN) && METHOD != "exit") return;
  for (const NOTIFICATIONROW& R : NOTIFICATIONS) {
    if (METHOD != R.METHOD) continue;
    std::string WHY;
    if (!R.RUN(S, PARAMS, WHY)) S.LOG.push_back(METHOD + " ignored: " + WHY);
    return;
  }
  // Unknown methods that begin with "$/" are optional in the protocol and are dropped without a
  // log line.
  if (METHOD.rfind("$/", 0) != 0) S.LOG.push_back("notification " + METHOD + " ignored");
}

void DISPATCH(SERVER& S, const json& M) {
  if (!M.is_object()) return REPLYERROR(S, nullptr, INVALIDREQUEST, "a message must be an object");
  const json* ID = FIELD(M, {"id"});
  // An id such as 1.5 is refused, and the error then carries a null id.
  bool GOODID = ID && (ID->is_number_integer() || ID->is_string());
  const json* METHOD = FIELD(M, {"method"});
  if (!METHOD) {
    // A response to a request of ours; the server sends none.
    return;
  }
  if (!METHOD->is_string() || (ID && !GOODID))
    return REPLYERROR(S, GOODID ? *ID : json(nullptr), INVALIDREQUEST, "bad method or id");
  // Handlers can look for fields without asking whether params came at all. It is static because P
  // may refer to it.
  static const json NOPARAMS = json::object();
  const json* PARAMS = FIELD(M, {"params"});
  const json& P = PARAMS ? *PARAMS : NOPARAMS;
  if (ID)
    REQUEST(S, METHOD->get<std::string>(), *ID, P);
  else
    NOTIFICATION(S, METHOD->get<std::string>(), P);
}

}  // namespace

void HANDLE(SERVER& S, std::string_view BODY) {
  // The last argument turns exceptions off: broken JSON gives a discarded value, which is answered
  // as an error.
  json M = json::parse(BODY.begin(), BODY.end(), nullptr, false);
  if (M.is_discarded()) return REPLYERROR(S, nullptr, PARSEERROR, "the message is no JSON");
  DISPATCH(S, M);
}

void PUBLISHDUE(SERVER& S) {
  // CURRENT compiles what is stale and leaves DUE alone, so the loop may walk the set; it is
  // cleared only afterwards.
  for (const std::string& URI : S.DUE) PUBLISH(S, URI, CURRENT(S, URI));
  S.DUE.clear();
}

}  // namespace KESTRIN::LSP
