// kestrin-run on a source: compile in memory, show the errors or run the
// program with its runtime errors placed in the source; the line trace and
// the line counts.
#pragma once

#include <string>

#include "run/MACHINE.h"

namespace KESTRIN::RUN {

struct SOURCEOPTIONS {
  long long MAXSTEPS = -1;
  bool TRACE = false;       // every instruction, on standard error
  bool TRACELINES = false;  // every source line reached, on standard error
  bool COUNTLINES = false;  // the annotated source written to NAME.gcov
};

// Compiles and runs the source NAME whose text is TEXT; returns the exit
// status of kestrin-run.
int RUNSOURCE(const std::string& NAME, const std::string& TEXT, const SOURCEOPTIONS& OPT);

}  // namespace KESTRIN::RUN
