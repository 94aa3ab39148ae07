#include <malloc.h>

#include "driver/DRIVER.h"

int main(int argc, char** argv) {
  // The compilation runs on a thread of its own; sharing the main heap
  // spares it the many small extensions of a heap of its own.
  mallopt(M_ARENA_MAX, 1);
  KESTRIN::DISCARDOUTPUTSONSIGNALS();
  return KESTRIN::COMPILE(argc, argv, KESTRIN::CONSOLE{stdin, stdout, stderr});
}
