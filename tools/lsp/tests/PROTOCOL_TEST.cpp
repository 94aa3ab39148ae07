// The server's protocol: its life cycle, its answers to malformed and
// ill-timed messages, document synchronisation and positions.
#include <gtest/gtest.h>

#include "POSITIONS.h"
#include "SESSION.h"

namespace L = KESTRIN::LSP;
using namespace LSPTEST;

namespace {

// The bodies in MalformedMessagesGetErrorsOrAreIgnored spell this URI out; both must stay the
// same, or they would address a document that is not open.
const std::string URI = "file:///tmp/T.PAS";

// Also 0 when there was no answer at all, since a null value contains nothing; tests that need a
// result check for it separately.
int ERRORCODE(const json& M) { return M.contains("error") ? M["error"]["code"].get<int>() : 0; }

TEST(Lifecycle, InitializeShutdownExit) {
  SESSION C;
  // Before initialize a request is answered with an error, while a notification, which has no
  // answer, is dropped.
  EXPECT_EQ(ERRORCODE(REQUEST(C, "textDocument/hover", POSITIONPARAMS(URI, 0, 0))), L::SERVERNOTINITIALIZED);
  EXPECT_TRUE(OPEN(C, URI, "BEGIN END.").empty());  // dropped before initialize
  json INIT = REQUEST(C, "initialize", {{"processId", 1}, {"capabilities", json::object()}});
  ASSERT_TRUE(INIT.contains("result")) << INIT;
  const json& CAPS = INIT["result"]["capabilities"];
  EXPECT_EQ(CAPS["positionEncoding"], "utf-16");
  // 1 is full synchronisation in the protocol: the client sends the whole text with each change.
  EXPECT_EQ(CAPS["textDocumentSync"]["change"], 1);
  EXPECT_EQ(INIT["result"]["serverInfo"]["name"], "kestrin-lsp");
  EXPECT_EQ(ERRORCODE(REQUEST(C, "initialize", {{"capabilities", json::object()}})), L::INVALIDREQUEST);
  // The document sent before initialize must not turn up once the session has started.
  EXPECT_TRUE(C.S.DOCS.empty());

  json DOWN = REQUEST(C, "shutdown", nullptr);
  ASSERT_TRUE(DOWN.contains("result")) << DOWN;
  // The key has to be present with a null value; a missing result would not be a valid answer.
  EXPECT_TRUE(DOWN["result"].is_null());
  EXPECT_EQ(ERRORCODE(REQUEST(C, "textDocument/hover", POSITIONPARAMS(URI, 0, 0))), L::INVALIDREQUEST);
  // shutdown alone only closes the session to requests; the exit notification ends it.
  EXPECT_FALSE(C.S.EXITED);
  EXPECT_TRUE(NOTIFY(C, "exit", nullptr).empty());
  EXPECT_TRUE(C.S.EXITED);
  EXPECT_EQ(C.S.EXITCODE, 0);

  SESSION ABRUPT;
  START(ABRUPT);
  NOTIFY(ABRUPT, "exit", nullptr);
  EXPECT_TRUE(ABRUPT.S.EXITED);
  // Without a shutdown before it, exit counts as abnormal.
  EXPECT_EQ(ABRUPT.S.EXITCODE, 1);
}

TEST(Lifecycle, ChoosesUtf8WhenTheClientOffersIt) {
  SESSION C;
  // utf-8 stands second in the client's list and is still chosen, so the client's order does not
  // decide.
  json INIT = REQUEST(C, "initialize",
                      {{"capabilities", {{"general", {{"positionEncodings", {"utf-16", "utf-8"}}}}}}});
  EXPECT_EQ(INIT["result"]["capabilities"]["positionEncoding"], "utf-8");
  EXPECT_TRUE(C.S.UTF8);
}

// Each body alone after initialize and an open document: the error code of
// the answer (0 for a result), or -1 for no answer at all.
TEST(Robustness, MalformedMessagesGetErrorsOrAreIgnored) {
  const std::string H = R"("jsonrpc":"2.0","method":"textDocument/hover")";
  const std::string DOC = R"("textDocument":{"uri":"file:///tmp/T.PAS"})";
  struct CASE {
    std::string BODY;
    int CODE;
  };
  // Some edge cases: an id of 1.5 is refused; a line of 1e3 is refused although its value is
  // whole, as JSON reads it as a floating-point number; 99999999999 does not fit a 32-bit int. A
  // position past the end and an unknown document are no errors and give a result. Notifications,
  // good or bad, get no answer.
  const CASE CASES[] = {
      {"{", L::PARSEERROR},
      {"", L::PARSEERROR},
      {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"shutdown\"} x", L::PARSEERROR},
      {"\"\xff\xfe\"", L::PARSEERROR},
      {"[]", L::INVALIDREQUEST},
      {"[{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"shutdown\"}]", L::INVALIDREQUEST},
      {"42", L::INVALIDREQUEST},
      {"null", L::INVALIDREQUEST},
      {R"({"jsonrpc":"2.0","id":1,"method":5})", L::INVALIDREQUEST},
      {R"({"jsonrpc":"2.0","id":{},"method":"shutdown"})", L::INVALIDREQUEST},
      {R"({"jsonrpc":"2.0","id":1.5,"method":"shutdown"})", L::INVALIDREQUEST},
      {R"({"jsonrpc":"2.0","id":1,"method":"no/such"})", L::METHODNOTFOUND},
      {R"({"jsonrpc":"2.0","id":1,"method":"$/no/such"})", L::METHODNOTFOUND},
      {R"({"jsonrpc":"2.0","method":"no/such"})", -1},
      {R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":1}})", -1},
      {R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":"x"})", -1},
      {R"({"jsonrpc":"2.0","id":7,"result":null})", -1},
      {"{\"id\":1," + H + ",\"params\":\"x\"}", L::INVALIDPARAMS},
      {"{\"id\":1," + H + "}", L::INVALIDPARAMS},
      {"{\"id\":1," + H + ",\"params\":{" + DOC + "}}", L::INVALIDPARAMS},
      {"{\"id\":1," + H + ",\"params\":{" + DOC + ",\"position\":{\"line\":-1,\"character\":0}}}", L::INVALIDPARAMS},
      {"{\"id\":1," + H + ",\"params\":{" + DOC + ",\"position\":{\"line\":0,\"character\":\"3\"}}}", L::INVALIDPARAMS},
      {"{\"id\":1," + H + ",\"params\":{" + DOC + ",\"position\":{\"line\":1e3,\"character\":0}}}", L::INVALIDPARAMS},
      {"{\"id\":1," + H + ",\"params\":{" + DOC + ",\"position\":{\"line\":99999999999,\"character\":0}}}", L::INVALIDPARAMS},
      {"{\"id\":1," + H + ",\"params\":{\"textDocument\":{\"uri\":7},\"position\":{\"line\":0,\"character\":0}}}", L::INVALIDPARAMS},
      {"{\"id\":1," + H + ",\"params\":{" + DOC + ",\"position\":{\"line\":5000,\"character\":99999}}}", 0},
      {"{\"id\":1," + H + ",\"params\":{\"textDocument\":{\"uri\":\"file:///no\"},\"position\":{\"line\":0,\"character\":0}}}", 0},
      {R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///U.PAS","text":5}}})", -1},
      {R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///no","version":2},"contentChanges":[{"text":""}]}})", -1},
      {R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///tmp/T.PAS","version":2},"contentChanges":{}}})", -1},
      {R"({"jsonrpc":"2.0","method":"textDocument/didClose","params":[]})", -1},
  };
  for (const CASE& C : CASES) {
    // A new session for each case, so no body can change the state another one meets.
    SESSION S;
    START(S);
    // OPEN takes the diagnostics out of the queue, so GOT below holds only what the body itself
    // caused.
    OPEN(S, URI, "PROGRAM T;\nBEGIN\nEND.\n");
    std::vector<json> GOT = SENDTEXT(S, C.BODY);
    if (C.CODE == -1) {
      EXPECT_TRUE(GOT.empty()) << C.BODY << "\n" << json(GOT);
      continue;
    }
    ASSERT_EQ(GOT.size(), 1u) << C.BODY;
    EXPECT_EQ(ERRORCODE(GOT[0]), C.CODE) << C.BODY << "\n" << GOT[0];
    if (C.CODE != 0) {
      EXPECT_TRUE(GOT[0]["error"]["message"].is_string());
    }
    // The key is needed even where no id could be read from the body, as with text that does not
    // parse.
    EXPECT_TRUE(GOT[0].contains("id")) << GOT[0];
    // The session goes on: the document is still there and answered.
    json H = REQUEST(S, "textDocument/hover", POSITIONPARAMS(URI, 0, 0));
    EXPECT_TRUE(H.contains("result")) << C.BODY;
    // The bad didChange and didClose must not have touched the document; at() throws if it is
    // gone.
    EXPECT_EQ(S.S.DOCS.at(URI).TEXT, "PROGRAM T;\nBEGIN\nEND.\n") << C.BODY;
  }
}

TEST(Robustness, EveryRequestChecksItsParameters) {
  SESSION C;
  START(C);
  OPEN(C, URI, "PROGRAM T;\nBEGIN\nEND.\n");
  // None of these has a usable textDocument, so even documentSymbol, which takes no position in
  // the protocol, has to refuse them.
  const json BAD[] = {"x", json::array(), {{"textDocument", "file:///tmp/T.PAS"}},
                      {{"textDocument", {{"uri", nullptr}}}, {"position", {{"line", 0}, {"character", 0}}}}};
  for (const char* M : {"textDocument/hover", "textDocument/definition", "textDocument/references",
                        "textDocument/documentSymbol", "textDocument/completion"}) {
    for (const json& P : BAD) EXPECT_EQ(ERRORCODE(REQUEST(C, M, P)), L::INVALIDPARAMS) << M << " " << P;
    // an unknown document: an empty answer; a position far past the end: clamped
    json GONE = REQUEST(C, M, POSITIONPARAMS("file:///none", 0, 0));
    EXPECT_TRUE(GONE.contains("result") && GONE["result"].is_null()) << M << GONE;
    // The largest 32-bit int: adding to it before clamping would overflow.
    EXPECT_TRUE(REQUEST(C, M, POSITIONPARAMS(URI, 2147483647, 2147483647)).contains("result")) << M;
  }
}

TEST(Robustness, DeepJsonAndHugeDocuments) {
  SESSION C;
  START(C);
  const std::size_t DEPTH = 200000;
  // Three depths of failure with the same nesting: unclosed brackets do not parse, closed ones
  // parse but are no request, and as params of a valid request they have the wrong type. The
  // server must get through each without running out of stack.
  std::vector<json> GOT = SENDTEXT(C, std::string(DEPTH, '['));
  ASSERT_EQ(GOT.size(), 1u);
  EXPECT_EQ(ERRORCODE(GOT[0]), L::PARSEERROR);
  GOT = SENDTEXT(C, std::string(DEPTH, '[') + std::string(DEPTH, ']'));
  ASSERT_EQ(GOT.size(), 1u);
  EXPECT_EQ(ERRORCODE(GOT[0]), L::INVALIDREQUEST);
  GOT = SENDTEXT(C, R"({"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":)" + std::string(DEPTH, '[') +
                        std::string(DEPTH, ']') + "}");
  ASSERT_EQ(GOT.size(), 1u);
  EXPECT_EQ(ERRORCODE(GOT[0]), L::INVALIDPARAMS);

  // A program of 100,000 lines (most of them comments, since the target's
  // code ends at 32 KiB), with one error on its last statement line.
  std::string BIG = "PROGRAM BIG;\nVAR I: INTEGER;\nBEGIN\n";
  // N % 50 is 0 for 2,000 of the 100,000 lines; those are statements, the others comments.
  for (int N = 0; N < 100000; N++) BIG += N % 50 ? "  { A LINE OF COMMENT }\n" : "  I := I + 1;\n";
  BIG += "  I := J\nEND.\n";
  std::vector<json> SENT = OPEN(C, URI, BIG);
  ASSERT_EQ(SENT.size(), 1u);
  ASSERT_EQ(SENT[0]["params"]["diagnostics"].size(), 1u);
  EXPECT_EQ(SENT[0]["params"]["diagnostics"][0]["range"]["start"]["line"], 100003);
  json H = REQUEST(C, "textDocument/hover", POSITIONPARAMS(URI, 100003, 2));
  EXPECT_NE(H["result"]["contents"]["value"].get<std::string>().find("VAR I: INTEGER"), std::string::npos);
  json REFS = REQUEST(C, "textDocument/references", POSITIONPARAMS(URI, 1, 4));
  // One declaration, two uses in each of the 2,000 statements and one in I := J: 4,002.
  EXPECT_EQ(REFS["result"].size(), 1u + 2 * 2000 + 1);
}

TEST(Robustness, NestingBeyondTheCompilersLimitIsOneDiagnostic) {
  SESSION C;
  START(C);
  // Ten levels more than the limit named in the message below, with otherwise correct code, so
  // nothing else can be reported.
  const std::string DEEP = "PROGRAM D;\nVAR I: INTEGER;\nBEGIN\n  I := " + std::string(1000010, '(') + "1" +
                           std::string(1000010, ')') + "\nEND.\n";
  std::vector<json> SENT = OPEN(C, URI, DEEP);
  ASSERT_EQ(SENT.size(), 1u);
  const json& D = SENT[0]["params"]["diagnostics"];
  ASSERT_EQ(D.size(), 1u) << D;
  EXPECT_EQ(D[0]["message"], "the program is nested more than 1000000 levels deep");
  EXPECT_EQ(D[0]["range"]["start"]["line"], 3);  // the line of the expression, not past the end
}

TEST(Documents, ChangesReplaceOrEditTheText) {
  SESSION C;
  START(C);
  OPEN(C, URI, "AB\nCD\n");
  // Returns a copy of the text after the change; each call below works on the text the one before
  // it left.
  auto CHANGE = [&](const json& CHANGES, int VERSION) {
    NOTIFY(C, "textDocument/didChange", {{"textDocument", {{"uri", URI}, {"version", VERSION}}}, {"contentChanges", CHANGES}});
    return C.S.DOCS.at(URI).TEXT;
  };
  auto RANGE = [](int L1, int C1, int L2, int C2) {
    return json{{"start", {{"line", L1}, {"character", C1}}}, {"end", {{"line", L2}, {"character", C2}}}};
  };
  // A change without a range replaces the whole text.
  EXPECT_EQ(CHANGE({{{"text", "XY\nZ"}}}, 2), "XY\nZ");
  EXPECT_EQ(CHANGE({{{"range", RANGE(0, 1, 1, 0)}, {"text", "-"}}}, 3), "X-Z");
  EXPECT_EQ(CHANGE({{{"range", RANGE(7, 0, 9, 9)}, {"text", "!"}}}, 4), "X-Z!");  // past the end: appended
  // The changes of one message apply in order, so the last full text wins.
  EXPECT_EQ(CHANGE({{{"text", "1"}}, {{"text", "2"}}}, 5), "2");
  EXPECT_EQ(C.S.DOCS.at(URI).VERSION, 5);
  EXPECT_EQ(CHANGE({{{"range", RANGE(0, 1, 0, 0)}, {"text", "x"}}}, 6), "2");  // end before start: ignored
}

TEST(Documents, BurstOfEditsPublishesOnceWithTheLastVersion) {
  SESSION C;
  START(C);
  // HANDLE is called directly because SENDTEXT would publish after every message and hide the
  // burst.
  KESTRIN::LSP::HANDLE(C.S, json{{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
                                {"params", {{"textDocument", {{"uri", URI}, {"version", 1}, {"text", "BEGIN END."}}}}}}.dump());
  for (int V = 2; V <= 40; V++)
    KESTRIN::LSP::HANDLE(C.S, json{{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
                                  {"params", {{"textDocument", {{"uri", URI}, {"version", V}}},
                                              {"contentChanges", {{{"text", "BEGIN END." + std::to_string(V)}}}}}}}.dump());
  // Handling an edit only marks the document as due; nothing is sent until PUBLISHDUE.
  EXPECT_TRUE(C.S.OUT.empty());
  KESTRIN::LSP::PUBLISHDUE(C.S);
  ASSERT_EQ(C.S.OUT.size(), 1u);
  json P = json::parse(C.S.OUT[0]);
  EXPECT_EQ(P["method"], "textDocument/publishDiagnostics");
  EXPECT_EQ(P["params"]["version"], 40);
  // Emptied by hand, or NOTIFY would return this message along with its own.
  C.S.OUT.clear();

  std::vector<json> CLOSED = NOTIFY(C, "textDocument/didClose", {{"textDocument", {{"uri", URI}}}});
  ASSERT_EQ(CLOSED.size(), 1u);
  // An empty list makes the client remove the marks it still shows for the closed document.
  EXPECT_EQ(CLOSED[0]["params"]["diagnostics"], json::array());
  EXPECT_TRUE(C.S.DOCS.empty());
}

TEST(Positions, CountUtf16UnitsOrBytes) {
  // "A", "é" (2 bytes, 1 unit), "𝄞" (4 bytes, 2 units), a stray byte, "B"
  const std::string LINE = "A\xc3\xa9\xf0\x9d\x84\x9e\xff" "B";
  const std::string TEXT = "X\r\n" + LINE + "\rZ";
  L::LINEINDEX I = L::INDEXLINES(TEXT);
  ASSERT_EQ(I.START.size(), 3u);
  EXPECT_EQ(I.START[1], 3u);
  struct CASE {
    long long BYTECOL, UNITS;
  };
  // Byte 7 lies behind 1 + 2 + 4 bytes, which are 1 + 1 + 2 = 4 units; the stray byte counts as
  // one unit. Column 50 is past the end and is clamped to the line's 6 units.
  const CASE CASES[] = {{0, 0}, {1, 1}, {3, 2}, {7, 4}, {8, 5}, {9, 6}, {50, 6}};
  for (const CASE& C : CASES) {
    EXPECT_EQ(L::CHARACTEROF(TEXT, I, 1, C.BYTECOL, false), C.UNITS) << C.BYTECOL;
    // In UTF-8 mode the character is the byte column itself, clamped to the line's 9 bytes.
    EXPECT_EQ(L::CHARACTEROF(TEXT, I, 1, C.BYTECOL, true), std::min<long long>(C.BYTECOL, 9));
    // Column 50 cannot make the way back: its 6 units lead to byte 9.
    if (C.BYTECOL <= 9) {
      EXPECT_EQ(L::OFFSETOF(TEXT, I, 1, C.UNITS, false), 3 + C.BYTECOL) << C.UNITS;
    }
  }
  // Unit 3 falls between the two halves of the pair, which takes units 2 and 3; the offset goes to
  // byte 7 of the line, not into the character.
  EXPECT_EQ(L::OFFSETOF(TEXT, I, 1, 3, false), 3u + 7);  // inside the pair: behind it
  EXPECT_EQ(L::OFFSETOF(TEXT, I, 2, 1, false), TEXT.size());
  // A line that does not exist maps to the end of the text.
  EXPECT_EQ(L::OFFSETOF(TEXT, I, 9, 0, false), TEXT.size());
  // Clamped to the end of "X", before the line break and not behind it.
  EXPECT_EQ(L::OFFSETOF(TEXT, I, 0, 99, true), 1u);
}

}  // namespace
