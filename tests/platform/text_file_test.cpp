#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/screen.h"
#include "platform/text_console.h"
#include "screen_on_exit.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPlace = "LoadQuestions";

// Each test works in a fresh directory of its own, the current directory while it runs.
class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    char pattern[] = "/tmp/typetest-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    fs::current_path(directory_);
    ConsoleResetForTest();
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(directory_);
  }

  static void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string Get(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  fs::path previous_;
  std::string directory_;
};

// One text of at most `maxChars`, the rest of the line left for the caller.
std::string ReadText(TextFile& file, std::size_t maxChars) {
  std::string text = "left over from before";
  TextFileReadText(file, maxChars, text, kPlace);
  return text;
}

// The texts of a file read as the question loader reads it: a text of at most `maxChars`, the
// rest of the line passed over, until the data has ended.
std::vector<std::string> ReadLines(const std::string& name, std::size_t maxChars) {
  TextFile file;
  EXPECT_TRUE(TextFileOpenRead(file, name));
  std::vector<std::string> lines;
  while (!TextFileAtEnd(file, kPlace)) {
    lines.push_back(ReadText(file, maxChars));
    TextFileSkipLine(file, kPlace);
  }
  TextFileClose(file, kPlace);
  return lines;
}

TEST_F(TextFileTest, ReadsLinesByTheDosRules) {
  // The reader's block is 64 KiB: these put a CR LF, a Ctrl-Z and a long line across its edge.
  const std::string edge(65535, 'e');
  struct Row {
    const char* name;
    std::string bytes;
    std::size_t maxChars;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {"CR LF ends a line", "one\r\ntwo\r\n", 80, {"one", "two"}},
      {"no line end at the end", "one\r\ntwo", 80, {"one", "two"}},
      {"CR alone ends a line", "one\rtwo\r", 80, {"one", "two"}},
      {"LF alone is a character", "a\nb\r\nc\n", 80, {"a\nb", "c\n"}},
      {"only one LF belongs to the CR", "ab\r\n\ncd", 80, {"ab", "\ncd"}},
      {"CR CR LF is an empty line", "ab\r\r\ncd", 80, {"ab", "", "cd"}},
      {"empty lines count", "\r\n\r\nx", 80, {"", "", "x"}},
      {"empty file", "", 80, {}},
      {"Ctrl-Z first",
       "\x1A"
       "ab\r\n",
       80,
       {}},
      {"Ctrl-Z inside a line ends the data",
       "ab\x1A"
       "cd\r\nef\r\n",
       80,
       {"ab"}},
      {"Ctrl-Z after a line end", "ab\r\n\x1A\r\ncd", 80, {"ab"}},
      {"longer line cut, its rest passed over", "abcdefg\r\nh", 5, {"abcde", "h"}},
      {"rest of a cut line stops at Ctrl-Z", "abcdefg\x1Ah", 5, {"abcde"}},
      {"bytes kept as they are",
       std::string("\x80\t\0\xFF \r\n", 7),
       80,
       {std::string("\x80\t\0\xFF ", 5)}},
      {"CR LF across the block edge", edge + "\r\nnext", 70000, {edge, "next"}},
      {"CR at the end of the block, LF after it",
       edge.substr(1) + "\r\nnext",
       70000,
       {edge.substr(1), "next"}},
      {"Ctrl-Z right after the block",
       edge + "\x1A"
              "more",
       70000,
       {edge}},
      {"long line cut across the block edge",
       edge + "tail\r\nnext",
       80,
       {edge.substr(0, 80), "next"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Put("TEST.Q", row.bytes);
    EXPECT_EQ(ReadLines("TEST.Q", row.maxChars), row.expected);
  }
}

TEST_F(TextFileTest, OnceTheDataHasEndedReadsGiveNothingAndTheCtrlZStays) {
  for (const std::string& bytes : {std::string("ab\x1A"
                                               "cd"),
                                   std::string("ab")}) {
    SCOPED_TRACE(bytes);
    Put("TEST.Q", bytes);
    TextFile file;
    ASSERT_TRUE(TextFileOpenRead(file, "TEST.Q"));
    EXPECT_FALSE(TextFileAtEnd(file, kPlace));
    EXPECT_EQ(ReadText(file, 80), "ab");
    for (int again = 0; again < 3; ++again) {
      EXPECT_TRUE(TextFileAtEnd(file, kPlace));
      TextFileSkipLine(file, kPlace);
      EXPECT_EQ(ReadText(file, 80), "");
    }
    TextFileClose(file, kPlace);
  }
}

TEST_F(TextFileTest, ManyLinesReadBackInOrder) {
  // A question file of 32767 items, each line a different length and end, read to the last.
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; i < 4 * 32767; ++i) {
    std::string line = std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x');
    expected.push_back(line.substr(0, 80));
    bytes += line + (i % 3 == 0 ? "\r" : "\r\n");
  }
  Put("TEST.Q", bytes);
  EXPECT_EQ(ReadLines("TEST.Q", 80), expected);
}

TEST_F(TextFileTest, OpenForReadingGivesFailureBackQuietly) {
  TextFile file;
  EXPECT_FALSE(TextFileOpenRead(file, "TEST.Q"));
  EXPECT_FALSE(TextFileOpenRead(file, "missing/TEST.Q"));
  fs::create_directory("TEST.Q.d");
  EXPECT_FALSE(TextFileOpenRead(file, "TEST.Q.d")) << "a directory is no file to read";
  EXPECT_EQ(file.descriptor, -1);
  // Nothing reached the screen: the caller decides what a missing file means.
  EXPECT_EQ(ConsoleScreen.cursorColumn, 1);
  EXPECT_EQ(ConsoleScreen.cursorRow, 1);
  EXPECT_EQ(ScreenCellAt(ConsoleScreen, 1, 1).character, ' ');
}

// A name that is a pipe with nobody at its other end must not hang the program in the open:
// reading finds the end at once, and creating fails as a write error. The alarm ends a child
// that hangs, which the exit code then shows.
TEST_F(TextFileTest, APipeNeverHangsTheOpen) {
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  EXPECT_EXIT(
      {
        alarm(5);
        TextFile file;
        const bool opened = TextFileOpenRead(file, "pipe");
        std::_Exit(opened && TextFileAtEnd(file, "LoadQuestions") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        alarm(5);
        ShowScreenOnExit();
        TextFile file;
        TextFileCreate(file, "pipe", "OpenResultFile");
      },
      ::testing::ExitedWithCode(101), "Runtime error 101 at OpenResultFile");
}

TEST_F(TextFileTest, FindNameTakesTheExactNameElseOneCaseInsensitiveMatch) {
  struct Row {
    const char* name;
    std::vector<std::string> present;  // UTF-8 names in the directory
    std::string asked;                 // CP437
    std::string expected;              // CP437
  };
  const Row rows[] = {
      {"exact name", {"TEST.Q", "test.q"}, "TEST.Q", "TEST.Q"},
      {"one match in other case", {"test.q", "other"}, "TEST.Q", "test.q"},
      {"mixed case", {"Test.Q"}, "TEST.Q", "Test.Q"},
      {"two matches: none chosen", {"test.q", "Test.q"}, "TEST.Q", "TEST.Q"},
      {"no match", {"TEST.QQ", "TEST"}, "TEST.Q", "TEST.Q"},
      // Only ASCII letters fold: the A umlaut is 0x8E in CP437 and C3 84 in UTF-8.
      {"non-ASCII kept, ASCII folded",
       {"\xC3\x84nderung.txt"},
       "\x8E"
       "NDERUNG.TXT",
       "\x8E"
       "nderung.txt"},
      {"non-ASCII case not folded",
       {"\xC3\xA4nderung.txt"},
       "\x8E"
       "NDERUNG.TXT",
       "\x8E"
       "NDERUNG.TXT"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const std::string& name : row.present) Put(name, "x");
    EXPECT_EQ(TextFileFindName(row.asked), row.expected);
    for (const std::string& name : row.present) fs::remove(name);
  }
  // A directory of the exact name is still the name: reading it is what fails.
  fs::create_directory("TEST.Q");
  Put("test.q", "x");
  EXPECT_EQ(TextFileFindName("TEST.Q"), "TEST.Q");
}

TEST_F(TextFileTest, WritesEveryByteUnchangedUnderTheUtf8Name) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) {
    for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
    bytes += "\r\n";
  }
  Put("\xC3\x84.QRS", "an older and much longer content that must be gone afterwards");

  TextFile file;
  TextFileCreate(file, "\x8E.QRS", "OpenResultFile");
  // Many small writes as the report makes them, past the writer's block size.
  for (std::size_t at = 0; at < bytes.size(); at += 7) {
    TextFileWrite(file, std::string_view(bytes).substr(at, 7), "SaveResults");
  }
  TextFileClose(file, "SaveResults");
  EXPECT_EQ(Get("\xC3\x84.QRS"), bytes);

  // And it reads back under its CP437 name.
  EXPECT_TRUE(TextFileOpenRead(file, "\x8E.QRS"));
  TextFileClose(file, "OpenResultFile");
}

TEST_F(TextFileTest, CreatedFilesTakeTheUsersUmask) {
  for (const mode_t mask : {022, 077, 0}) {
    SCOPED_TRACE(mask);
    const mode_t previous = umask(mask);
    TextFile file;
    TextFileCreate(file, "ALEX", "OpenResultFile");
    TextFileClose(file, "SaveResults");
    umask(previous);
    struct stat info;
    ASSERT_EQ(stat("ALEX", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    fs::remove("ALEX");
  }
}

TEST_F(TextFileTest, FailuresAfterOpeningAreRunTimeErrorsAtTheirPlace) {
  fs::create_directory("adir");
  Put("plain", "x");
  struct Row {
    const char* name;
    void (*action)();
    int number;
    const char* report;
  };
  const Row rows[] = {
      // Reading this process's memory from address 0 fails with EIO: a read error after the
      // open succeeded.
      {"a read that fails",
       [] {
         TextFile file;
         if (TextFileOpenRead(file, "/proc/self/mem")) TextFileAtEnd(file, "LoadQuestions");
       },
       100, "\\[Runtime error 100 at LoadQuestions\\.\\]"},
      {"disk full, found when the buffer goes out at close",
       [] {
         TextFile file;
         TextFileCreate(file, "/dev/full", "OpenResultFile");
         TextFileWrite(file, "Test results\r\n", "SaveResults");
         TextFileClose(file, "SaveResults");
       },
       101, "\\[Runtime error 101 at SaveResults\\.\\]"},
      {"disk full during a long write",
       [] {
         TextFile file;
         TextFileCreate(file, "/dev/full", "OpenResultFile");
         TextFileWrite(file, std::string(1 << 20, 'x'), "SaveResults");
       },
       101, "\\[Runtime error 101 at SaveResults\\.\\]"},
      {"creating in a folder that is not there",
       [] {
         TextFile file;
         TextFileCreate(file, "missing/ALEX", "OpenResultFile");
       },
       2, "\\[Runtime error 2 at OpenResultFile\\.\\]"},
      {"creating under a plain file",
       [] {
         TextFile file;
         TextFileCreate(file, "plain/ALEX", "OpenResultFile");
       },
       3, "\\[Runtime error 3 at OpenResultFile\\.\\]"},
      {"creating over a directory",
       [] {
         TextFile file;
         TextFileCreate(file, "adir", "OpenResultFile");
       },
       5, "\\[Runtime error 5 at OpenResultFile\\.\\]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          ShowScreenOnExit();
          row.action();
          std::fprintf(stderr, "no run-time error\n");
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(row.number), row.report);
  }
}

}  // namespace
