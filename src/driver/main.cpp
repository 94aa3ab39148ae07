#include "driver/DRIVER.h"

int main(int argc, char** argv) {
  return KESTRIN::COMPILE(argc, argv, KESTRIN::CONSOLE{stdin, stdout, stderr});
}
