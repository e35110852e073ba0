// The floor for key-to-screen: a raw-mode terminal program that does nothing but answer each
// byte typed with one byte. Nothing that reads a key and shows something can be faster.
#include <fcntl.h>
#include <unistd.h>

#include "floor_raw_mode.h"

int main() {
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return 1;
  FloorEnterRawMode(tty);
  char byte;
  while (read(tty, &byte, 1) == 1) {
    if (write(tty, &byte, 1) != 1) return 1;
  }
  return 0;
}
