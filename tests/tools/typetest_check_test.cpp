// typetest-check run as its users run it: a question file in a fresh directory, the checker's
// output and exit status read back.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

struct ItemLines {
  std::string question;
  std::string choiceA;
  std::string choiceB;
  std::string separator;
};

/// `count` well-formed items; item n says its number in each text.
std::vector<ItemLines> StandardItems(int count) {
  std::vector<ItemLines> items;
  for (int n = 1; n <= count; ++n) {
    const std::string number = std::to_string(n);
    items.push_back(
        {"Question " + number + "?", "Answer a of " + number, "Answer b of " + number, ""});
  }
  return items;
}

/// The items as a DOS text file: every line, the separators included, ends in CR LF.
std::string QuestionFile(const std::vector<ItemLines>& items) {
  std::string text;
  for (const ItemLines& item : items) {
    // The order of this list is the order of the lines in the file.
    for (const std::string* line :
         {&item.question, &item.choiceA, &item.choiceB, &item.separator}) {
      text += *line + "\r\n";
    }
  }
  return text;
}

// The clean starting point of most cases: 280 lines, with the 70 items the checker expects.
std::string Standard70() { return QuestionFile(StandardItems(70)); }

// One run's results; the two streams are kept apart because findings belong on standard output and
// failures to read a file on standard error.
struct CheckerRun {
  int exitStatus = -1;
  std::string out;
  std::string err;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Opening for output empties an existing file, so each table row replaces the TEST.Q of the row
// before.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

/// A fresh directory for the files of one test, removed with them afterwards.
class CheckerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so it needs a writable string and not a literal.
    std::string pattern = (fs::temp_directory_path() / "typetest-check-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  /// Runs the checker in the test's directory with `arguments` (already quoted for the shell).
  CheckerRun Run(const std::string& arguments) {
    const fs::path out = dir_ / ".out";
    const fs::path err = dir_ / ".err";
    // Changing directory first lets a test pass a bare name such as TEST.Q, which the checker then
    // repeats in its messages. The directory is put in single quotes, so its path must not contain
    // one.
    const std::string command = "cd '" + dir_.string() + "' && '" TYPETEST_CHECK "' " + arguments +
                                " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    CheckerRun run;
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    // Both capture files lie in the test's own directory and are taken away after reading, leaving
    // only what the test put there.
    fs::remove(out);
    fs::remove(err);
    return run;
  }

  fs::path dir_;
};

// One question file and the complete output it must give. The bytes come from a plain function
// pointer, so the lambdas in the table cannot capture anything.
struct FileCase {
  const char* name;
  std::string (*bytes)();
  const char* expectedOutput;
  int expectedStatus;
};

const FileCase kFileCases[] = {
    {"seventy clean items", Standard70, "TEST.Q: 70 items, no findings\n", 0},
    {"a Ctrl-Z as the very last byte", [] { return Standard70() + "\x1A"; },
     "TEST.Q: 70 items, no findings\n", 0},
    {"texts that exactly fill the frame",
     [] {
       auto items = StandardItems(70);
       // The largest lengths without a finding; the rows with 64 and 63 characters further down
       // lie just past them.
       items[2] = {std::string(63, 'q'), std::string(62, 'a'), std::string(62, 'b'), ""};
       return QuestionFile(items);
     },
     "TEST.Q: 70 items, no findings\n", 0},
    {"a separator of blanks",
     [] {
       auto items = StandardItems(70);
       // Blanks alone still count as an empty separator, unlike the text in a later row.
       items[5].separator = "   ";
       return QuestionFile(items);
     },
     "TEST.Q: 70 items, no findings\n", 0},
    {"code page 437 letters above 127",
     [] {
       auto items = StandardItems(70);
       // 82 and 9C are UTF-8 continuation bytes with no lead byte before them, so they must not be
       // taken for UTF-8.
       items[0].question = "Caf\x82 or tea? \x9C";
       return QuestionFile(items);
     },
     "TEST.Q: 70 items, no findings\n", 0},
    {"a question one cell wider than the frame",
     [] {
       auto items = StandardItems(70);
       items[2].question = std::string(64, 'q');
       return QuestionFile(items);
     },
     "TEST.Q:9: question is 64 characters; the frame shows 63\n"
     "TEST.Q: 70 items, 1 finding\n",
     1},
    {"answers one cell wider than the frame",
     [] {
       auto items = StandardItems(70);
       items[4].choiceA = std::string(63, 'a');
       items[4].choiceB = std::string(70, 'b');
       return QuestionFile(items);
     },
     "TEST.Q:18: answer (a) is 63 characters; the frame shows 62\n"
     "TEST.Q:19: answer (b) is 70 characters; the frame shows 62\n"
     "TEST.Q: 70 items, 2 findings\n",
     1},
    {"a line the loader cuts at 80",
     [] {
       auto items = StandardItems(70);
       // The width is measured after the cut: 95 characters are read as 80, and those 80 are
       // compared with the frame's 63. One line thus gives two findings.
       items[1].question = std::string(95, 'q');
       return QuestionFile(items);
     },
     "TEST.Q:5: line is 95 characters; only the first 80 are read\n"
     "TEST.Q:5: question is 80 characters; the frame shows 63\n"
     "TEST.Q: 70 items, 2 findings\n",
     1},
    {"text on a separator line",
     [] {
       auto items = StandardItems(70);
       items[1].separator = "oops";
       return QuestionFile(items);
     },
     "TEST.Q:8: separator line holds text, which the program passes over (is a line missing or "
     "one too many above?)\n"
     "TEST.Q: 70 items, 1 finding\n",
     1},
    {"a missing separator shifts the items after it",
     [] {
       std::string text = QuestionFile(StandardItems(70));
       const std::string gap = "Answer b of 69\r\n\r\n";
       return text.replace(text.find(gap), gap.size(), "Answer b of 69\r\n");
     },
     "TEST.Q:276: separator line holds text, which the program passes over (is a line missing "
     "or one too many above?)\n"
     "TEST.Q:279: answer (b) of item 70 is empty\n"
     "TEST.Q: 70 items, 2 findings\n",
     1},
    {"Unix line ends",
     [] {
       std::string text = Standard70();
       std::string unix;
       for (char c : text) {
         // Without any CR the whole file is one line and so one item, which is why the count is
         // reported as well.
         if (c != '\r') unix += c;
       }
       return unix;
     },
     "TEST.Q:1: lines end in LF alone, not CR LF: the program reads the whole file as one line, "
     "so as one item (convert it with unix2dos)\n"
     "TEST.Q: holds 1 item, but the introduction says there are 70\n"
     "TEST.Q: 1 item, 2 findings\n",
     1},
    {"one line ending in LF alone",
     [] {
       std::string text = Standard70();
       const std::string line = "Answer a of 70\r\n";
       return text.replace(text.find(line), line.size(), "Answer a of 70\n");
     },
     "TEST.Q:278: line ends in LF alone, not CR LF; the program joins the next line to it\n"
     "TEST.Q:280: answer (b) of item 70 is empty\n"
     "TEST.Q: 70 items, 2 findings\n",
     1},
    {"an empty line after the last item", [] { return Standard70() + "\r\n"; },
     "TEST.Q:281: item 71 is empty (a line after the last item's separator makes one more "
     "item)\n"
     "TEST.Q: holds 71 items, but the introduction says there are 70\n"
     "TEST.Q: 71 items, 2 findings\n",
     1},
    {"a Ctrl-Z with text after it", [] { return Standard70() + "\x1Atail\r\n"; },
     "TEST.Q:281: Ctrl-Z ends the data here; the 6 bytes after it are not read\n"
     "TEST.Q: 70 items, 1 finding\n",
     1},
    {"UTF-8 where code page 437 is read",
     [] {
       auto items = StandardItems(70);
       // Columns count from 1, so the first pair follows three letters at column 4. The second
       // pair is not described, only counted as 1 more on the line.
       items[0].question = "Caf\xC3\xA9 or th\xC3\xA9?";
       // This character has no place in code page 437, so the message offers no replacement byte,
       // unlike the one for item 1.
       items[9].choiceB = "Euro \xE2\x82\xAC";
       return QuestionFile(items);
     },
     "TEST.Q:1: bytes C3 A9 at column 4 look like UTF-8 for U+00E9; the program reads code page "
     "437 and shows 2 characters (code page 437 has it as byte 82); 1 more on the line\n"
     "TEST.Q:39: bytes E2 82 AC at column 6 look like UTF-8 for U+20AC; the program reads code "
     "page 437 and shows 3 characters (code page 437 has no such character)\n"
     "TEST.Q: 70 items, 2 findings\n",
     1},
    {"a tab in a question",
     [] {
       auto items = StandardItems(70);
       // Eight letters come before the tab, which puts it at column 9.
       items[0].question = "Question\t1?";
       return QuestionFile(items);
     },
     "TEST.Q:1: tab at column 9; the screen shows it as a symbol\n"
     "TEST.Q: 70 items, 1 finding\n",
     1},
    {"an empty question",
     [] {
       auto items = StandardItems(70);
       // The question's line stays in the file with nothing but its CR LF, so the lines after it
       // do not shift.
       items[3].question = "";
       return QuestionFile(items);
     },
     "TEST.Q:13: question of item 4 is empty\n"
     "TEST.Q: 70 items, 1 finding\n",
     1},
    {"sixty-nine items", [] { return QuestionFile(StandardItems(69)); },
     "TEST.Q: holds 69 items, but the introduction says there are 70\n"
     "TEST.Q: 69 items, 1 finding\n",
     1},
    {"an empty file", [] { return std::string(); },
     "TEST.Q: item 1 is empty\n"
     "TEST.Q: holds 1 item, but the introduction says there are 70\n"
     "TEST.Q: 1 item, 2 findings\n",
     1},
    {"as many items as the program takes", [] { return QuestionFile(StandardItems(32767)); },
     "TEST.Q: holds 32767 items, but the introduction says there are 70\n"
     "TEST.Q: 32767 items, 1 finding\n",
     1},
    {"one item more than the program takes", [] { return QuestionFile(StandardItems(32768)); },
     "TEST.Q: more than 32767 items; the program refuses the file and ends with exit code 1\n"
     "TEST.Q: more than 32767 items, 1 finding\n",
     1},
};

TEST_F(CheckerTest, ReportsEachFindingWithItsLine) {
  for (const FileCase& row : kFileCases) {
    SCOPED_TRACE(row.name);
    WriteFile(dir_ / "TEST.Q", row.bytes());
    const CheckerRun run = Run("TEST.Q");
    EXPECT_EQ(run.out, row.expectedOutput);
    // Findings are results and not errors, so standard error stays empty even when the status is
    // 1.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitStatus, row.expectedStatus);
  }
}

TEST_F(CheckerTest, OutputIsPlainAscii) {
  auto items = StandardItems(70);
  // Mixes a UTF-8 pair, a lone high byte, a control character, a tab and 90 more high bytes. That
  // makes 95 bytes, past the limit of 80, so several kinds of message have a chance to echo raw
  // input.
  items[0].question = "\xC3\xA9\x82\x01\t" + std::string(90, '\xDB');
  WriteFile(dir_ / "TEST.Q", QuestionFile(items));
  const CheckerRun run = Run("TEST.Q");
  EXPECT_EQ(run.exitStatus, 1);
  // An empty output would pass the loop below without checking anything.
  EXPECT_NE(run.out, "");
  for (char c : run.out) {
    const unsigned char byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7F)) << run.out;
  }
}

TEST_F(CheckerTest, UnreadableFilesGiveStatusTwoAndAMessage) {
  // A directory exists but holds no text; it must not pass for an empty file, which would give
  // findings and status 1.
  fs::create_directory(dir_ / "folder");
  struct Row {
    const char* argument;
    const char* reason;
  };
  const Row rows[] = {{"missing.q", "No such file or directory"}, {"folder", "Is a directory"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.argument);
    const CheckerRun run = Run(row.argument);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("typetest-check: ") + row.argument +
                           ": cannot read it: " + row.reason + "\n");
  }
}

TEST_F(CheckerTest, WithoutArgumentsChecksTheFileTheProgramWouldOpen) {
  // The program finds TEST.Q whatever the case of its name; so does the checker.
  WriteFile(dir_ / "test.q", QuestionFile(StandardItems(69)));
  CheckerRun run = Run("");
  // The messages carry the name as found on disk, in lower case, not the TEST.Q that was looked
  // for.
  EXPECT_EQ(run.out,
            "test.q: holds 69 items, but the introduction says there are 70\n"
            "test.q: 69 items, 1 finding\n");
  EXPECT_EQ(run.exitStatus, 1);

  fs::remove(dir_ / "test.q");
  run = Run("");
  EXPECT_EQ(run.exitStatus, 2);
  // With no file under any spelling, the message falls back on the name in capitals.
  EXPECT_NE(run.err.find("TEST.Q: cannot read it"), std::string::npos) << run.err;
}

TEST_F(CheckerTest, SeveralFilesTakeTheWorstStatus) {
  WriteFile(dir_ / "good.q", Standard70());
  WriteFile(dir_ / "short.q", QuestionFile(StandardItems(10)));
  CheckerRun run = Run("good.q short.q");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out,
            "good.q: 70 items, no findings\n"
            "short.q: holds 10 items, but the introduction says there are 70\n"
            "short.q: 10 items, 1 finding\n");
  // The unreadable file comes first, so its status 2 must survive both the clean file and the one
  // with findings that follow.
  run = Run("missing.q good.q short.q");
  EXPECT_EQ(run.exitStatus, 2);
}

TEST_F(CheckerTest, NamesOutsideAsciiReachTheRightFile) {
  // The loader takes code page 437 names; a UTF-8 name must still open the very file.
  const std::string name = "\xC3\xA9t\xC3\xA9.q";
  WriteFile(dir_ / name, Standard70());
  const CheckerRun run = Run("'" + name + "'");
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  // The name comes back byte for byte as it was given, not converted to code page 437.
  EXPECT_EQ(run.out, name + ": 70 items, no findings\n");
}

TEST_F(CheckerTest, TheShippedQuestionFilePasses) {
  // Run changes to the temporary directory first, so TYPETEST_SOURCE_DIR has to be an absolute
  // path. The quotes are for the shell and do not appear in the output.
  const CheckerRun run = Run("'" TYPETEST_SOURCE_DIR "/data/TEST.Q'");
  EXPECT_EQ(run.out, TYPETEST_SOURCE_DIR "/data/TEST.Q: 70 items, no findings\n");
  EXPECT_EQ(run.exitStatus, 0);
}

}  // namespace
