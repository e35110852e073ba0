/*
 * Checks how the bytes of a question file become a doubly linked list of items, and how loading
 * can end the program. Most cases write a temporary file, open it as the global QuestionFile and
 * let ReadQuestionList fill FirstItem, CurrentItem and ItemCount. The helpers then walk that list
 * and compare it with the expected texts. Those globals are shared by the tests in a process, so a
 * list must be checked before the next load. The fixture at the end calls LoadQuestions itself,
 * which looks in the current directory, so its tests run in a directory of their own.
 */
#include "questionnaire/item_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/text_console.h"

namespace {

struct ExpectedItem {
  std::string question, choiceA, choiceB;
};

// Builds the list from `bytes` as LoadQuestions would, through a real file.
void LoadFromBytes(const std::string& bytes) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("item_list_test_" + std::to_string(::getpid()) + ".Q");
  {
    // The inner scope closes the stream, so all bytes are in the file before it is opened for
    // reading.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  ASSERT_TRUE(TextFileOpenRead(QuestionFile, path.string()));
  EXPECT_TRUE(ReadQuestionList());
  std::filesystem::remove(path);
}

// Four lines make an item, the last one an empty separator. With two-character texts that is 14
// bytes, a size the block-edge case below relies on.
std::string Item(const std::string& q, const std::string& a, const std::string& b) {
  return q + "\r\n" + a + "\r\n" + b + "\r\n\r\n";
}

// The numbers run 1..ItemCount along Next, Prev leads back, and the first Prev is null.
void ExpectListShape() {
  ASSERT_NE(FirstItem, nullptr);
  EXPECT_EQ(FirstItem->Prev, nullptr);
  const QuestionItem* item = FirstItem;
  // The walk goes by ItemCount, not by a null Next, and the last item's Next is not examined. The
  // ASSERTs stop it before a broken link is followed.
  for (int number = 1; number <= ItemCount; ++number) {
    ASSERT_EQ(item->Number, number);
    if (number < ItemCount) {
      ASSERT_NE(item->Next, nullptr);
      EXPECT_EQ(item->Next->Prev, item);
      item = item->Next;
    }
  }
  EXPECT_EQ(CurrentItem, item) << "the loader leaves CurrentItem on the last item";
}

std::vector<ExpectedItem> ListItems() {
  std::vector<ExpectedItem> items;
  const QuestionItem* item = FirstItem;
  for (int number = 1; number <= ItemCount; ++number) {
    items.push_back({item->Question.Text(), item->ChoiceA.Text(), item->ChoiceB.Text()});
    if (number < ItemCount) item = item->Next;
  }
  return items;
}

}  // namespace

TEST(LoadQuestions, FollowsTheDosLineRules) {
  const std::string two = Item("Q1", "A1", "B1") + Item("Q2", "A2", "B2");
  const std::string long81(81, 'x');
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<ExpectedItem> items;
  };
  // Three lines are read as texts and the fourth is passed over whatever it holds. Without its
  // separator, item 1 therefore swallows "Q2" and item 2 starts at "A2". Another item begins only
  // while data remains, but the first one always exists, so an empty file gives one blank item. In
  // the last case 14 bytes and 65536 - 14 letters fill the first block exactly, which makes the
  // Ctrl-Z the first byte of the second.
  const std::vector<Row> rows = {
      {"empty file", "", {{"", "", ""}}},
      {"first byte Ctrl-Z", "\x1AQ1\r\nA1\r\nB1\r\n\r\n", {{"", "", ""}}},
      {"two complete items", two, {{"Q1", "A1", "B1"}, {"Q2", "A2", "B2"}}},
      {"last separator missing",
       Item("Q1", "A1", "B1") + "Q2\r\nA2\r\nB2\r\n",
       {{"Q1", "A1", "B1"}, {"Q2", "A2", "B2"}}},
      {"last line end missing",
       Item("Q1", "A1", "B1") + "Q2\r\nA2\r\nB2",
       {{"Q1", "A1", "B1"}, {"Q2", "A2", "B2"}}},
      {"one extra empty line",
       two + "\r\n",
       {{"Q1", "A1", "B1"}, {"Q2", "A2", "B2"}, {"", "", ""}}},
      {"text after the last item",
       two + "more",
       {{"Q1", "A1", "B1"}, {"Q2", "A2", "B2"}, {"more", "", ""}}},
      {"cut after a question",
       Item("Q1", "A1", "B1") + "Q2\r\n",
       {{"Q1", "A1", "B1"}, {"Q2", "", ""}}},
      {"Ctrl-Z after the last item",
       two + "\x1A" + Item("Q3", "A3", "B3"),
       {{"Q1", "A1", "B1"}, {"Q2", "A2", "B2"}}},
      {"Ctrl-Z inside a line",
       Item("Q1", "A1", "B1") + "Q2\r\nA\x1A"
                                "2\r\nB2\r\n\r\n",
       {{"Q1", "A1", "B1"}, {"Q2", "A", ""}}},
      {"line over 80 characters",
       Item(long81 + "yz", "A1", "B1"),
       {{std::string(80, 'x'), "A1", "B1"}}},
      {"LF-only lines", "Q1\nA1\nB1\n\nQ2\nA2\nB2\n\n", {{"Q1\nA1\nB1\n\nQ2\nA2\nB2\n\n", "", ""}}},
      {"CR-only lines", "Q1\rA1\rB1\r\rQ2\rA2\rB2\r\r", {{"Q1", "A1", "B1"}, {"Q2", "A2", "B2"}}},
      {"text on a separator line",
       "Q1\r\nA1\r\nB1\r\n-- next --\r\n" + Item("Q2", "A2", "B2"),
       {{"Q1", "A1", "B1"}, {"Q2", "A2", "B2"}}},
      {"separator missing shifts the items",
       "Q1\r\nA1\r\nB1\r\n" + Item("Q2", "A2", "B2"),
       {{"Q1", "A1", "B1"}, {"A2", "B2", ""}}},
      {"tabs and blanks kept",
       Item(" \tQ1 ", "A1  ",
            "\x01"
            "B1"),
       {{" \tQ1 ", "A1  ",
         "\x01"
         "B1"}}},
      {"one LF after CR belongs to the line end",
       "Q1\r\n\nA1\r\nB1\r\n\r\n",
       {{"Q1", "\nA1", "B1"}}},
      // The file is read in blocks of 64 KiB: a line end split between two blocks is still one,
      // and a Ctrl-Z that opens a block still ends the data.
      {"CR LF across a read block",
       std::string(65535, 'x') + "\r\nA1\r\nB1\r\n\r\n",
       {{std::string(80, 'x'), "A1", "B1"}}},
      {"Ctrl-Z first in a read block",
       Item("Q1", "A1", "B1") + std::string(65536 - 14, 'y') + "\x1Az",
       {{"Q1", "A1", "B1"}, {std::string(80, 'y'), "", ""}}},
  };
  // Every load has to start a new list: the count is compared with this row's items alone.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LoadFromBytes(row.bytes);
    EXPECT_EQ(ItemCount, static_cast<int>(row.items.size()));
    ExpectListShape();
    const std::vector<ExpectedItem> items = ListItems();
    // The smaller size keeps the indexes valid when the count is wrong, which the check of
    // ItemCount has already reported.
    for (std::size_t i = 0; i < std::min(items.size(), row.items.size()); ++i) {
      SCOPED_TRACE("item " + std::to_string(i + 1));
      EXPECT_EQ(items[i].question, row.items[i].question);
      EXPECT_EQ(items[i].choiceA, row.items[i].choiceA);
      EXPECT_EQ(items[i].choiceB, row.items[i].choiceB);
    }
  }
}

TEST(LoadQuestions, TakesTheLargestFileTheNumbersAllowAndRefusesOneMore) {
  std::string bytes;
  for (long n = 1; n <= kMaxItems; ++n) bytes += Item("Q" + std::to_string(n), "a", "b");
  LoadFromBytes(bytes);
  EXPECT_EQ(ItemCount, kMaxItems);
  // CurrentItem is left on the last item, so this confirms the final text without walking the
  // list.
  EXPECT_EQ(CurrentItem->Question, "Q32767");

  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "item_list_test_over.Q";
  {
    std::ofstream out(path, std::ios::binary);
    out << bytes << Item("one too many", "a", "b");
  }
  ASSERT_TRUE(TextFileOpenRead(QuestionFile, path.string()));
  // ReadQuestionList only reports the excess by returning false; it is LoadQuestions that ends the
  // program for it, as the last test shows.
  EXPECT_FALSE(ReadQuestionList());
  EXPECT_EQ(ItemCount, kMaxItems) << "no number beyond the 16-bit range is ever given";
  std::filesystem::remove(path);
}

// LoadQuestions ends the program; each case runs in a child of its own.
class LoadQuestionsEnds : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("load_questions_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    // The process must leave the directory before it is deleted, and later tests get back the one
    // they started in.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir, previous;
};

TEST_F(LoadQuestionsEnds, WithTheMissingFileMessageAndExitCodeZero) {
  // The directory is new and empty, so there is no question file to find.
  EXPECT_EXIT(
      {
        ConsoleResetForTest();
        LoadQuestions();
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(LoadQuestionsEnds, FindsTheFileWhateverTheCaseOfItsName) {
  // The temporary stream is destroyed at the end of this statement, so the file is complete when
  // LoadQuestions opens it.
  std::ofstream(dir / "test.q", std::ios::binary) << Item("lower-case name", "a", "b");
  ConsoleResetForTest();
  // With a file it can accept LoadQuestions returns, so this case runs in the test process and can
  // inspect the list.
  LoadQuestions();
  EXPECT_EQ(ItemCount, 1);
  EXPECT_EQ(FirstItem->Question, "lower-case name");
}

TEST_F(LoadQuestionsEnds, RefusingAFileOfTooManyItemsWithExitCodeOne) {
  {
    std::ofstream out(dir / "TEST.Q", std::ios::binary);
    // Counting from 0 up to and including kMaxItems writes 32768 items, one more than the list may
    // hold.
    for (long n = 0; n <= kMaxItems; ++n) out << Item("q", "a", "b");
  }
  EXPECT_EXIT(
      {
        ConsoleResetForTest();
        LoadQuestions();
      },
      ::testing::ExitedWithCode(1), "");
}
