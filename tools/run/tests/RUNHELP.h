// Helpers of the kestrin-run tests: temporary folders, running the two
// executables, and object files put together by hand.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace KESTRIN::RUN {
struct PROGRAM;
}

namespace RUNTEST {

struct RUN {
  int STATUS = -1;  // exit status; 128 + signal when killed by one
  std::string OUT, ERR;
};

// A fresh empty folder under the system's temporary folder.
std::string TEMPFOLDER();

std::string READFILE(const std::string& PATH);
void WRITEFILE(const std::string& PATH, const std::string& TEXT);

// Runs EXE with ARGS in FOLDER, INPUT as its standard input.
RUN EXECUTE(const std::string& FOLDER, const std::string& EXE, const std::string& ARGS,
            const std::string& INPUT = "");

// Compiles SOURCE as FOLDER/NAME.PAS; the object file's text, or "" with
// COMPILERTEXT telling why when the compiler reported errors.
std::string COMPILE(const std::string& FOLDER, const std::string& NAME,
                    const std::string& SOURCE, std::string* COMPILERTEXT = nullptr);

// Compiles SOURCE and runs it with kestrin-run and ARGS.
RUN COMPILEANDRUN(const std::string& SOURCE, const std::string& INPUT = "",
                  const std::string& ARGS = "");

// An object file of the given routines (number, name, code bytes), each
// with its header, the code in records of up to 30 bytes, and the end.
using ROUTINEBYTES = std::pair<int, std::vector<int>>;
std::string OBJECTTEXT(const std::vector<ROUTINEBYTES>& ROUTINES);

// Runs PROG with each of the interpreter's loops (fast, portable,
// reference), IN as input and at most MAXSTEPS steps (< 0: no limit), and
// expects them to agree in everything; WHAT names the case in failures.
// Returns the reference loop's step count.
long long LOOPSAGREE(const KESTRIN::RUN::PROGRAM& PROG, const std::string& INPUT,
                     long long MAXSTEPS, const std::string& WHAT);

}  // namespace RUNTEST
