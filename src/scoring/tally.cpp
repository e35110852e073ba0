#include "scoring/tally.h"

#include <cmath>
#include <string>

#include "console/prompt_line.h"
#include "platform/text_console.h"
#include "questionnaire/item_list.h"

std::int16_t Tally[8] = {0, 0, 0, 0, 0, 0, 0, 0};

int TallyIndexFor(std::int16_t number, std::uint8_t answer) {
  // The question file carries no scales: an item's scale is fixed by its place in the cycle of
  // seven, one E/I item, then two each of S/N, T/F and J/P.
  int pair = 0;
  switch (number % 7) {
    case 1: pair = 0; break;
    case 2:
    case 3: pair = 2; break;
    case 4:
    case 5: pair = 4; break;
    default: pair = 6; break;  // 6 or 0
  }
  // (a) counts for the pair's first letter; anything else is taken as (b).
  return answer == 0 ? pair : pair + 1;
}

void ScoreAnswers() {
  CurrentItem = FirstItem;
  // The walk ends on the item numbered ItemCount, not on a null link, as every walk of the list
  // does; the first item is always counted.
  for (;;) {
    const QuestionItem& item = *CurrentItem;
    ++Tally[TallyIndexFor(item.Number, item.Answer)];
    if (item.Number >= ItemCount) break;
    CurrentItem = item.Next;
  }
  // The report that follows starts at the top of an empty screen in the normal colours.
  HighlightOff();
  ConsoleClearScreen();
  CurrentItem = FirstItem;
}

Str20 ScalePercentText(int scaleIndex) {
  // Fixed bases for the standard 70 items, whatever the file held: a longer file can pass 100%.
  const double base = scaleIndex <= 1 ? 10.0 : 20.0;
  // std::round takes halves away from zero, the rounding the percentages are defined by. The
  // quotient is only within rounding error of a whole number (23 / 20 * 100 comes out as
  // 114.99999999999999 in a double, as a long question file can give), so it is rounded, never
  // truncated.
  const long percent = static_cast<long>(std::round(Tally[scaleIndex] / base * 100.0));
  Str20 text = "  [";
  text.Append(std::to_string(percent)).Append("%]");
  // Up to 100% the closing brackets of the eight lines stand in one column.
  if (percent == 100) {
    text.Delete(1, 1);
  } else if (percent < 10) {
    text = " " + text.Text();
  }
  return text;
}
