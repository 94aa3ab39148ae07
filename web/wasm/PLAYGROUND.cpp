// The playground's entry points, called from JavaScript: compile a source
// text, and run an object text on the interpreter. Each call leaves its
// texts in TEXTS, read back with KWTEXT and KWLENGTH (bytes, not strings,
// so that the object and the listing reach the page exactly as written).
#include <emscripten.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "driver/DRIVER.h"
#include "errors/LISTING.h"
#include "errors/MEANINGS.h"
#include "objfile/OBJFILE.h"
#include "run/MACHINE.h"

namespace KESTRIN::WEB {

using JSON = nlohmann::json;

// What KWTEXT hands out, by number.
enum TEXTNUMBER {
  CONSOLETEXT, LISTINGTEXT, OBJECTTEXT, COMPILEJSON, RUNJSON, DUMPTEXT, DUMPJSON, TEXTCOUNT
};
std::string TEXTS[TEXTCOUNT];

struct COMPILED {
  std::string CONSOLE, LISTING, OBJECT;
  int STATUS = EXITOK;
};

std::string READFILE(const std::string& NAME) {
  std::string TEXT;
  if (FILE* F = std::fopen(NAME.c_str(), "rb")) {
    char BUF[65536];
    size_t N;
    while ((N = std::fread(BUF, 1, sizeof BUF, F)) > 0) TEXT.append(BUF, N);
    std::fclose(F);
  }
  return TEXT;
}

// One compilation of TEXT as the file NAME, through the in-memory file
// system; the console's two streams are collected in that order.
COMPILED COMPILESOURCE(const std::string& NAME, const std::string& TEXT) {
  COMPILED C;
  if (FILE* F = std::fopen(NAME.c_str(), "wb")) {
    std::fwrite(TEXT.data(), 1, TEXT.size(), F);
    std::fclose(F);
  }
  char *OUTBUF = nullptr, *ERRBUF = nullptr;
  size_t OUTLEN = 0, ERRLEN = 0;
  FILE* OUT = open_memstream(&OUTBUF, &OUTLEN);
  FILE* ERR = open_memstream(&ERRBUF, &ERRLEN);
  const char* ARGV[] = {"kestrin", NAME.c_str(), nullptr};
  C.STATUS = COMPILE(2, ARGV, CONSOLE{stdin, OUT, ERR});
  std::fclose(OUT);
  std::fclose(ERR);
  C.CONSOLE.assign(OUTBUF, OUTLEN);
  C.CONSOLE.append(ERRBUF, ERRLEN);
  std::free(OUTBUF);
  std::free(ERRBUF);
  std::string BASE = ERRORS::BASENAME(NAME);
  C.LISTING = READFILE(BASE + ".err");
  C.OBJECT = READFILE(BASE + ".obp");
  std::remove(NAME.c_str());
  std::remove((BASE + ".err").c_str());
  std::remove((BASE + ".obp").c_str());
  return C;
}

// The listing's errors placed in the source, with their meanings.
JSON DIAGNOSTICS(const std::string& LISTINGTEXT, const std::string& SOURCE) {
  JSON LIST = JSON::array();
  ERRORS::LISTING L = ERRORS::READLISTING(LISTINGTEXT);
  bool STALE = false;
  for (const ERRORS::PLACE& P : ERRORS::LOCATE(L, ERRORS::PIECES(SOURCE), STALE)) {
    const char* MEANING = ERRORS::MEANING(P.NMR);
    LIST.push_back({{"line", P.LINE}, {"col", P.COLUMN}, {"number", P.NMR},
                    {"exact", P.EXACT}, {"text", MEANING ? MEANING : ""}});
  }
  return LIST;
}

// kestrin-dump's text of the object in DUMPTEXT, and per line of it the
// code address of the instruction the line shows (-1 for headings and
// blank lines): an instruction's line starts with its address.
JSON DUMP(const std::string& OBJECTTEXT, const std::string& NAME, std::string& DUMPTEXT) {
  OBJFILE::OBJECT OBJ = OBJFILE::READOBJECT(OBJECTTEXT);
  DUMPTEXT = OBJ.OK() ? OBJFILE::DUMPPROGRAM(OBJ, NAME) : OBJFILE::DUMPPROBLEMS(OBJ, NAME);
  std::vector<int> ADDRESSES;
  for (size_t I = 0; I < DUMPTEXT.size(); I++) {
    size_t START = I;
    while (I < DUMPTEXT.size() && DUMPTEXT[I] == ' ') I++;
    int ADDRESS = -1;
    if (I > START && I < DUMPTEXT.size() && std::isdigit((unsigned char)DUMPTEXT[I]))
      for (ADDRESS = 0; std::isdigit((unsigned char)DUMPTEXT[I]); I++)
        ADDRESS = ADDRESS * 10 + (DUMPTEXT[I] - '0');
    ADDRESSES.push_back(ADDRESS);
    I = DUMPTEXT.find('\n', I);
    if (I == std::string::npos) break;
  }
  return ADDRESSES;
}

std::string TOJSON(const JSON& J) {
  return J.dump(-1, ' ', false, JSON::error_handler_t::replace);
}

// An output stream that hands what the program writes to the page as it
// comes: at a line end at most every 50 ms, and whenever 64 KiB are
// waiting, so that a long run shows its output while it goes on.
struct LIVEOUTPUT : std::streambuf {
  std::string PENDING;
  double LAST = 0;
  void HANDOVER() {
    if (!PENDING.empty())
      EM_ASM({ if (Module.onOutput) Module.onOutput(UTF8ToString($0, $1)); }, PENDING.data(),
             PENDING.size());
    PENDING.clear();
    LAST = emscripten_get_now();
  }
  void WRITTEN(bool LINEEND) {
    if (PENDING.size() >= 65536 || (LINEEND && emscripten_get_now() - LAST > 50)) HANDOVER();
  }
  int_type overflow(int_type C) override {
    if (C == traits_type::eof()) return traits_type::not_eof(C);
    PENDING += char(C);
    WRITTEN(C == '\n');
    return C;
  }
  std::streamsize xsputn(const char* S, std::streamsize N) override {
    PENDING.append(S, size_t(N));
    WRITTEN(std::memchr(S, '\n', size_t(N)) != nullptr);
    return N;
  }
  int sync() override {
    HANDOVER();
    return 0;
  }
};

const char* OUTCOMENAME(RUN::OUTCOME E) {
  switch (E) {
    case RUN::OUTCOME::FINISHED: return "finished";
    case RUN::OUTCOME::RUNTIMEERROR: return "runtime error";
    case RUN::OUTCOME::STEPLIMIT: return "step limit";
  }
  return "";
}

}  // namespace KESTRIN::WEB

using namespace KESTRIN::WEB;

extern "C" {

// Compiles LENGTH bytes of TEXT as the source file NAME. Leaves the
// console, listing and object texts, and a JSON text with the exit status
// and the diagnostics.
EMSCRIPTEN_KEEPALIVE int KWCOMPILE(const char* NAME, const char* TEXT, int LENGTH) {
  std::string SOURCE(TEXT, size_t(LENGTH));
  COMPILED C = COMPILESOURCE(NAME, SOURCE);
  JSON J = {{"status", C.STATUS},
            {"errors", C.LISTING.find("\nCompiler errors in ") != std::string::npos ||
                           C.LISTING.starts_with("Compiler errors in ")},
            {"diagnostics", DIAGNOSTICS(C.LISTING, SOURCE)}};
  TEXTS[CONSOLETEXT] = std::move(C.CONSOLE);
  TEXTS[LISTINGTEXT] = std::move(C.LISTING);
  TEXTS[OBJECTTEXT] = std::move(C.OBJECT);
  TEXTS[COMPILEJSON] = TOJSON(J);
  return C.STATUS;
}

// kestrin-dump's text of the object of the last compile, of the source
// NAME, and a JSON array of its lines' code addresses. Apart from the
// compile, since the dump of a large program takes longer than its compile
// and the page needs it only when the code has changed.
EMSCRIPTEN_KEEPALIVE void KWDUMP(const char* NAME) {
  std::string OBJECTNAME = KESTRIN::ERRORS::BASENAME(NAME) + ".obp";
  TEXTS[DUMPJSON] = TOJSON(DUMP(TEXTS[OBJECTTEXT], OBJECTNAME, TEXTS[DUMPTEXT]));
}

// Loads the object text OBJECT and runs it with INPUT as standard input,
// for at most MAXSTEPS instructions (none: < 0). The output goes to
// Module.onOutput as it comes; the JSON text tells how the run ended.
EMSCRIPTEN_KEEPALIVE int KWRUN(const char* OBJECT, int OBJLEN, const char* INPUT, int INLEN,
                               double MAXSTEPS) {
  namespace R = KESTRIN::RUN;
  R::PROGRAM PROG;
  std::vector<std::string> PROBLEMS;
  JSON J;
  if (!R::LOAD(std::string(OBJECT, size_t(OBJLEN)), PROG, PROBLEMS)) {
    J = {{"end", "not loaded"}, {"problems", PROBLEMS}};
    TEXTS[RUNJSON] = TOJSON(J);
    return 1;
  }
  std::istringstream IN(std::string(INPUT, size_t(INLEN)));
  LIVEOUTPUT BUF;
  std::ostream OUT(&BUF);
  R::OPTIONS OPT;
  OPT.MAXSTEPS = (long long)MAXSTEPS;
  R::RESULT RES = R::EXECUTE(PROG, IN, OUT, OPT);
  OUT.flush();
  J = {{"end", OUTCOMENAME(RES.END)}, {"message", RES.MESSAGE}, {"address", RES.ADDRESS},
       {"routine", RES.ROUTINE}, {"steps", RES.STEPS}};
  TEXTS[RUNJSON] = TOJSON(J);
  return int(RES.END);
}

EMSCRIPTEN_KEEPALIVE const char* KWTEXT(int WHICH) {
  return WHICH >= 0 && WHICH < TEXTCOUNT ? TEXTS[WHICH].data() : "";
}

EMSCRIPTEN_KEEPALIVE int KWLENGTH(int WHICH) {
  return WHICH >= 0 && WHICH < TEXTCOUNT ? int(TEXTS[WHICH].size()) : 0;
}

}  // extern "C"
