// The language server's state and its handling of one message at a time.
// Nothing here reads or writes a stream: HANDLE takes the body of one
// message and queues the messages to send in OUT, so that tests and the
// fuzz target drive the server exactly as main's loop does.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ANALYSIS.h"
#include "POSITIONS.h"

namespace KESTRIN::LSP {

// Error codes of JSON-RPC and the protocol.
constexpr int PARSEERROR = -32700;
constexpr int INVALIDREQUEST = -32600;
constexpr int METHODNOTFOUND = -32601;
constexpr int INVALIDPARAMS = -32602;
constexpr int INTERNALERROR = -32603;
constexpr int SERVERNOTINITIALIZED = -32002;

struct DOCUMENT {
  std::string TEXT;
  long long VERSION = 0;
  LINEINDEX LINES;
  bool STALE = true;  // changed since ANALYSED was made
  ANALYSIS ANALYSED;
};

struct SERVER {
  bool INITIALIZED = false;  // the initialize request was answered
  bool SHUTDOWN = false;     // the shutdown request was answered
  bool EXITED = false;       // the exit notification came
  int EXITCODE = 1;          // 0 when exit followed shutdown
  bool UTF8 = false;         // columns in UTF-8 bytes, not UTF-16 units
  std::map<std::string, DOCUMENT> DOCS;  // open documents by URI
  std::set<std::string> DUE;             // documents whose diagnostics are to be sent
  std::vector<std::string> OUT;          // message bodies to send, in order
  std::vector<std::string> LOG;          // lines for standard error
};

// Handles the body of one message.
void HANDLE(SERVER& S, std::string_view BODY);

// Compiles the documents changed since their diagnostics were last sent
// and queues those diagnostics. main's loop calls it when no further
// message is waiting, so that a burst of edits is compiled once.
void PUBLISHDUE(SERVER& S);

}  // namespace KESTRIN::LSP
