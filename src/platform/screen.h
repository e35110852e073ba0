#pragma once

#include <cstdint>
#include <string_view>

/// The 80x25 text screen as video memory held it: the model the terminal is painted from.
/// Every DOS write rule lives here, as plain code: wrap after column 80, scroll at row 25 at once,
/// backspace moving left without erasing, CR, LF and BEL acting, other control bytes stored as
/// their glyphs.

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

/// A colour of the 16-colour text palette, or kStartupColour for the terminal's own default.
constexpr int kStartupColour = -1;
constexpr int kBlack = 0;
constexpr int kLightGrey = 7;

/// One character cell: a CP437 byte and its colours.
struct ScreenCell {
  std::uint8_t character = ' ';
  std::int8_t foreground = kStartupColour;
  std::int8_t background = kStartupColour;

  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

/// The screen: cells, the cursor (1-based column and row) and the colours of later output.
struct Screen {
  ScreenCell cells[kScreenRows][kScreenColumns];
  int cursorColumn = 1;
  int cursorRow = 1;
  std::int8_t foreground = kStartupColour;
  std::int8_t background = kStartupColour;
  /// Bells written so far; the painter sounds those it has not sounded yet, so painting needs
  /// no write access to the model.
  int bellCount = 0;
};

/// Blank screen in the start-up colours, cursor at (1, 1).
void ScreenReset(Screen& screen);
/// The cell at 1-based (column, row); both must lie on the screen.
ScreenCell& ScreenCellAt(Screen& screen, int column, int row);
const ScreenCell& ScreenCellAt(const Screen& screen, int column, int row);

/// Fills the whole screen with blanks in the current colours; cursor to (1, 1).
void ScreenClear(Screen& screen);
/// Blanks from the cursor to the end of its row in the current colours; the cursor stays.
void ScreenClearToEndOfLine(Screen& screen);
/// Moves the cursor; a position off the screen is ignored, as the DOS console ignored it.
void ScreenMoveCursor(Screen& screen, int column, int row);
/// Sets the foreground of later output: colours 0-15 (the blink bit of DOS is not kept).
void ScreenSetForeground(Screen& screen, int colour);
/// Sets the background of later output: colours 0-7, as the DOS attribute byte held them.
void ScreenSetBackground(Screen& screen, int colour);

/// Writes one CP437 byte at the cursor by the DOS rules (BS, CR, LF and BEL act).
void ScreenWriteChar(Screen& screen, std::uint8_t c);
/// Writes each byte of `text` with ScreenWriteChar.
void ScreenWriteText(Screen& screen, std::string_view text);
/// Moves every row up one, the bottom row blank in the current colours.
void ScreenScrollUp(Screen& screen);
