/*
 * Checks the screen model by itself and then the console that draws on it, with no terminal
 * involved. The Screen tests write to a fresh Screen and read back its cells, cursor and bell
 * count. The TextConsole tests share the global ConsoleScreen and a queue of fed keys, so they
 * reset the console first and feed keys before reading them. Positions count from 1, column before
 * row. Cases that end the program run in a child process, and the parent matches its exit code and
 * standard error.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/text_console.h"

namespace {

// Both ends are inclusive and trailing blanks are kept, so a whole row is always 80 characters and
// expected texts need their padding. A cell holding byte 0 stays in the string as a character.
std::string RowText(const Screen& screen, int row, int from = 1, int to = kScreenColumns) {
  std::string text;
  for (int column = from; column <= to; ++column) {
    text += static_cast<char>(ScreenCellAt(screen, column, row).character);
  }
  return text;
}

std::string Blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

// Each row holds its number, so a scroll shows as numbers one row off.
void NumberRows(Screen& screen) {
  // The texts are at most six characters long, so even "row 25" stays clear of column 80 and does
  // not scroll. The cursor is left behind that last text, so callers move it before they write.
  for (int row = 1; row <= kScreenRows; ++row) {
    ScreenMoveCursor(screen, 1, row);
    ScreenWriteText(screen, "row " + std::to_string(row));
  }
}

TEST(Screen, WrapsAfterColumn80AndScrollsAtTheBottomAtOnce) {
  struct Row {
    const char* name;
    int column, row;  // where writing starts
    int count;        // how many 'x' are written
    int cursorColumn, cursorRow;
    bool scrolled;
  };
  // From column 75, six of the seven characters fill columns 75 to 80 and the seventh lands in
  // column 1 of row 4, leaving the cursor in column 2. With 160 characters from (1, 25), each run
  // of 80 fills the bottom row and scrolls once.
  const Row rows[] = {
      {"fills a row, cursor to the next", 1, 3, 80, 1, 4, false},
      {"one past the row continues below", 75, 3, 7, 2, 4, false},
      {"the last cell of the bottom row scrolls at once", 80, 25, 1, 1, 25, true},
      {"a full bottom row scrolls at once", 1, 25, 80, 1, 25, true},
      {"up to column 80 of the bottom row does not scroll", 1, 25, 79, 80, 25, false},
      {"two rows' worth from the bottom scrolls twice", 1, 25, 160, 1, 25, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Screen screen;
    NumberRows(screen);
    ScreenMoveCursor(screen, row.column, row.row);
    ScreenWriteText(screen, std::string(static_cast<std::size_t>(row.count), 'x'));
    EXPECT_EQ(screen.cursorColumn, row.cursorColumn);
    EXPECT_EQ(screen.cursorRow, row.cursorRow);
    // Row 1 tells how often the screen scrolled: "row 2 " has moved there after one scroll and
    // "row 3 " after two.
    EXPECT_EQ(RowText(screen, 1, 1, 6),
              row.scrolled ? (row.count > 80 ? "row 3 " : "row 2 ") : "row 1 ");
  }
}

TEST(Screen, ScrollingMovesRowsUpAndBlanksTheBottomInTheCurrentColours) {
  Screen screen;
  NumberRows(screen);
  // The colours change only after the rows are numbered, so a bottom row in these colours must
  // have been blanked with those current at the scroll, not with the start-up ones.
  ScreenSetForeground(screen, kLightGrey);
  ScreenSetBackground(screen, kBlack);
  ScreenMoveCursor(screen, 10, 25);
  ScreenWriteChar(screen, '\n');
  EXPECT_EQ(RowText(screen, 1, 1, 6), "row 2 ");
  EXPECT_EQ(RowText(screen, 24, 1, 6), "row 25");
  EXPECT_EQ(RowText(screen, 25), Blanks(80));
  const ScreenCell blank{' ', kLightGrey, kBlack};
  EXPECT_EQ(ScreenCellAt(screen, 1, 25), blank);
  EXPECT_EQ(ScreenCellAt(screen, 80, 25), blank);
  // The line feed keeps the column, as the DOS console's did.
  EXPECT_EQ(screen.cursorColumn, 10);
  EXPECT_EQ(screen.cursorRow, 25);
}

TEST(Screen, ControlBytesActOrShowAsGlyphs) {
  struct Row {
    const char* name;
    int column, row;
    std::string text;
    int cursorColumn, cursorRow;
    std::string shown;  // columns 1-10 of the start row afterwards
    int bells;
  };
  // Texts with a zero byte are built with an explicit length, since a plain literal would end at
  // the zero. In the wrap case the x in column 80 has already moved the cursor to (1, 5), so the
  // backspace finds itself in column 1 and stays there.
  const Row rows[] = {
      {"backspace moves left without erasing", 1, 5, "abc\b", 3, 5, "abc       ", 0},
      {"backspace then a character overwrites", 1, 5, "abc\bX", 4, 5, "abX       ", 0},
      {"backspace in column 1 stays", 1, 5, "\b\b", 1, 5, Blanks(10), 0},
      {"backspace does not go back over a wrap", 80, 4, "x\b", 1, 5, Blanks(10), 0},
      {"carriage return goes to column 1", 1, 5, "abc\rX", 2, 5, "Xbc       ", 0},
      {"line feed goes down and keeps the column", 1, 5, "ab\nc", 4, 6, "ab        ", 0},
      {"a line end", 1, 5, "ab\r\n", 1, 6, "ab        ", 0},
      {"bell rings and leaves no mark", 1, 5, "a\ab\a", 3, 5, "ab        ", 2},
      {"other control bytes are glyphs", 1, 5, std::string("\x01\t\x1b\x7f\0", 5), 6, 5,
       std::string("\x01\t\x1b\x7f\0     ", 10), 0},
      {"CP437 letters are characters", 1, 5, "\x82\xff", 3, 5, "\x82\xff        ", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Screen screen;
    ScreenMoveCursor(screen, row.column, row.row);
    ScreenWriteText(screen, row.text);
    EXPECT_EQ(screen.cursorColumn, row.cursorColumn);
    EXPECT_EQ(screen.cursorRow, row.cursorRow);
    // The case that starts in column 80 writes outside columns 1 to 10, so only its cursor and
    // bells say anything.
    if (row.column == 1) {
      EXPECT_EQ(RowText(screen, row.row, 1, 10), row.shown);
    }
    EXPECT_EQ(screen.bellCount, row.bells);
  }
}

TEST(Screen, KeepsTheStartUpColoursUntilAColourIsSet) {
  Screen screen;
  ScreenWriteText(screen, "a");
  // The parentheses around the ScreenCell keep the preprocessor from taking the commas inside its
  // braces as separators between macro arguments.
  EXPECT_EQ(ScreenCellAt(screen, 1, 1), (ScreenCell{'a', kStartupColour, kStartupColour}));
  // Each colour is its own: setting the background leaves the foreground as it started.
  ScreenSetBackground(screen, kLightGrey);
  ScreenWriteText(screen, "b");
  EXPECT_EQ(ScreenCellAt(screen, 2, 1), (ScreenCell{'b', kStartupColour, kLightGrey}));
  ScreenSetForeground(screen, kBlack);
  ScreenWriteText(screen, "c");
  EXPECT_EQ(ScreenCellAt(screen, 3, 1), (ScreenCell{'c', kBlack, kLightGrey}));
  // Cells written before a change keep their colours.
  EXPECT_EQ(ScreenCellAt(screen, 1, 1), (ScreenCell{'a', kStartupColour, kStartupColour}));
}

TEST(Screen, ClearsInTheCurrentColours) {
  Screen screen;
  NumberRows(screen);
  ScreenSetForeground(screen, kBlack);
  ScreenSetBackground(screen, kLightGrey);

  // Clearing includes the cursor's own cell: from column 4, "row 7" keeps its three letters and
  // loses the blank and the digit.
  ScreenMoveCursor(screen, 4, 7);
  ScreenClearToEndOfLine(screen);
  EXPECT_EQ(RowText(screen, 7), "row" + Blanks(77));
  EXPECT_EQ(ScreenCellAt(screen, 3, 7).background, kStartupColour) << "left of the cursor stays";
  EXPECT_EQ(ScreenCellAt(screen, 4, 7), (ScreenCell{' ', kBlack, kLightGrey}));
  EXPECT_EQ(ScreenCellAt(screen, 80, 7), (ScreenCell{' ', kBlack, kLightGrey}));
  EXPECT_EQ(RowText(screen, 8, 1, 5), "row 8") << "other rows stay";
  EXPECT_EQ(screen.cursorColumn, 4);
  EXPECT_EQ(screen.cursorRow, 7);

  // In the last column exactly one cell is cleared, and the cursor must neither wrap nor move.
  ScreenMoveCursor(screen, 80, 9);
  ScreenClearToEndOfLine(screen);
  EXPECT_EQ(RowText(screen, 9, 1, 5), "row 9");
  EXPECT_EQ(ScreenCellAt(screen, 80, 9), (ScreenCell{' ', kBlack, kLightGrey}));
  EXPECT_EQ(screen.cursorColumn, 80);

  ScreenClear(screen);
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // ASSERT stops at the first wrong cell; EXPECT could report the same failure for all 2000
      // cells.
      ASSERT_EQ(ScreenCellAt(screen, column, row), (ScreenCell{' ', kBlack, kLightGrey}))
          << column << "," << row;
    }
  }
  EXPECT_EQ(screen.cursorColumn, 1);
  EXPECT_EQ(screen.cursorRow, 1);
}

TEST(Screen, IgnoresAMoveOffTheScreen) {
  struct Row {
    int column, row;
    int cursorColumn, cursorRow;
  };
  // The two valid moves are opposite corners of the screen. A bad move is dropped whole, not
  // clamped or half applied: for (0, 5) the row is valid, yet the cursor stays at (7, 3).
  const Row rows[] = {{80, 25, 80, 25}, {1, 1, 1, 1},  {0, 5, 7, 3},  {81, 5, 7, 3},
                      {5, 0, 7, 3},     {5, 26, 7, 3}, {-1, -1, 7, 3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.column) + "," + std::to_string(row.row));
    Screen screen;
    ScreenMoveCursor(screen, 7, 3);
    ScreenMoveCursor(screen, row.column, row.row);
    EXPECT_EQ(screen.cursorColumn, row.cursorColumn);
    EXPECT_EQ(screen.cursorRow, row.cursorRow);
  }
}

// The console without a terminal, as the other subsystems' tests use it.

TEST(TextConsole, WritesIntegersRightAlignedInTheirField) {
  struct Row {
    long value;
    int width;
    const char* shown;
  };
  // The width is a minimum, so 123456 in a field of 3 is written in full. The sign counts towards
  // it: -7 in a field of 3 gets one blank. The bar marks where the number ended.
  const Row rows[] = {{42, 5, "   42|"}, {123456, 3, "123456|"}, {-7, 3, " -7|"},
                      {5, 0, "5|"},      {0, 1, "0|"},           {-32768, 6, "-32768|"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shown);
    ConsoleResetForTest();
    ConsoleWriteInteger(row.value, row.width);
    ConsoleWriteChar('|');
    EXPECT_EQ(RowText(ConsoleScreen, 1, 1, static_cast<int>(std::string(row.shown).size())),
              row.shown);
  }
}

TEST(TextConsole, ReadKeyGivesTheFedKeysInOrderAndSpecialKeysAsTwo) {
  ConsoleResetForTest();
  ConsoleFeedKeys(std::string("a\0Hb", 4));
  EXPECT_EQ(ConsoleReadKey(), 'a');
  EXPECT_EQ(ConsoleReadKey(), '\0');
  EXPECT_EQ(ConsoleReadKey(), 'H');
  EXPECT_EQ(ConsoleReadKey(), 'b');
  // No echo.
  EXPECT_EQ(RowText(ConsoleScreen, 1), Blanks(80));
  EXPECT_EQ(ConsoleScreen.cursorColumn, 1);
}

TEST(TextConsole, ReadLineEchoesEditsAndEndsWithALineEnd) {
  struct Row {
    const char* name;
    std::string keys;
    std::string line;
    std::string shown;  // columns 11-20 of row 4, where typing starts
  };
  // For "abc\b\bd" the two backspaces take away c and b, so the line is "ad". A backspace on an
  // empty line must stop at the prompt, although the screen model itself would move further left.
  // One literal is split before its b because a hex escape would otherwise swallow that letter as
  // another digit.
  const Row rows[] = {
      {"typed and ended by Enter", "abc\r", "abc", "abc       "},
      {"Enter alone", "\r", "", Blanks(10)},
      {"line feed ends it too", "ab\n", "ab", "ab        "},
      {"backspace removes the last character", "abc\b\bd\r", "ad", "ad        "},
      {"backspace with nothing typed leaves the prompt", "\b\bx\r", "x", "x         "},
      // The scan code H (48h, the Up key) is a letter: it must not enter the line.
      {"both keys of a special key are dropped", std::string("a\0Hb\0\x3b\r", 7), "ab",
       "ab        "},
      {"control keys are dropped",
       "a\x1b\t\x01\x7f"
       "b\r",
       "ab", "ab        "},
      {"CP437 letters are typed", "\x82t\x82\r", "\x82t\x82", "\x82t\x82       "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ConsoleResetForTest();
    ConsoleGotoXY(1, 4);
    ConsoleWriteText("Question: ");
    ConsoleFeedKeys(row.keys);
    EXPECT_EQ(ConsoleReadLine(), row.line);
    // The prompt is ten characters long, which is why the typed text is looked for from column 11.
    EXPECT_EQ(RowText(ConsoleScreen, 4, 1, 10), "Question: ");
    EXPECT_EQ(RowText(ConsoleScreen, 4, 11, 20), row.shown);
    EXPECT_EQ(ConsoleScreen.cursorColumn, 1);
    EXPECT_EQ(ConsoleScreen.cursorRow, 5);
  }
}

TEST(TextConsole, ReadLineDropsTheScanCodeOfAZeroReadBeforeIt) {
  ConsoleResetForTest();
  // A yes/no question took the zero of the Up key; its scan code H is the next key.
  ConsoleFeedKeys(std::string("\0Hab\r", 5));
  // Only the zero is consumed here. The console has to remember it between the two calls, or the
  // line would come out as "Hab".
  EXPECT_EQ(ConsoleReadKey(), '\0');
  EXPECT_EQ(ConsoleReadLine(), "ab");
  EXPECT_EQ(RowText(ConsoleScreen, 1, 1, 3), "ab ");
}

TEST(TextConsole, ReadLineBackspacesAcrossAWrappedRow) {
  ConsoleResetForTest();
  ConsoleGotoXY(78, 3);
  // a, b and c fill columns 78 to 80 and d wraps to row 4. Three backspaces remove d, c and b, so
  // X lands in column 79. Keys fed by a second call queue up behind the first.
  ConsoleFeedKeys("abcd\b\b\b");
  ConsoleFeedKeys("X\r");
  EXPECT_EQ(ConsoleReadLine(), "aX");
  EXPECT_EQ(RowText(ConsoleScreen, 3, 78, 80), "aX ");
  EXPECT_EQ(RowText(ConsoleScreen, 4, 1, 2), "  ") << "the continuation is erased";
  EXPECT_EQ(ConsoleScreen.cursorColumn, 1);
  EXPECT_EQ(ConsoleScreen.cursorRow, 4);
}

TEST(TextConsole, ReadLineOnTheBottomRowScrollsAndBackspacesIntoTheScrolledRow) {
  ConsoleResetForTest();
  ConsoleGotoXY(1, 25);
  // The blanks put the cursor in column 79, so two typed characters reach the end of the bottom
  // row.
  ConsoleWriteText(Blanks(78));
  // The third character wraps and scrolls; backspacing twice goes back onto row 24, which is
  // where the first row of the line now is.
  ConsoleFeedKeys("abc\b\bZ\r");
  EXPECT_EQ(ConsoleReadLine(), "aZ");
  // The text was typed on row 25, went up to 24 with the wrap and to 23 with Enter.
  EXPECT_EQ(RowText(ConsoleScreen, 23, 79, 80), "aZ");
  EXPECT_EQ(RowText(ConsoleScreen, 24, 1, 3), Blanks(3));
  // Enter on the bottom row scrolled once more.
  EXPECT_EQ(ConsoleScreen.cursorColumn, 1);
  EXPECT_EQ(ConsoleScreen.cursorRow, 25);
}

TEST(TextConsole, ReadLineTakesLongLinesAndRingsBeyondItsLimit) {
  ConsoleResetForTest();
  std::string typed;
  for (int i = 0; i < 300; ++i) typed += static_cast<char>('a' + i % 26);
  // The line takes 255 of the 300 characters. Each of the other 45 rings the bell once, and Enter
  // still ends the line.
  ConsoleFeedKeys(typed + "\r");
  const std::string line = ConsoleReadLine();
  EXPECT_EQ(line, typed.substr(0, 255));
  EXPECT_EQ(ConsoleScreen.bellCount, 45);
  // 255 characters from (1, 1) end in column 15 of row 4; the line end goes to row 5.
  EXPECT_EQ(RowText(ConsoleScreen, 4, 1, 15), typed.substr(240, 15));
  // Refused characters are not echoed, so the cell after the last accepted one stays blank.
  EXPECT_EQ(RowText(ConsoleScreen, 4, 16, 16), " ");
  EXPECT_EQ(ConsoleScreen.cursorRow, 5);
}

// What the console left on its model, for a death test's parent to match on standard error.
void ShowCursorRowOnExit() {
  // The line end has already moved the cursor on, so the text of interest is one row above it; the
  // limit of 1 keeps the row on the screen. The lambda captures nothing because atexit takes a
  // plain function pointer.
  std::atexit([] {
    const int row = ConsoleScreen.cursorRow > 1 ? ConsoleScreen.cursorRow - 1 : 1;
    std::string text = RowText(ConsoleScreen, row);
    // On a blank row find_last_not_of gives npos, and adding 1 wraps it to 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    std::fprintf(stderr, "row %d: [%s] cursor %d,%d\n", row, text.c_str(),
                 ConsoleScreen.cursorColumn, ConsoleScreen.cursorRow);
  });
}

TEST(TextConsoleDeathTest, BreakKeyWritesCaretCAndALineEndAndExits255) {
  // The break key takes effect in the middle of the line: a and b are already echoed, and c, d and
  // Enter are never read. The key's literal is split because c and d would count as further hex
  // digits.
  EXPECT_EXIT(
      {
        ConsoleResetForTest();
        ShowCursorRowOnExit();
        ConsoleGotoXY(1, 10);
        ConsoleWriteText("Name: ");
        ConsoleFeedKeys(
            "ab\x03"
            "cd\r");
        ConsoleReadLine();
      },
      ::testing::ExitedWithCode(255), "row 10: \\[Name: ab\\^C\\] cursor 1,11");
}

TEST(TextConsoleDeathTest, RunningOutOfFedKeysFailsLoudly) {
  // The second read finds the queue empty. Exiting with a message makes a test that feeds too few
  // keys fail, where waiting for a key would hang it.
  EXPECT_EXIT(
      {
        ConsoleResetForTest();
        ConsoleFeedKeys("y");
        ConsoleReadKey();
        ConsoleReadKey();
      },
      ::testing::ExitedWithCode(3), "no more keys");
}

}  // namespace
