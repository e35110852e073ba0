/*
 * Scores made-up answer lists, then checks the report both as saved bytes and as console cells
 * against files in the golden folder. AnswerList builds the list and fills Tally through
 * ScoreAnswers; a test then sets UserName and only after that writes the report. The item list,
 * Tally, UserName and ToScreen are globals that outlive a test, so each test starts with
 * AnswerList.
 */
#include "results/report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/text_console.h"
#include "questionnaire/item_list.h"
#include "questionnaire/test_screen.h"
#include "results/result_file.h"
#include "scoring/tally.h"

namespace {

// Binary mode keeps CR LF pairs as they are. A file that cannot be opened reads as an empty
// string, so a missing golden file shows up as a mismatch.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Golden(const char* name) {
  return ReadBytes(std::filesystem::path(TYPETEST_SOURCE_DIR) / "tests/results/golden" / name);
}

// A list of `count` items, those in `answeredB` answered (b), the others (a); scored as the pass
// would score it.
void AnswerList(int count, const std::set<int>& answeredB = {}) {
  // Static because FirstItem and the Prev and Next links point into it after the return. The next
  // call refills it, which ends the life of the earlier list.
  static std::vector<QuestionItem> items;
  items.assign(static_cast<std::size_t>(count), QuestionItem{});
  for (int n = 1; n <= count; ++n) {
    QuestionItem& item = items[static_cast<std::size_t>(n - 1)];
    item.Number = static_cast<std::int16_t>(n);
    item.Answer = answeredB.count(n) ? 1 : 0;
    item.Prev = n > 1 ? &items[static_cast<std::size_t>(n - 2)] : nullptr;
    item.Next = n < count ? &items[static_cast<std::size_t>(n)] : nullptr;
  }
  FirstItem = &items[0];
  ItemCount = static_cast<std::int16_t>(count);
  // ScoreAnswers adds to the counts it finds, so an earlier test's answers would otherwise be
  // counted again.
  for (std::int16_t& count16 : Tally) count16 = 0;
  ConsoleResetForTest();
  ScoreAnswers();
}

// The report as SaveResults writes it, under `name` in a scratch folder.
std::string SavedReport() {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("report_test_" + std::to_string(::getpid()));
  TextFileCreate(ResultFile, path.string(), "SaveResults");
  // Nothing here closes ResultFile, so reading the bytes back relies on SaveResults having
  // finished the file.
  SaveResults();
  std::string bytes = ReadBytes(path);
  std::filesystem::remove(path);
  return bytes;
}

std::string RowText(int row) {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) {
    text += static_cast<char>(ScreenCellAt(ConsoleScreen, column, row).character);
  }
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The runs of highlighted cells on a row, as text.
std::string HighlightedText(int row) {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) {
    const ScreenCell& cell = ScreenCellAt(ConsoleScreen, column, row);
    if (cell.foreground == kBlack && cell.background == kLightGrey)
      text += static_cast<char>(cell.character);
  }
  return text;
}

}  // namespace

TEST(SaveResults, WritesTheReportByteForByte) {
  struct Row {
    const char* golden;
    const char* name;
    int items;
    std::set<int> answeredB;
  };
  // Items 36, 43, 50, 57 and 64 all leave 1 when divided by 7, so they fall on the E/I scale: 5 of
  // its 10 answers become (b), a tie that gives the X.
  const Row rows[] = {
      {"ann.qrs", "Ann", 70, {}},
      {"empty_name_xstj.qrs", "", 70, {36, 43, 50, 57, 64}},
      {"68_items.qrs", "Cy", 68, {}},
      {"105_items.qrs", "Di", 105, {}},
      {"80_character_name.qrs",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZAB",
       70,
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.golden);
    AnswerList(row.items, row.answeredB);
    UserName = row.name;
    EXPECT_EQ(SavedReport(), Golden(row.golden));
  }
}

TEST(SaveResults, EndsATypeWithoutTemperamentWithALineEnd) {
  AnswerList(70);
  // Replaces the counts AnswerList has just scored, so it must come after it. S and N tie at 10
  // each, which puts the X in second place.
  const std::int16_t extj[8] = {8, 2, 10, 10, 12, 8, 15, 5};
  std::copy(std::begin(extj), std::end(extj), Tally);
  UserName = "Bo";
  EXPECT_EQ(SavedReport(), Golden("extj_no_temperament.qrs"));
}

TEST(WriteScores, HighlightsTheNameAndTheTypeOnTheConsole) {
  AnswerList(70);
  UserName = "Ann";
  ReportChannel console;
  ToScreen = true;
  WriteScores(console);
  WriteType(console);
  ReportWriteLineEnd(console);
  ToScreen = false;

  const std::string lines = Golden("ann.qrs");
  int row = 1;
  // With start equal to the size, the empty piece after a final line end is still compared with
  // its screen row. The clamped end then moves start past the size and ends the loop.
  for (std::size_t start = 0; start <= lines.size(); ++row) {
    const std::size_t end = std::min(lines.find("\r\n", start), lines.size());
    std::string expected = lines.substr(start, end - start);
    // On screen the name and the code stand in highlighted blanks instead of ":  ".
    if (row == 1) expected.insert(34, " ");
    // Seven characters replace seven, so whatever follows the code keeps its column.
    if (row == 19) expected.replace(41, 7, "  ESTJ ");
    SCOPED_TRACE(row);
    EXPECT_EQ(RowText(row), expected.substr(0, expected.find_last_not_of(' ') + 1));
    start = end + 2;
  }
  EXPECT_EQ(HighlightedText(1), " Ann ");
  EXPECT_EQ(HighlightedText(19), " ESTJ ");
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 23);
}
