/*
 * Checks the prompt line without a terminal: each test feeds keys to the console model, asks a
 * question or clears the line, then reads back the model's cells, cursor and LastKey. The console,
 * Prompt and the saved prompt position are shared global state, so the tests that touch them begin
 * with StartAt. The keys have to be queued before the question is asked, because the answer is
 * read during that call.
 */
#include "console/prompt_line.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text_console.h"

namespace {

// Columns count from 1 and `to` is included. A cell holding character 0 comes back as a zero byte,
// not as a blank, so it would not match a space in the expected text.
std::string RowText(int row, int from = 1, int to = kScreenColumns) {
  std::string text;
  for (int column = from; column <= to; ++column) {
    text += static_cast<char>(ScreenCellAt(ConsoleScreen, column, row).character);
  }
  return text;
}

bool Highlighted(int column, int row) {
  const ScreenCell& cell = ScreenCellAt(ConsoleScreen, column, row);
  return cell.foreground == kBlack && cell.background == kLightGrey;
}

// A fresh console with the prompt line on `row`, in the normal colours.
void StartAt(int row) {
  ConsoleResetForTest();
  HighlightOff();
  ConsoleGotoXY(1, row);
  // The position is taken from the cursor, so this has to follow the move to `row`.
  SavePromptPosition();
}

}  // namespace

TEST(AskYesNo, HighlightsTheQuestionAndEchoesTheKeyInItsLastCell) {
  StartAt(23);
  Prompt = "Would you like this result printed out?";
  ConsoleFeedKeys("y");
  EXPECT_TRUE(AskYesNo());
  EXPECT_EQ(RowText(23, 1, 53), "      Would you like this result printed out? (Y/N) Y");
  for (int column = 1; column <= 5; ++column) EXPECT_FALSE(Highlighted(column, 23)) << column;
  // The block ends at column 14 plus the prompt length. This prompt has 39 characters, so it ends
  // at 53, the cell that takes the echoed key.
  for (int column = 6; column <= 53; ++column) EXPECT_TRUE(Highlighted(column, 23)) << column;
  EXPECT_FALSE(Highlighted(54, 23));
  EXPECT_EQ(ConsoleWhereX(), 54);
  EXPECT_EQ(LastKey, 'Y');
}

TEST(AskYesNo, IsDecidedByTheFirstKeyAlone) {
  struct Row {
    std::string keys;
    bool yes;
    char lastKey;
    int cursorColumn;  // after the echo, prompt "Q?" (highlight 6..16)
  };
  const Row rows[] = {
      {"Y", true, 'Y', 17},    {"y", true, 'Y', 17},  {"n", false, 'N', 17},
      {"N", false, 'N', 17},   {" ", false, ' ', 17}, {"\x1B", false, '\x1B', 17},
      {"\r", false, '\r', 1},   // Enter's echo takes the cursor to column 1
      {"\b", false, '\b', 15},  // Backspace's echo steps one column left
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.keys));
    // Enter and Backspace leave the cursor in different columns, so each row starts again from
    // column 1 of row 10.
    StartAt(10);
    Prompt = "Q?";
    ConsoleFeedKeys(row.keys);
    EXPECT_EQ(AskYesNo(), row.yes);
    EXPECT_EQ(LastKey, row.lastKey);
    EXPECT_EQ(ConsoleWhereX(), row.cursorColumn);
    EXPECT_EQ(ConsoleWhereY(), 10);
  }
}

TEST(AskYesNo, TakesASpecialKeyAsTwoKeys) {
  StartAt(5);
  Prompt = "First?";
  // The explicit length 2 is needed because the leading zero would otherwise end the string at
  // once.
  ConsoleFeedKeys(std::string("\0\x48", 2));  // the Up key: a zero, then its scan code H
  EXPECT_FALSE(AskYesNo());
  EXPECT_EQ(ScreenCellAt(ConsoleScreen, 20, 5).character, 0)
      << "the zero is echoed as an empty cell";
  Prompt = "Second?";
  // No keys are fed here: the scan code left over from the Up key answers this question.
  EXPECT_FALSE(AskYesNo());
  EXPECT_EQ(LastKey, 'H');
}

TEST(AskYesNo, ShowsTheBackspaceInReadyToStartLikeNoBlankAtAll) {
  StartAt(19);
  Prompt = "Ready to start? \b";
  ConsoleFeedKeys("n");
  EXPECT_FALSE(AskYesNo());
  // The prompt's trailing blank lands in column 22 and the backspace returns to it, so the blank
  // that opens " (Y/N) " overwrites it. The echo therefore falls in column 29, as it would for the
  // 15 visible characters alone.
  EXPECT_EQ(RowText(19, 1, 30), "      Ready to start? (Y/N) N ");
  EXPECT_TRUE(Highlighted(29, 19));
  EXPECT_FALSE(Highlighted(30, 19));
}

TEST(AskLine, ReturnsTheTypedLineAfterAnUnhighlightedPrompt) {
  struct Row {
    const char* name;
    std::string keys;
    std::string line;
  };
  // The explicit length 7 keeps the zero inside the special-key row; the K after it is that key's
  // scan code and is dropped too.
  const Row rows[] = {
      {"Enter alone", "\r", ""},
      {"a name", "Ann\r", "Ann"},
      {"backspace edits", "Anx\bn\r", "Ann"},
      {"backspace on an empty line", "\b\bA\r", "A"},
      {"special keys and control keys dropped", std::string("A\0\x4Bn\x01n\r", 7), "Ann"},
      {"100 characters keep their first 80", std::string(100, 'z') + "\r", std::string(80, 'z')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StartAt(19);
    Prompt = "Please enter your name: ";
    ConsoleFeedKeys(row.keys);
    // The old text shows that the answer replaces the line, even when Enter alone must leave it
    // empty.
    Str80 line = "old";
    AskLine(line);
    EXPECT_EQ(line, row.line);
    EXPECT_EQ(RowText(19, 1, 29), "     Please enter your name: ");
    EXPECT_FALSE(Highlighted(10, 19));
  }
}

TEST(AskLine, ScrollsTheScreenWhenThePromptLineIsTheBottomRow) {
  StartAt(24);
  ConsoleWriteText("above");
  ConsoleGotoXY(1, 25);
  // This replaces the row 24 saved by StartAt. Enter on row 25 then scrolls by one, taking "above"
  // to row 23 and the question to row 24, while the cursor stays on row 25.
  SavePromptPosition();
  Prompt = "Name: ";
  ConsoleFeedKeys("Ann\r");
  Str80 line;
  AskLine(line);
  EXPECT_EQ(RowText(23, 1, 5), "above");
  EXPECT_EQ(RowText(24, 1, 14), "     Name: Ann");
  EXPECT_EQ(RowText(25), std::string(80, ' '));
  EXPECT_EQ(ConsoleWhereY(), 25);
}

TEST(ClearPromptLine, BlanksOnlyThePromptLineFromPromptX) {
  StartAt(12);
  ConsoleGotoXY(1, 11);
  ConsoleWriteText("message above");
  ConsoleGotoXY(1, 12);
  ConsoleWriteText("old question");
  ConsoleGotoXY(1, 13);
  ConsoleWriteText("continuation");
  // The cursor is on row 13 here, so the row to clear can only come from the position StartAt
  // saved.
  ClearPromptLine();
  EXPECT_EQ(RowText(11, 1, 13), "message above");
  EXPECT_EQ(RowText(12), std::string(80, ' '));
  EXPECT_EQ(RowText(13, 1, 12), "continuation");
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 12);
}

TEST(UpperCase, ChangesOnlyTheLettersAToZ) {
  // The brace and the backquote are the ASCII neighbours of z and a, so they catch a range that is
  // one too wide at either end.
  const std::pair<std::string, std::string> rows[] = {
      {"", ""},
      {"ann sample 42", "ANN SAMPLE 42"},
      {"a:my*file.text", "A:MY*FILE.TEXT"},
      {"\x84\x94\x81z{`", "\x84\x94\x81Z{`"},  // code page 437 letters stay as they are
  };
  for (const auto& [text, upper] : rows) {
    SCOPED_TRACE(text);
    Str80 value = text;
    UpperCase(value);
    EXPECT_EQ(value, upper);
  }
}
