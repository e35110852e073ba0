// The floor for start-up: a raw-mode terminal program that writes the bytes the program writes
// before its first key read (taken from the file named by its argument) in one write and then
// blocks reading a key. It is what a start-up costs with no work at all between exec and read.
#include <fcntl.h>
#include <unistd.h>

#include "floor_raw_mode.h"

namespace {
// Larger than the first screen of any program here; a fixed buffer keeps the floor free of
// the heap.
char Bytes[1 << 20];
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int file = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (file < 0) return 1;
  ssize_t length = 0;
  for (;;) {
    const ssize_t got = read(file, Bytes + length, sizeof Bytes - static_cast<size_t>(length));
    if (got < 0) return 1;
    if (got == 0) break;
    length += got;
  }
  close(file);
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return 1;
  FloorEnterRawMode(tty);
  if (write(tty, Bytes, static_cast<size_t>(length)) != length) return 1;
  char key;
  return read(tty, &key, 1) == 1 ? 0 : 1;
}
