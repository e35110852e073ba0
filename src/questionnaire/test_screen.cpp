#include "questionnaire/test_screen.h"

#include <string>

#include "console/prompt_line.h"
#include "platform/random_number.h"
#include "platform/text_console.h"
#include "questionnaire/item_list.h"
#include "scoring/tally.h"
#include "scoring/type_classification.h"

bool TestDone = false;
std::int16_t FieldWidth[4] = {0, 0, 0, 0};
Str80 UserName;
const char* const DicePlayerName = "Dice Player";

namespace {

constexpr const char* kAnswerKeys = "AB";

// The frame of rows 3 to 15, in code page 437: double lines outside, single lines between the
// labels and the texts and between the two choices.
std::string Repeat(char c, int count) { return std::string(static_cast<std::size_t>(count), c); }

std::string FrameRow(int row) {
  const char h = '\xCD', v = '\xBA', single = '\xB3', blank = ' ';
  const std::string blanks65 = Repeat(blank, 65);
  switch (row) {
    case 3: return "\xC9" + Repeat(h, 8) + "\xD1" + Repeat(h, 66) + "\xBB";
    case 4:
    case 5:
    case 6: return v + Repeat(blank, 8) + single + Repeat(blank, 66) + v;
    case 7: return "\xCC" + Repeat(h, 8) + "\xCF\xD1" + Repeat(h, 65) + "\xB9";
    case 8: return "\xC8\xCD\xBB" + Repeat(blank, 7) + single + blanks65 + v;
    case 9: return "  \xC8\xCD\xBB (a) " + std::string(1, single) + blanks65 + v;
    case 10: return "    \xC8\xCD\xBB   " + std::string(1, single) + blanks65 + v;
    case 11: return " OR...\xCC\xC4\xC4\xC4\xC5" + Repeat('\xC4', 65) + "\xB6";
    case 12: return "    \xC9\xCD\xBC   " + std::string(1, single) + blanks65 + v;
    case 13: return "  \xC9\xCD\xBC (b) " + std::string(1, single) + blanks65 + v;
    case 14: return "\xC9\xCD\xBC" + Repeat(blank, 7) + single + blanks65 + v;
    default: return "\xC8" + Repeat(h, 9) + "\xCF" + Repeat(h, 65) + "\xBC";
  }
}

bool IsDicePlayer() { return UserName == DicePlayerName; }

}  // namespace

void DrawTestScreen() {
  CurrentItem = FirstItem;
  TestDone = false;
  TemperamentIndex = 4;
  for (std::int16_t& count : Tally) count = 0;
  FieldWidth[1] = 18;
  FieldWidth[2] = 40;
  FieldWidth[3] = 38;
  if (IsDicePlayer()) RandomSeedFromClock();
  ConsoleClearScreen();
  ConsoleWriteLineEnd();
  ConsoleWriteLineEnd();
  for (int row = 3; row <= 15; ++row) {
    ConsoleWriteText(FrameRow(row));
    ConsoleWriteLineEnd();
  }
}

void BlankField(std::int16_t field) {
  if (FieldWidth[field] > 0)
    ConsoleWriteText(std::string(static_cast<std::size_t>(FieldWidth[field]), ' '));
}

void ShowField(std::uint8_t column, std::uint8_t row, std::int16_t field, Str80 text) {
  ConsoleGotoXY(column, row);
  BlankField(field);
  ConsoleGotoXY(column, row);
  // Written in full: a long text runs over the frame, and the next blanking covers it again.
  ConsoleWriteText(text.View());
  FieldWidth[field] = static_cast<std::int16_t>(text.Length());
}

void AskItem() {
  QuestionItem& item = *CurrentItem;
  // Never blanked: within a pass the numbers only grow, so each covers the one before.
  ConsoleGotoXY(4, 5);
  ConsoleWriteChar('[');
  ConsoleWriteInteger(item.Number, 0);
  ConsoleWriteChar(']');
  ShowField(14, 5, 1, item.Question);
  ShowField(15, 9, 2, item.ChoiceA);
  ShowField(15, 13, 3, item.ChoiceB);

  ConsoleGotoXY(12, 17);
  ConsoleClearToEndOfLine();
  HighlightOn();
  ConsoleWriteText(" Choose (a) or (b):  \b");
  HighlightOff();

  LastKey = 'X';
  if (IsDicePlayer()) {
    item.Answer = static_cast<std::uint8_t>(RandomBit());
  } else {
    // Keys outside A, B and Q are passed over without a sign, the two keys of a special key
    // included.
    while (std::string_view(kAnswerKeys).find(LastKey) == std::string_view::npos) {
      LastKey = UpperCaseChar(ConsoleReadKey());
      if (LastKey == 'Q') ProgramExit(0);
    }
    item.Answer = LastKey == 'A' ? 0 : 1;
  }

  if (item.Number < ItemCount) {
    CurrentItem = item.Next;
  } else {
    TestDone = true;
  }
}
