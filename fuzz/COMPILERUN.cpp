#include "COMPILERUN.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "driver/DRIVER.h"
#include "objfile/OBJFILE.h"

namespace KFUZZ {
namespace {

// A folder of this process's own, so that parallel fuzzing jobs never
// share files; removed when the process ends normally.
struct WORKDIR {
  std::string PATH;
  WORKDIR() {
    const char* TMP = std::getenv("TMPDIR");
    std::string TEMPLATE = std::string(TMP && *TMP ? TMP : "/tmp") + "/kestrin-fuzz-XXXXXX";
    if (!mkdtemp(TEMPLATE.data())) {
      std::perror("kestrin fuzz: mkdtemp");
      std::abort();
    }
    PATH = TEMPLATE;
  }
  ~WORKDIR() {
    for (const char* NAME : {"/T.PAS", "/T.obp", "/T.err"}) unlink((PATH + NAME).c_str());
    rmdir(PATH.c_str());
  }
};

WORKDIR& DIR() {
  static WORKDIR W;
  return W;
}

std::string READALL(const std::string& NAME, bool& FOUND) {
  std::ifstream IN(NAME, std::ios::binary);
  FOUND = bool(IN);
  std::ostringstream S;
  S << IN.rdbuf();
  return S.str();
}

bool ENDSWITH(const std::string& S, const std::string& TAIL) {
  return S.size() >= TAIL.size() && S.compare(S.size() - TAIL.size(), TAIL.size(), TAIL) == 0;
}

// The text of a memory stream, which is then closed.
std::string TAKE(FILE* F, char*& BUF, size_t& LEN) {
  std::fclose(F);
  std::string S(BUF ? BUF : "", LEN);
  std::free(BUF);
  return S;
}

}  // namespace

void FAIL(const std::string& MESSAGE, const std::string& SOURCE) {
  std::fprintf(stderr, "kestrin fuzz: %s\nsource (%zu bytes) starts: %.400s\n", MESSAGE.c_str(),
               SOURCE.size(), SOURCE.c_str());
  std::abort();
}

OUTCOME COMPILEANDCHECK(const std::string& SOURCE) {
  const std::string BASE = DIR().PATH + "/T";
  const std::string SRC = BASE + ".PAS";
  {
    std::ofstream OUT(SRC, std::ios::binary | std::ios::trunc);
    OUT.write(SOURCE.data(), std::streamsize(SOURCE.size()));
    if (!OUT) FAIL("cannot write " + SRC, SOURCE);
  }
  unlink((BASE + ".obp").c_str());
  unlink((BASE + ".err").c_str());

  static FILE* NOINPUT = std::fopen("/dev/null", "r");
  char *OUTBUF = nullptr, *ERRBUF = nullptr;
  size_t OUTLEN = 0, ERRLEN = 0;
  FILE* OUT = open_memstream(&OUTBUF, &OUTLEN);
  FILE* ERR = open_memstream(&ERRBUF, &ERRLEN);
  const char* ARGV[] = {"kestrin", SRC.c_str(), nullptr};
  OUTCOME R;
  R.STATUS = KESTRIN::COMPILE(2, ARGV, {NOINPUT, OUT, ERR});
  R.CONSOLE = TAKE(OUT, OUTBUF, OUTLEN);
  R.ERRTEXT = TAKE(ERR, ERRBUF, ERRLEN);

  const std::string NAME = SRC;
  if (R.CONSOLE.find("Kestrin cross compiler V1.0\n") != 0) FAIL("no banner", SOURCE);
  if (R.STATUS == KESTRIN::EXITTOODEEP) {
    if (R.ERRTEXT.find("nested more than") == std::string::npos)
      FAIL("status 2 without the nesting message: " + R.ERRTEXT, SOURCE);
    if (R.CONSOLE.find("No errors in") != std::string::npos)
      FAIL("status 2 after a summary of success", SOURCE);
    return R;
  }
  if (R.STATUS != KESTRIN::EXITOK)
    FAIL("status " + std::to_string(R.STATUS) + ", standard error: " + R.ERRTEXT, SOURCE);
  if (!R.ERRTEXT.empty()) FAIL("standard error after status 0: " + R.ERRTEXT, SOURCE);

  bool HASOBJ = false, HASLST = false;
  R.OBJECT = READALL(BASE + ".obp", HASOBJ);
  R.LISTING = READALL(BASE + ".err", HASLST);
  if (!HASOBJ || !HASLST) FAIL("an output file is missing", SOURCE);

  KESTRIN::OBJFILE::OBJECT OBJ = KESTRIN::OBJFILE::READOBJECT(R.OBJECT);
  if (!OBJ.OK())
    FAIL("malformed object file: line " + std::to_string(OBJ.PROBLEMS[0].LINE) + ": " +
             OBJ.PROBLEMS[0].TEXT,
         SOURCE);
  if (!ENDSWITH(R.OBJECT, "P9\n")) FAIL("object file without its end record", SOURCE);

  const bool CLEAN = ENDSWITH(R.LISTING, "No errors in " + NAME + "\n");
  const bool ERRONEOUS = ENDSWITH(R.LISTING, "Compiler errors in " + NAME + "\n");
  if (!CLEAN && !ERRONEOUS) FAIL("listing without its summary", SOURCE);
  const std::string SUMMARY = CLEAN ? "No errors in " + NAME + "\n"
                                    : "Compiler errors in " + NAME + " see " + BASE + ".err\n";
  if (!ENDSWITH(R.CONSOLE, SUMMARY)) FAIL("console summary differs from the listing's", SOURCE);
  if (CLEAN && R.LISTING != SUMMARY) FAIL("error reports in a listing without errors", SOURCE);
  if (CLEAN && R.CONSOLE.find("PREMATURE END OF SOURCE FILE") != std::string::npos)
    FAIL("premature end of source with a summary of success", SOURCE);
  return R;
}

}  // namespace KFUZZ
