#include "platform/screen.h"

namespace {

// A blank in the colours of later output, as DOS cleared and scrolled with the current
// attribute.
ScreenCell Blank(const Screen& screen) {
  return ScreenCell{' ', screen.foreground, screen.background};
}

void LineFeed(Screen& screen) {
  if (screen.cursorRow < kScreenRows) {
    ++screen.cursorRow;
  } else {
    ScreenScrollUp(screen);
  }
}

}  // namespace

void ScreenReset(Screen& screen) { screen = Screen{}; }

ScreenCell& ScreenCellAt(Screen& screen, int column, int row) {
  return screen.cells[row - 1][column - 1];
}

const ScreenCell& ScreenCellAt(const Screen& screen, int column, int row) {
  return screen.cells[row - 1][column - 1];
}

void ScreenClear(Screen& screen) {
  for (auto& row : screen.cells) {
    for (ScreenCell& cell : row) cell = Blank(screen);
  }
  screen.cursorColumn = 1;
  screen.cursorRow = 1;
}

void ScreenClearToEndOfLine(Screen& screen) {
  for (int column = screen.cursorColumn; column <= kScreenColumns; ++column) {
    ScreenCellAt(screen, column, screen.cursorRow) = Blank(screen);
  }
}

void ScreenMoveCursor(Screen& screen, int column, int row) {
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return;
  screen.cursorColumn = column;
  screen.cursorRow = row;
}

void ScreenSetForeground(Screen& screen, int colour) {
  screen.foreground = static_cast<std::int8_t>(colour & 0x0F);
}

void ScreenSetBackground(Screen& screen, int colour) {
  screen.background = static_cast<std::int8_t>(colour & 0x07);
}

void ScreenWriteChar(Screen& screen, std::uint8_t c) {
  switch (c) {
    case '\a': ++screen.bellCount; return;
    case '\b':
      if (screen.cursorColumn > 1) --screen.cursorColumn;
      return;
    case '\n': LineFeed(screen); return;
    case '\r': screen.cursorColumn = 1; return;
    default: break;
  }
  ScreenCellAt(screen, screen.cursorColumn, screen.cursorRow) =
      ScreenCell{c, screen.foreground, screen.background};
  // The wrap, and the scroll it may cause, happen at once: DOS had no pending-wrap state, so the
  // cursor of a full bottom row is already at column 1 of a fresh bottom row.
  if (screen.cursorColumn < kScreenColumns) {
    ++screen.cursorColumn;
  } else {
    screen.cursorColumn = 1;
    LineFeed(screen);
  }
}

void ScreenWriteText(Screen& screen, std::string_view text) {
  for (const char c : text) ScreenWriteChar(screen, static_cast<std::uint8_t>(c));
}

void ScreenScrollUp(Screen& screen) {
  for (int row = 0; row + 1 < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      screen.cells[row][column] = screen.cells[row + 1][column];
    }
  }
  for (ScreenCell& cell : screen.cells[kScreenRows - 1]) cell = Blank(screen);
}
