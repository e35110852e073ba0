#include "driver/driver.h"
#include "platform/text_console.h"

// Arguments are ignored: the program takes none.
int main() {
  StartUp();
  do {
    RunPass();
  } while (!QuitRequested);
  ProgramExit(0);
}
