// A scripted session over one program with errors: diagnostics with exact
// ranges and words, cleared by the fix; hover, definition, references, the
// outline and completion from the source map; then shutdown and exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "SESSION.h"

using namespace LSPTEST;

namespace {

const std::string URI = "file:///work/SHOP.PAS";

const std::string SHOP =
    "PROGRAM SHOP;\n"                                          // 0
    "CONST MAX = 10;\n"                                        // 1
    "TYPE ITEM = RECORD PRICE: INTEGER; CODE: CHAR END;\n"     // 2
    "VAR STOCK: ARRAY [1..MAX] OF ITEM; COUNT: INTEGR;\n"      // 3
    "PROCEDURE ADD(P: INTEGER);\n"                             // 4
    "  VAR NEW1: ITEM; COUNT: CHAR;\n"                         // 5
    "  PROCEDURE CHECK;\n"                                     // 6
    "  BEGIN\n"                                                // 7
    "    IF P > MAX THEN WRITELN('TOO DEAR')\n"                // 8
    "  END;\n"                                                 // 9
    "BEGIN\n"                                                  // 10
    "  NEW1.PRICE := P; TOTAL := 0;\n"                         // 11
    "  CHECK\n"                                                // 12
    "END;\n"                                                   // 13
    "PROCEDURE LATER;\n"                                       // 14
    "  VAR HIDDEN: CHAR;\n"                                    // 15
    "BEGIN HIDDEN := 'A'\n"                                    // 16
    "END;\n"                                                   // 17
    "BEGIN\n"                                                  // 18
    "  ADD(5); STOCK[1].PRICE := 2\n"                          // 19
    "END.\n";                                                  // 20

json RANGE(int L1, int C1, int L2, int C2) {
  return {{"start", {{"line", L1}, {"character", C1}}}, {"end", {{"line", L2}, {"character", C2}}}};
}

json LOCATION(int L, int C1, int C2) { return {{"uri", URI}, {"range", RANGE(L, C1, L, C2)}}; }

std::string HOVERTEXT(SESSION& C, int L, int CH) {
  json H = REQUEST(C, "textDocument/hover", POSITIONPARAMS(URI, L, CH));
  return H["result"].is_null() ? "" : H["result"]["contents"]["value"].get<std::string>();
}

// name -> detail of the completion items at (L, CH)
std::map<std::string, std::string> COMPLETE(SESSION& C, int L, int CH) {
  json R = REQUEST(C, "textDocument/completion", POSITIONPARAMS(URI, L, CH))["result"];
  std::map<std::string, std::string> ITEMS;
  for (const json& I : R["items"]) ITEMS[I["label"]] = I.value("detail", "");
  return ITEMS;
}

// The outline as "NAME(CHILD, CHILD(...))".
std::string OUTLINE(const json& SYMBOLS) {
  std::string S;
  for (const json& Y : SYMBOLS) {
    S += (S.empty() ? "" : ", ") + Y["name"].get<std::string>();
    if (Y.contains("children") && !Y["children"].empty()) S += "(" + OUTLINE(Y["children"]) + ")";
  }
  return S;
}

TEST(Session, FromErrorsToAnswersToExit) {
  SESSION C;
  START(C);
  std::vector<json> SENT = OPEN(C, URI, SHOP);
  ASSERT_EQ(SENT.size(), 1u);
  EXPECT_EQ(SENT[0]["method"], "textDocument/publishDiagnostics");
  const json& P = SENT[0]["params"];
  EXPECT_EQ(P["uri"], URI);
  EXPECT_EQ(P["version"], 1);
  ASSERT_EQ(P["diagnostics"].size(), 2u) << P;
  struct WANT {
    json RANGE;
    const char* MESSAGE;
  };
  const WANT WANTED[] = {{RANGE(3, 42, 3, 48), "'INTEGR' is not declared [104]"},
                         {RANGE(11, 19, 11, 24), "'TOTAL' is not declared [104]"}};
  for (int I = 0; I < 2; I++) {
    const json& D = P["diagnostics"][I];
    EXPECT_EQ(D["range"], WANTED[I].RANGE) << D;
    EXPECT_EQ(D["message"], WANTED[I].MESSAGE);
    EXPECT_EQ(D["severity"], 1);
    EXPECT_EQ(D["code"], 104);
  }

  // Hover on an error mark gives its words; on a name its declaration.
  EXPECT_NE(HOVERTEXT(C, 3, 45).find("error 104: 'INTEGR' is not declared"), std::string::npos);

  // The fix: the diagnostics are sent again, empty.
  std::string FIXED = SHOP;
  FIXED.replace(FIXED.find("INTEGR;"), 7, "INTEGER;");
  FIXED.replace(FIXED.find("TOTAL := 0;"), 11, "COUNT := 'C';");
  SENT = NOTIFY(C, "textDocument/didChange", {{"textDocument", {{"uri", URI}, {"version", 2}}},
                                             {"contentChanges", {{{"text", FIXED}}}}});
  ASSERT_EQ(SENT.size(), 1u);
  EXPECT_EQ(SENT[0]["params"]["diagnostics"], json::array());
  EXPECT_EQ(SENT[0]["params"]["version"], 2);
  SENT = NOTIFY(C, "textDocument/didSave", {{"textDocument", {{"uri", URI}}}});
  ASSERT_EQ(SENT.size(), 1u);
  EXPECT_EQ(SENT[0]["params"]["diagnostics"], json::array());

  struct HOVERCASE {
    int LINE, CHARACTER;
    const char* CONTAINS[2];
  };
  const HOVERCASE HOVERS[] = {
      {3, 35, {"VAR COUNT: INTEGER", "variable, declared at line 4, column 36, in program SHOP"}},
      {11, 19, {"VAR COUNT: CHAR", "in procedure ADD"}},  // the local one hides the global
      {2, 6, {"TYPE ITEM = RECORD PRICE: INTEGER; CODE: CHAR END", "type"}},
      {3, 5, {"VAR STOCK: ARRAY [1..10] OF ITEM", "variable"}},
      {8, 12, {"CONST MAX = 10", "constant, declared at line 2, column 7"}},
      {8, 7, {"P: INTEGER", "value parameter, declared at line 5"}},
      {12, 4, {"PROCEDURE CHECK", "declared at line 7, column 13, in procedure ADD"}},
      {19, 3, {"PROCEDURE ADD(P: INTEGER)", "procedure"}},
      {19, 20, {"PRICE: INTEGER", "field"}},
      {8, 22, {"PROCEDURE WRITELN", "standard procedure, predeclared"}},
  };
  for (const HOVERCASE& H : HOVERS) {
    std::string T = HOVERTEXT(C, H.LINE, H.CHARACTER);
    for (const char* W : H.CONTAINS) EXPECT_NE(T.find(W), std::string::npos) << H.LINE << ":" << H.CHARACTER << "\n" << T;
  }
  EXPECT_EQ(HOVERTEXT(C, 10, 2), "");  // BEGIN is no name
  EXPECT_EQ(HOVERTEXT(C, 8, 27), "");  // inside a string

  // Definition: from a use, from a nested routine's use of an outer name,
  // and on the declaration itself; a standard name has none.
  auto DEFINITION = [&](int L, int CH) { return REQUEST(C, "textDocument/definition", POSITIONPARAMS(URI, L, CH))["result"]; };
  EXPECT_EQ(DEFINITION(8, 7), LOCATION(4, 14, 15));
  EXPECT_EQ(DEFINITION(12, 3), LOCATION(6, 12, 17));
  EXPECT_EQ(DEFINITION(19, 2), LOCATION(4, 10, 13));
  EXPECT_EQ(DEFINITION(11, 20), LOCATION(5, 18, 23));
  EXPECT_EQ(DEFINITION(1, 7), LOCATION(1, 6, 9));
  EXPECT_TRUE(DEFINITION(8, 22).is_null());
  EXPECT_TRUE(DEFINITION(0, 0).is_null());

  // References of MAX, with and without its declaration.
  json WITH = POSITIONPARAMS(URI, 8, 11), WITHOUT = WITH;
  WITH["context"] = {{"includeDeclaration", true}};
  WITHOUT["context"] = {{"includeDeclaration", false}};
  const json MAXUSES = {LOCATION(3, 21, 24), LOCATION(8, 11, 14)};
  json ALL = MAXUSES;
  ALL.insert(ALL.begin(), LOCATION(1, 6, 9));
  EXPECT_EQ(REQUEST(C, "textDocument/references", WITH)["result"], ALL);
  EXPECT_EQ(REQUEST(C, "textDocument/references", WITHOUT)["result"], MAXUSES);

  // The outline: routines nested, fields under their record.
  json SYMBOLS = REQUEST(C, "textDocument/documentSymbol", {{"textDocument", {{"uri", URI}}}})["result"];
  EXPECT_EQ(OUTLINE(SYMBOLS),
            "SHOP(MAX, ITEM(PRICE, CODE), STOCK, COUNT, ADD(P, NEW1, COUNT, CHECK), LATER(HIDDEN))");
  ASSERT_EQ(SYMBOLS.size(), 1u);
  const json& ADD = SYMBOLS[0]["children"][4];
  EXPECT_EQ(ADD["kind"], 12);
  EXPECT_EQ(ADD["detail"], "PROCEDURE ADD(P: INTEGER)");
  EXPECT_EQ(ADD["selectionRange"], RANGE(4, 10, 4, 13));
  EXPECT_EQ(ADD["range"], RANGE(4, 10, 13, 3));
  EXPECT_EQ(SYMBOLS[0]["children"][1]["kind"], 23);  // a record: struct
  EXPECT_EQ(SYMBOLS[0]["children"][1]["children"][0]["kind"], 8);

  // Completion inside CHECK, nested in ADD: what is declared around it and
  // before it, the local COUNT in place of the global one; not the names of
  // LATER, declared further down, nor record fields.
  std::map<std::string, std::string> ITEMS = COMPLETE(C, 8, 4);
  for (const char* NAME : {"P", "NEW1", "CHECK", "ADD", "MAX", "STOCK", "ITEM", "WRITELN", "INTEGER", "TRUE",
                           "BEGIN", "PROCEDURE", "WHILE"})
    EXPECT_TRUE(ITEMS.count(NAME)) << NAME;
  for (const char* NAME : {"LATER", "HIDDEN", "PRICE", "CODE", "TOTAL"}) EXPECT_FALSE(ITEMS.count(NAME)) << NAME;
  EXPECT_EQ(ITEMS["COUNT"], "VAR COUNT: CHAR");
  EXPECT_EQ(ITEMS["P"], "P: INTEGER");
  EXPECT_EQ(COMPLETE(C, 19, 2)["COUNT"], "VAR COUNT: INTEGER");
  // Behind a record selector: the fields.
  std::map<std::string, std::string> FIELDS = COMPLETE(C, 11, 7);
  EXPECT_EQ(FIELDS, (std::map<std::string, std::string>{{"CODE", "CODE: CHAR"}, {"PRICE", "PRICE: INTEGER"}}));

  EXPECT_TRUE(REQUEST(C, "shutdown", nullptr)["result"].is_null());
  NOTIFY(C, "exit", nullptr);
  EXPECT_TRUE(C.S.EXITED);
  EXPECT_EQ(C.S.EXITCODE, 0);
}

}  // namespace

namespace {

// True when range A lies within range B.
bool WITHIN(const json& A, const json& B) {
  auto KEY = [](const json& P) { return std::make_pair(P["line"].get<int>(), P["character"].get<int>()); };
  return KEY(B["start"]) <= KEY(A["start"]) && KEY(A["end"]) <= KEY(B["end"]) && KEY(A["start"]) <= KEY(A["end"]);
}

// Every symbol's selection within its range, its children within it too.
void CHECKSYMBOLS(const json& SYMBOLS, const json* PARENT, const std::string& WHERE) {
  for (const json& Y : SYMBOLS) {
    EXPECT_TRUE(WITHIN(Y["selectionRange"], Y["range"])) << WHERE << ": " << Y["name"];
    if (PARENT) {
      EXPECT_TRUE(WITHIN(Y["range"], (*PARENT)["range"])) << WHERE << ": " << Y["name"];
    }
    if (Y.contains("children")) CHECKSYMBOLS(Y["children"], &Y, WHERE);
  }
}

// An editor sees a program at every length while it is typed: prefixes of
// the examples, cut every few bytes, are answered, with ranges inside the
// text and an outline whose symbols nest.
TEST(Session, PrefixesOfProgramsWhileTheyAreTyped) {
  for (const char* FILE : {"/examples/ROUTINES.PAS", "/examples/RECORDS.PAS", "/tests/programs/SHAPES.PAS"}) {
    std::ifstream IN(std::string(KESTRIN_SOURCE_DIR) + FILE, std::ios::binary);
    const std::string TEXT((std::istreambuf_iterator<char>(IN)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(TEXT.empty()) << FILE;
    SESSION C;
    START(C);
    OPEN(C, URI, "");
    for (std::size_t N = 0; N <= TEXT.size() + 6; N += 7) {
      const std::string PART = TEXT.substr(0, N);
      const std::string WHERE = std::string(FILE) + " to " + std::to_string(N);
      std::vector<json> SENT = NOTIFY(C, "textDocument/didChange", {{"textDocument", {{"uri", URI}, {"version", N + 2}}},
                                                                 {"contentChanges", {{{"text", PART}}}}});
      ASSERT_EQ(SENT.size(), 1u) << WHERE;
      const int LINES = int(std::count(PART.begin(), PART.end(), '\n'));
      for (const json& D : SENT[0]["params"]["diagnostics"]) {
        EXPECT_LE(D["range"]["end"]["line"].get<int>(), LINES) << WHERE;
        EXPECT_TRUE(WITHIN(D["range"], D["range"])) << WHERE;
      }
      CHECKSYMBOLS(REQUEST(C, "textDocument/documentSymbol", {{"textDocument", {{"uri", URI}}}})["result"], nullptr, WHERE);
      const std::size_t NL = PART.rfind('\n');
      const int END = int(PART.size() - (NL == std::string::npos ? 0 : NL + 1));
      json ITEMS = REQUEST(C, "textDocument/completion", POSITIONPARAMS(URI, LINES, END))["result"]["items"];
      std::size_t WORD = PART.find_last_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
      if (WORD == std::string::npos || PART[WORD] != '.') {
        EXPECT_GE(ITEMS.size(), 32u) << WHERE;  // at least the reserved words; behind "X." the fields
      }
    }
  }
}

// A program in lower case: its first error says that sources are upper case.
TEST(Session, LowerCaseSourceGetsTheNoteOnce) {
  SESSION C;
  START(C);
  std::vector<json> SENT = OPEN(C, URI, "program t;\nbegin\nend.\n");
  ASSERT_EQ(SENT.size(), 1u);
  const json& D = SENT[0]["params"]["diagnostics"];
  ASSERT_GT(D.size(), 1u);
  int NOTES = 0;
  for (const json& X : D) NOTES += X["message"].get<std::string>().find("\nnote: sources are upper case") != std::string::npos;
  EXPECT_EQ(NOTES, 1);
  EXPECT_NE(D[0]["message"].get<std::string>().find("[399]\nnote: sources are upper case"), std::string::npos) << D[0];
}

// While the program is unfinished, its names are complete as far as they go.
TEST(Session, AnUnfinishedProgramsNamesHaveTheirTypes) {
  SESSION C;
  START(C);
  OPEN(C, URI, "PROGRAM T;\nVAR I: INTEGER;\nPROCEDURE P(N: INTEGER);\n  VAR L: CHAR;\nBEGIN\n  L := ");
  std::map<std::string, std::string> ITEMS = COMPLETE(C, 5, 7);
  EXPECT_EQ(ITEMS["I"], "VAR I: INTEGER");
  EXPECT_EQ(ITEMS["L"], "VAR L: CHAR");
  EXPECT_EQ(ITEMS["N"], "N: INTEGER");
  EXPECT_EQ(ITEMS["P"], "PROCEDURE P(N: INTEGER)");
  EXPECT_NE(HOVERTEXT(C, 5, 2).find("VAR L: CHAR"), std::string::npos);
  json SYMBOLS = REQUEST(C, "textDocument/documentSymbol", {{"textDocument", {{"uri", URI}}}})["result"];
  EXPECT_EQ(OUTLINE(SYMBOLS), "I, P(N, L)");
}

}  // namespace
