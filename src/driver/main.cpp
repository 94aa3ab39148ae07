#include <malloc.h>

#include "driver/DRIVER.h"

int main(int argc, char** argv) {
  // The compilation runs on a thread of its own; sharing the main heap
  // spares it the many small extensions of a heap of its own.
  mallopt(M_ARENA_MAX, 1);
  // The heap grows in large steps, keeps what it was given, and takes
  // large blocks from itself rather than mapping each one.
  mallopt(M_TOP_PAD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, -1);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  KESTRIN::DISCARDOUTPUTSONSIGNALS();
  KESTRIN::COMPILEANDEXIT(argc, argv, KESTRIN::CONSOLE{stdin, stdout, stderr});
}
