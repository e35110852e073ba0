// The question file we ship is data, not code, so nothing else would notice a stray LF from an
// editor, a line that runs over the frame's border, or an item that slipped by one line and
// moved every later item onto the wrong scale. These tests read its bytes as they are.

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "questionnaire/item_list.h"

namespace {

const std::string kShippedPath = std::string(TYPETEST_SOURCE_DIR) + "/data/TEST.Q";

// The introduction promises 70 items, and the scale percentages are taken on bases of 10 and
// 20, which only 70 items fill.
constexpr std::size_t kItems = 70;
constexpr std::size_t kLinesPerItem = 4;
// Free cells of the test screen's frame from where each text starts.
constexpr std::size_t kQuestionCells = 63;
constexpr std::size_t kChoiceCells = 62;

std::string ShippedBytes() {
  std::ifstream in(kShippedPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pieces between CR LF pairs; the last piece is what follows the last CR LF, empty when the
// file ends with a line end.
std::vector<std::string> SplitAtCrLf(const std::string& bytes) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    pieces.push_back(bytes.substr(start, end - start));
  }
  pieces.push_back(bytes.substr(start));
  return pieces;
}

struct RawItem {
  std::string question, choiceA, choiceB, separator;
};

// The complete items of four lines, in file order.
std::vector<RawItem> RawItems(const std::string& bytes) {
  std::vector<std::string> lines = SplitAtCrLf(bytes);
  lines.pop_back();  // what follows the last line end is not a line
  std::vector<RawItem> items;
  for (std::size_t i = 0; i + kLinesPerItem <= lines.size(); i += kLinesPerItem) {
    items.push_back({lines[i], lines[i + 1], lines[i + 2], lines[i + 3]});
  }
  return items;
}

class ShippedQuestionFile : public ::testing::Test {
 protected:
  void SetUp() override {
    bytes = ShippedBytes();
    ASSERT_FALSE(bytes.empty()) << "cannot read " << kShippedPath;
  }
  std::string bytes;
};

TEST_F(ShippedQuestionFile, EndsEveryLineWithCrLfAndHasNoEndOfDataMark) {
  // A lone LF would join two lines into one for the loader, and a lone CR would split one.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    SCOPED_TRACE("byte offset " + std::to_string(i));
    if (bytes[i] == '\r') {
      ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "CR without LF";
    }
    if (bytes[i] == '\n') {
      ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "LF without CR";
    }
    // The loader stops at a Ctrl-Z: anything after one would be silently lost.
    ASSERT_NE(bytes[i], '\x1A') << "Ctrl-Z";
  }
}

TEST_F(ShippedQuestionFile, HoldsSeventyItemsOfFourLinesAndNothingAfterThem) {
  const std::vector<std::string> pieces = SplitAtCrLf(bytes);
  // Bytes after the last separator's line end would make the loader read a 71st item.
  EXPECT_EQ(pieces.back(), "") << "data after the last line end";
  EXPECT_EQ(pieces.size() - 1, kItems * kLinesPerItem) << "lines in the file";

  const std::vector<RawItem> items = RawItems(bytes);
  ASSERT_EQ(items.size(), kItems);
  for (std::size_t n = 0; n < items.size(); ++n) {
    // A text line in a separator's place means the items around it are out of step.
    EXPECT_EQ(items[n].separator, "") << "separator of item " << n + 1;
  }
}

TEST_F(ShippedQuestionFile, TextsArePrintableAsciiAndFitTheFrame) {
  const std::vector<RawItem> items = RawItems(bytes);
  ASSERT_FALSE(items.empty());
  for (std::size_t n = 0; n < items.size(); ++n) {
    const struct {
      const char* field;
      const std::string& text;
      std::size_t cells;
    } fields[] = {
        {"question", items[n].question, kQuestionCells},
        {"choice (a)", items[n].choiceA, kChoiceCells},
        {"choice (b)", items[n].choiceB, kChoiceCells},
    };
    for (const auto& field : fields) {
      SCOPED_TRACE("item " + std::to_string(n + 1) + ", " + field.field + ": " + field.text);
      EXPECT_FALSE(field.text.empty());
      // A longer text runs over the frame's right border and on into the next row.
      EXPECT_LE(field.text.size(), field.cells);
      for (const char c : field.text) {
        const auto code = static_cast<unsigned char>(c);
        EXPECT_TRUE(code >= 0x20 && code <= 0x7E) << "byte " << static_cast<int>(code);
      }
      // Blanks at either end are invisible in an editor but shift or pad the text on screen.
      if (!field.text.empty()) {
        EXPECT_NE(field.text.front(), ' ');
        EXPECT_NE(field.text.back(), ' ');
      }
    }
  }
}

TEST_F(ShippedQuestionFile, AsksNoQuestionTwice) {
  std::set<std::string> seen;
  for (const RawItem& item : RawItems(bytes)) {
    EXPECT_TRUE(seen.insert(item.question).second) << "repeated: " << item.question;
  }
}

TEST_F(ShippedQuestionFile, LoaderReadsTheSameSeventyItems) {
  const std::vector<RawItem> raw = RawItems(bytes);
  ASSERT_TRUE(TextFileOpenRead(QuestionFile, kShippedPath));
  ASSERT_TRUE(ReadQuestionList());
  ASSERT_EQ(ItemCount, static_cast<std::int16_t>(kItems));
  ASSERT_EQ(raw.size(), kItems);
  const QuestionItem* item = FirstItem;
  for (std::size_t n = 0; n < kItems; ++n) {
    SCOPED_TRACE("item " + std::to_string(n + 1));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Number, static_cast<std::int16_t>(n + 1));
    EXPECT_EQ(item->Question.Text(), raw[n].question);
    EXPECT_EQ(item->ChoiceA.Text(), raw[n].choiceA);
    EXPECT_EQ(item->ChoiceB.Text(), raw[n].choiceB);
    if (n + 1 < kItems) item = item->Next;
  }
}

}  // namespace
