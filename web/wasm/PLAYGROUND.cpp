// The playground's entry points, called from JavaScript: compile a source
// text, and run an object text on the interpreter. Each call leaves its
// texts in TEXTS, read back with KWTEXT and KWLENGTH (bytes, not strings,
// so that the object and the listing reach the page exactly as written).
#include <emscripten.h>

#include <cctype>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "driver/DRIVER.h"
#include "errors/DIAGNOSTICS.h"
#include "errors/LISTING.h"
#include "objfile/OBJFILE.h"
#include "run/MACHINE.h"
#include "sourcemap/MAPJSON.h"

namespace KESTRIN::WEB {

using JSON = nlohmann::json;

// What KWTEXT hands out, by number.
enum TEXTNUMBER {
  CONSOLETEXT, LISTINGTEXT, OBJECTTEXT, COMPILEJSON, RUNJSON, DUMPTEXT, DUMPJSON, MAPJSON,
  TEXTCOUNT
};
std::string TEXTS[TEXTCOUNT];
KESTRIN::SOURCEMAP LASTMAP;  // of the last compile

// The listing's errors placed in the source and worded for it; the first
// error at a lower-case letter carries the note that sources are upper case.
JSON DIAGNOSTICS(const std::string& LISTINGTEXT, const std::string& SOURCE) {
  JSON LIST = JSON::array();
  ERRORS::DIAGNOSTICS DS = ERRORS::DIAGNOSE(LISTINGTEXT, SOURCE);
  for (const ERRORS::DIAGNOSTIC& D : DS.LIST)
    LIST.push_back({{"line", D.LINE}, {"col", D.COL}, {"endcol", D.ENDCOL}, {"number", D.NUMBER},
                    {"text", D.TEXT}, {"exact", D.EXACT}});
  if (DS.LOWERCASE >= 0 && DS.LOWERCASE < long(LIST.size()))
    LIST[DS.LOWERCASE]["note"] = ERRORS::LOWERCASENOTE;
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
// waiting, so that a long run shows its output while it goes on. The
// pieces are bytes; a character's bytes may fall into two of them.
struct LIVEOUTPUT : std::streambuf {
  std::string PENDING;
  double LAST = 0;
  void HANDOVER() {
    if (!PENDING.empty())
      EM_ASM({ if (Module.onOutput) Module.onOutput(HEAPU8.slice($0, $0 + $1)); }, PENDING.data(),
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

// The chain of frames where a run ended, the running routine's first:
// each with its routine's number and name and the address of its current
// instruction (for a caller, its call).
JSON FRAMES(const RUN::PROGRAM& PROG, const RUN::MACHINE& M) {
  JSON LIST = JSON::array();
  for (const RUN::FRAMEINFO& F : RUN::FRAMESOF(M)) {
    bool KNOWN = F.ROUTINE >= 0 && F.ROUTINE < int(PROG.ROUTINES.size());
    LIST.push_back({{"number", F.NUMBER},
                    {"name", KNOWN ? PROG.ROUTINES[F.ROUTINE].NAME : std::string()},
                    {"address", F.ADDRESS}});
  }
  return LIST;
}

const char* OUTCOMENAME(RUN::OUTCOME E) {
  switch (E) {
    case RUN::OUTCOME::FINISHED: return "finished";
    case RUN::OUTCOME::RUNTIMEERROR: return "runtime error";
    case RUN::OUTCOME::STEPLIMIT: return "step limit";
    case RUN::OUTCOME::STOPPED: return "stopped";
    // The page takes the output through a callback that cannot fail, but
    // the machine's every outcome is named.
    case RUN::OUTCOME::OUTPUTFAILED: return "output failed";
  }
  return "";
}

}  // namespace KESTRIN::WEB

using namespace KESTRIN::WEB;

extern "C" {

// Compiles LENGTH bytes of TEXT as the source file NAME. Leaves the
// console, listing and object texts, and a JSON text with the exit status,
// the names of the two files kestrin would write, the diagnostics and the
// routines and statements of the source map (what
// the page needs after every change; KWMAP gives the whole map).
EMSCRIPTEN_KEEPALIVE int KWCOMPILE(const char* NAME, const char* TEXT, int LENGTH) {
  std::string SOURCE(TEXT, size_t(LENGTH));
  KESTRIN::COMPILEOUTPUT C = KESTRIN::COMPILETEXT(NAME, SOURCE, &LASTMAP);
  KESTRIN::SOURCEMAP PLACES;
  PLACES.ROUTINES = LASTMAP.ROUTINES;
  PLACES.STATEMENTS = LASTMAP.STATEMENTS;
  std::string BASE = KESTRIN::ERRORS::BASENAME(NAME);
  JSON J = {{"status", C.STATUS},
            {"errors", C.ERRORS},
            {"listingName", BASE + ".err"},
            {"objectName", BASE + ".obp"},
            {"diagnostics", DIAGNOSTICS(C.LISTING, SOURCE)},
            {"map", KESTRIN::SOURCEMAPTOJSON(PLACES)}};
  TEXTS[CONSOLETEXT] = std::move(C.CONSOLE) + C.ERRTEXT;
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

// The whole source map of the last compile as JSON.
EMSCRIPTEN_KEEPALIVE void KWMAP() { TEXTS[MAPJSON] = KESTRIN::SOURCEMAPJSON(LASTMAP); }

// Loads the object text OBJECT and runs it with INPUT as standard input,
// for at most MAXSTEPS instructions (none: < 0, or too many to count).
// The output goes to Module.onOutput as it comes; the JSON text tells how
// the run ended and the chain of frames there.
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
  R::MACHINEHANDLE M = R::START(PROG, IN, OUT);
  R::STOPWHEN WHEN;
  // A limit beyond what the count holds would not convert: it is none,
  // and so is NaN.
  WHEN.MAXSTEPS = MAXSTEPS >= 0 && MAXSTEPS < 9e18 ? (long long)MAXSTEPS : -1;
  R::RESULT RES = R::RUN(*M, WHEN);
  OUT.flush();
  J = {{"end", OUTCOMENAME(RES.END)}, {"message", RES.MESSAGE}, {"address", RES.ADDRESS},
       {"routine", RES.ROUTINE}, {"steps", RES.STEPS}, {"frames", FRAMES(PROG, *M)}};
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
