#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/screen.h"
#include "platform/text_console.h"

/// For death tests: the child ends inside the program's own exit, so what it left on the screen
/// model is written to standard error as it exits, one "row N: [text]" line per row that holds
/// something and a "cursor C,R" line, where the parent can match it.
inline void ShowScreenOnExit() {
  std::atexit([] {
    for (int row = 1; row <= kScreenRows; ++row) {
      std::string text;
      for (int column = 1; column <= kScreenColumns; ++column) {
        text += static_cast<char>(ScreenCellAt(ConsoleScreen, column, row).character);
      }
      text.erase(text.find_last_not_of(' ') + 1);
      if (!text.empty()) std::fprintf(stderr, "row %d: [%s]\n", row, text.c_str());
    }
    std::fprintf(stderr, "cursor %d,%d\n", ConsoleScreen.cursorColumn, ConsoleScreen.cursorRow);
  });
}
