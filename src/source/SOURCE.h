// Source input, listing and diagnostics: the text files of a run, the line
// reader that feeds the lexer, the error report of every line, and ERROR.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "core/CORE.h"

namespace KESTRIN {

// ------------------------------------------------------------ text files
// Buffered text output, into a file or, for a compilation held in memory,
// into a string. A failed write ends the run through IOFAILURE.
struct TEXTOUT {
  FILE* F = nullptr;              // the file written, or null
  std::string* MEMORY = nullptr;  // the string written instead of a file
  bool BORROWED = false;          // F is the caller's (the console): never closed
  std::string NAME;               // the name the run was given
  std::string FINAL;              // the file replaced at the end (a link's target)
  int SLOT = -1;                  // which new file F is, or -1 when F is written directly
  char BUF[1 << 16];
  size_t N = 0;
};

extern TEXTOUT OUTPUTFILE;  // the object file
extern TEXTOUT ERRORFILE;   // the listing file
extern TEXTOUT CONSOLEFILE; // the console (standard output of the run)
extern std::string IOMESSAGE; // what failed, for the driver to report

// Where the texts of the next run come from and go to. A run whose texts
// are in memory reads its source from SOURCE, whatever name it is opened
// under, and creates no file: what the console, the object file and the
// listing receive is appended to the strings. The console of a run on files
// is the caller's stream OUT.
struct INMEMORY {
  std::string_view SOURCE;
  std::string* CONSOLE;
  std::string* OBJECT;
  std::string* LISTING;
};
void USEFILES(FILE* OUT);
void USEMEMORY(const INMEMORY& M);

// Whether the source NAME exists; false only when there is no such file,
// a failure when it cannot be looked at for another reason.
bool SOURCEEXISTS(const std::string& NAME);
// Creates the object file and the listing file, or keeps their texts in
// memory. Neither is created when one of the names is the source file
// itself (under its own name, or through a link). Files of those names are
// replaced only by CLOSEOUTPUTS, once both new files are written and closed;
// until then the new texts go to new files beside them.
void CREATEOUTPUTS(const std::string& OBJECTNAME, const std::string& LISTINGNAME);
// Closes both outputs and puts them in place of the old files.
void CLOSEOUTPUTS();
// Closes both outputs without reporting anything and removes the new
// files: used when a run is abandoned. The old files stay as they were.
void DISCARDOUTPUTS();
// Removes the new files of the run; safe to call from a signal handler.
void REMOVETEMPORARIES();
void FLUSHFILE(TEXTOUT& T);
// Writes S on the console at once.
void PUTCONSOLE(const std::string& S);
inline void PUTCH(TEXTOUT& T, char C) {
  if (T.N == sizeof T.BUF) FLUSHFILE(T);
  T.BUF[T.N++] = C;
}
void PUTSTR(TEXTOUT& T, const char* S);
void PUTBYTES(TEXTOUT& T, const char* P, size_t N);
void PUTSTR(TEXTOUT& T, const std::string& S);
inline void PUTLN(TEXTOUT& T) { PUTCH(T, '\n'); }

// Records the failed operation on FILENAME with the system's reason ERRNUM
// and leaves the compilation.
[[noreturn]] void IOFAIL(const std::string& FILENAME, int ERRNUM);

// The source file, read through a buffer of its own.
void OPENSOURCE(const std::string& NAME);
void CLOSESOURCE();

// ----------------------------------------------------------- line reader
// LINECOUNT counts the lines as read, and a line longer than MAXCHCNT is
// read as several; FILELINE is the current line's number in the file and
// LINEOFFSET the number of that file line's characters read before it.
extern int32_t FILELINE;
extern int LINEOFFSET;
void BEGINLINE();  // reads the next non-empty line into LINE
void ENDLINE();    // writes the current line's error report, if any
void NEXTLINECH(); // NEXTCH past the blank that ends a line
// Advances CH to the next character of the source; past the end of a line
// it delivers one blank, then the first character of the next line. The
// blank is stored in LINE behind the line, so only the step past it calls
// out.
inline void NEXTCH() {
  if (CHCNT <= LINELENGTH) {
    SETCH(CHCNT + 1);
  } else {
    NEXTLINECH();
  }
}
void ERROR(int FERRNR);

// Hooks of the host system: they have no effect here.
inline void SETHSP() {}
inline void SETHSR() {}
inline void TTYOUT() {}
inline void RELEASE(void* /*MARKP*/) {}

void INITSOURCESTATE();

// Copies the line at P to TO and returns its length: the place of its
// first line end ("\n" or "\r"), at most N. TAKELINE16 copies and tests
// sixteen bytes at a time, so it may read and write up to fifteen bytes
// past the N bytes; it exists with SSE2. TAKELINEBYTES, the path
// elsewhere, goes one by one. The tests hold the two together.
size_t TAKELINE16(const unsigned char* P, size_t N, char* TO);
size_t TAKELINEBYTES(const unsigned char* P, size_t N, char* TO);

}  // namespace KESTRIN
