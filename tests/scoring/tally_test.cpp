#include "scoring/tally.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/text_console.h"
#include "questionnaire/item_list.h"

namespace {

using Counts = std::array<int, 8>;

// A hand-built list of `count` items, linked both ways; `answer` gives each item's answer by
// its number. Tally starts from zero, as the test screen leaves it.
std::vector<QuestionItem> items;
void BuildList(int count, const std::function<std::uint8_t(int)>& answer) {
  items.assign(static_cast<std::size_t>(count), QuestionItem{});
  for (int n = 1; n <= count; ++n) {
    QuestionItem& item = items[static_cast<std::size_t>(n - 1)];
    item.Number = static_cast<std::int16_t>(n);
    item.Answer = answer(n);
    item.Prev = n > 1 ? &items[static_cast<std::size_t>(n - 2)] : nullptr;
    item.Next = n < count ? &items[static_cast<std::size_t>(n)] : nullptr;
  }
  FirstItem = &items[0];
  CurrentItem = nullptr;
  ItemCount = static_cast<std::int16_t>(count);
  for (std::int16_t& counter : Tally) counter = 0;
  ConsoleResetForTest();
}

Counts TallyCounts() {
  Counts counts{};
  for (std::size_t i = 0; i < counts.size(); ++i) counts[i] = Tally[i];
  return counts;
}

std::uint8_t AllA(int) { return 0; }
std::uint8_t AllB(int) { return 1; }

}  // namespace

TEST(TallyIndexFor, FollowsTheItemNumberModuloSeven) {
  struct Row {
    int number;
    std::uint8_t answer;
    int index;
  };
  const Row rows[] = {
      {1, 0, 0},  {1, 1, 1},  {2, 0, 2},  {3, 1, 3}, {4, 0, 4},  {5, 1, 5},  {6, 0, 6},
      {7, 1, 7},  {7, 0, 6},  {8, 0, 0},  {8, 1, 1}, {14, 1, 7}, {15, 0, 0}, {64, 1, 1},
      {70, 0, 6}, {71, 0, 0}, {77, 1, 7}, {1, 2, 1},  // any answer but 0 counts as (b)
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("item " + std::to_string(row.number) + " answer " + std::to_string(row.answer));
    EXPECT_EQ(TallyIndexFor(static_cast<std::int16_t>(row.number), row.answer), row.index);
  }
}

TEST(ScoreAnswers, CountsEveryAnswerOnItsScale) {
  struct Row {
    const char* name;
    int count;
    std::function<std::uint8_t(int)> answer;
    Counts expected;  // E, I, S, N, T, F, J, P
  };
  const Row rows[] = {
      {"70 all (a)", 70, AllA, {10, 0, 20, 0, 20, 0, 20, 0}},
      {"70 all (b)", 70, AllB, {0, 10, 0, 20, 0, 20, 0, 20}},
      // (b) on E/I items 1, 8 and 15, on every S/N item but 2, on T/F items 4, 5 and 11.
      {"70 mixed",
       70,
       [](int n) -> std::uint8_t {
         switch (n % 7) {
           case 1: return n <= 15;
           case 2:
           case 3: return n != 2;
           case 4:
           case 5: return n <= 11;
           default: return 0;
         }
       },
       {7, 3, 1, 19, 17, 3, 20, 0}},
      {"alternating",
       70,
       [](int n) -> std::uint8_t { return n % 2; },
       {5, 5, 10, 10, 10, 10, 10, 10}},
      {"77 all (a)", 77, AllA, {11, 0, 22, 0, 22, 0, 22, 0}},
      {"77 all (b)", 77, AllB, {0, 11, 0, 22, 0, 22, 0, 22}},
      {"35 all (a)", 35, AllA, {5, 0, 10, 0, 10, 0, 10, 0}},
      {"35 all (b)", 35, AllB, {0, 5, 0, 10, 0, 10, 0, 10}},
      {"1 (a)", 1, AllA, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"1 (b)", 1, AllB, {0, 1, 0, 0, 0, 0, 0, 0}},
      {"7 all (b)", 7, AllB, {0, 1, 0, 2, 0, 2, 0, 2}},
      {"8 all (a)", 8, AllA, {2, 0, 2, 0, 2, 0, 2, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BuildList(row.count, row.answer);
    ScoreAnswers();
    EXPECT_EQ(TallyCounts(), row.expected);
    EXPECT_EQ(CurrentItem, FirstItem);
  }
}

TEST(ScoreAnswers, StopsAtTheItemNumberedItemCount) {
  // The walk ends by number, not at a null link: with a list longer than ItemCount the items
  // beyond are left out.
  BuildList(10, AllB);
  ItemCount = 8;
  ScoreAnswers();
  EXPECT_EQ(TallyCounts(), (Counts{0, 2, 0, 2, 0, 2, 0, 2}));
}

TEST(ScoreAnswers, AddsToTheCountsItFinds) {
  // Zeroing is the test screen's work; scoring only adds.
  BuildList(7, AllA);
  Tally[1] = 4;
  Tally[7] = 1;
  ScoreAnswers();
  EXPECT_EQ(TallyCounts(), (Counts{1, 4, 2, 0, 2, 0, 2, 1}));
}

TEST(ScoreAnswers, LeavesAnEmptyScreenInTheNormalColoursWithTheCursorHome) {
  BuildList(70, AllA);
  ConsoleGotoXY(30, 12);
  ConsoleSetForeground(kBlack);
  ConsoleSetBackground(kLightGrey);
  ConsoleWriteText("left over from the test screen");
  ScoreAnswers();
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const ScreenCell& cell = ScreenCellAt(ConsoleScreen, column, row);
      ASSERT_EQ(cell.character, ' ') << column << "," << row;
      ASSERT_EQ(cell.foreground, kLightGrey) << column << "," << row;
      ASSERT_EQ(cell.background, kBlack) << column << "," << row;
    }
  }
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 1);
}

TEST(ScalePercentText, GivesEachPercentageItsForm) {
  struct Row {
    int index;
    int count;
    const char* text;
  };
  const Row rows[] = {
      {1, 0, "   [0%]"},
      {2, 1, "   [5%]"},
      {7, 1, "   [5%]"},
      {0, 1, "  [10%]"},
      {7, 2, "  [10%]"},
      {0, 3, "  [30%]"},
      {1, 7, "  [70%]"},
      {3, 19, "  [95%]"},
      {1, 9, "  [90%]"},
      {0, 10, " [100%]"},
      {4, 20, " [100%]"},
      {6, 20, " [100%]"},
      {0, 11, "  [110%]"},
      {5, 22, "  [110%]"},
      {2, 40, "  [200%]"},
      {1, 100, "  [1000%]"},
      // Long question files: the quotients are a hair below the whole number in a double.
      {3, 23, "  [115%]"},
      {0, 23, "  [230%]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("index " + std::to_string(row.index) + " count " + std::to_string(row.count));
    for (std::int16_t& counter : Tally) counter = 0;
    Tally[row.index] = static_cast<std::int16_t>(row.count);
    EXPECT_EQ(ScalePercentText(row.index).Text(), row.text);
  }
}

TEST(ScalePercentText, KeepsTheClosingBracketInOneColumnUpTo100) {
  // Every count a full test can give, on both bases: the value is 10 or 5 times the count
  // exactly, and the text is 7 characters with the bracket last.
  for (int index = 0; index < 8; ++index) {
    const int base = index <= 1 ? 10 : 20;
    for (int count = 0; count <= base; ++count) {
      SCOPED_TRACE("index " + std::to_string(index) + " count " + std::to_string(count));
      Tally[index] = static_cast<std::int16_t>(count);
      const std::string text = ScalePercentText(index).Text();
      const std::string digits = std::to_string(count * 100 / base);
      EXPECT_EQ(text, std::string(4 - digits.size(), ' ') + "[" + digits + "%]");
      EXPECT_EQ(text.size(), 7u);
    }
  }
}
