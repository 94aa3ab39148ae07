/*
 * Compiles one source in memory and tests the texts that come back, in a fixed order: banner,
 * status, object file, then the two summaries. The first test that fails ends the process through
 * FAIL, so each later test can rely on the ones before it. A source nested too deeply returns
 * early, before its object file or listing is looked at.
 */
#include "COMPILERUN.h"

#include <cstdio>
#include <cstdlib>

#include "driver/DRIVER.h"
#include "objfile/OBJFILE.h"

namespace KFUZZ {
namespace {

// The size test must come first: for a TAIL longer than S the unsigned subtraction would wrap
// around.
bool ENDSWITH(const std::string& S, const std::string& TAIL) {
  return S.size() >= TAIL.size() && S.compare(S.size() - TAIL.size(), TAIL.size(), TAIL) == 0;
}

}  // namespace

void FAIL(const std::string& MESSAGE, const std::string& SOURCE) {
  // The text stops at 400 bytes or at the first NUL, while the size counts the whole source.
  std::fprintf(stderr, "kestrin fuzz: %s\nsource (%zu bytes) starts: %.400s\n", MESSAGE.c_str(),
               SOURCE.size(), SOURCE.c_str());
  std::abort();
}

OUTCOME COMPILEANDCHECK(const std::string& SOURCE) {
  const std::string NAME = "T.PAS", BASE = "T";
  KESTRIN::COMPILEOUTPUT C = KESTRIN::COMPILETEXT(NAME, SOURCE);
  OUTCOME R{C.STATUS, C.CONSOLE, C.ERRTEXT, C.OBJECT, C.LISTING};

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

  KESTRIN::OBJFILE::OBJECT OBJ = KESTRIN::OBJFILE::READOBJECT(R.OBJECT);
  if (!OBJ.OK())
    FAIL("malformed object file: line " + std::to_string(OBJ.PROBLEMS[0].LINE) + ": " +
             OBJ.PROBLEMS[0].TEXT,
         SOURCE);
  if (!ENDSWITH(R.OBJECT, "P9\n")) FAIL("object file without its end record", SOURCE);

  const bool CLEAN = ENDSWITH(R.LISTING, "No errors in " + NAME + "\n");
  const bool ERRONEOUS = ENDSWITH(R.LISTING, "Compiler errors in " + NAME + "\n");
  if (!CLEAN && !ERRONEOUS) FAIL("listing without its summary", SOURCE);
  // The two texts differ after errors: the listing ends "Compiler errors in T.PAS", the console
  // "Compiler errors in T.PAS see T.err".
  const std::string SUMMARY = CLEAN ? "No errors in " + NAME + "\n"
                                    : "Compiler errors in " + NAME + " see " + BASE + ".err\n";
  if (!ENDSWITH(R.CONSOLE, SUMMARY)) FAIL("console summary differs from the listing's", SOURCE);
  // Equality, not just the ending: a listing without errors holds the summary line alone.
  if (CLEAN && R.LISTING != SUMMARY) FAIL("error reports in a listing without errors", SOURCE);
  if (CLEAN && R.CONSOLE.find("PREMATURE END OF SOURCE FILE") != std::string::npos)
    FAIL("premature end of source with a summary of success", SOURCE);
  return R;
}

}  // namespace KFUZZ
