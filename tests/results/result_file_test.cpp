/*
 * Runs OpenResultFile against a real folder with the answers queued as keys, then checks the
 * settled name, the last prompt and the files left behind. The fixture makes a scratch folder the
 * current one, so the relative names used here land in it. Each row sets up its files, console,
 * prompt and user name before the call, and the folder is read back only after ResultFile is
 * closed.
 */
#include "results/result_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/prompt_line.h"
#include "platform/text_console.h"
#include "questionnaire/test_screen.h"

namespace fs = std::filesystem;

namespace {

// Each case runs in a folder of its own, as the program runs in the person's folder.
class OpenResultFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("result_file_test_" + std::to_string(::getpid()));
    // Clears what a broken-off run with the same process id may have left.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    previous_ = fs::current_path();
    fs::current_path(folder_);
  }
  void TearDown() override {
    // Step out first: removing the current folder can fail, and later tests would be left without
    // a valid one.
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }

  fs::path folder_, previous_;
};

// A missing file also reads as empty, so only the FolderNames check proves that the created file
// exists.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> FolderNames() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified; sorting lets a row list its expected names in plain byte
  // order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST_F(OpenResultFileTest, SettlesTheNameAsksWhereNeededAndCreatesTheFileEmpty) {
  struct Row {
    const char* name;
    std::string userName;
    std::vector<std::string> existing;  // files there before, each holding "old"
    std::string keys;                   // the answers typed
    std::string fileName;               // ResultFileName afterwards
    std::vector<std::string> folder;    // the folder afterwards
    std::string lastPrompt;
  };
  const std::string fileQuestion = "Please specify file name (default: RESULTS.QRS): ";
  // In "n\ry" the n keeps ALEX, Enter takes the default name, and y agrees to overwrite that one.
  // The 16 characters of "verylongname.txt" lose the last t before the repair, hence VERYLONG.TX
  // and not VERYLONG.TXT.
  const Row rows[] = {
      {"the person's name, no question", "Alex Sample", {}, "", "ALEX", {"ALEX"}, ""},
      {"a name beginning with a blank", " Ann", {}, "", "RESULTS.QRS", {"RESULTS.QRS"}, ""},
      {"no name: the file-name question, Enter",
       "",
       {},
       "\r",
       "RESULTS.QRS",
       {"RESULTS.QRS"},
       fileQuestion},
      {"existing file kept: no, then Enter",
       "Alex",
       {"ALEX"},
       "n\r",
       "RESULTS.QRS",
       {"ALEX", "RESULTS.QRS"},
       fileQuestion},
      {"both exist: asked again for the default",
       "Alex",
       {"ALEX", "RESULTS.QRS"},
       "n\ry",
       "RESULTS.QRS",
       {"ALEX", "RESULTS.QRS"},
       "File \"RESULTS.QRS\" already exists.  OK to overwrite it?"},
      {"existing file overwritten",
       "Alex",
       {"ALEX"},
       "Y",
       "ALEX",
       {"ALEX"},
       "File \"ALEX\" already exists.  OK to overwrite it?"},
      {"the cut to 15 comes first",
       "",
       {},
       "verylongname.txt\r",
       "VERYLONG.TX",
       {"VERYLONG.TX"},
       fileQuestion},
      {"upper-cased and repaired",
       "",
       {},
       "a:my*file.text\r",
       "A:MYFILE.TEX",
       {"A:MYFILE.TEX"},
       fileQuestion},
      {"lower-case default", "", {}, "results.qrs\r", "RESULTS.QRS", {"RESULTS.QRS"}, fileQuestion},
      {"two blanks", "", {}, "  \r", "RESULTS.QRS", {"RESULTS.QRS"}, fileQuestion},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const fs::directory_entry& entry : fs::directory_iterator(".")) fs::remove(entry.path());
    // The temporary stream closes at the end of the statement, so "old" is on disk before
    // OpenResultFile looks.
    for (const std::string& name : row.existing) std::ofstream(name, std::ios::binary) << "old";
    ConsoleResetForTest();
    ConsoleGotoXY(1, 23);
    SavePromptPosition();
    // Prompt keeps its text between rows; cleared, it stays empty when no question is asked, as
    // the first two rows expect.
    Prompt = "";
    UserName = row.userName;
    ConsoleFeedKeys(row.keys);

    OpenResultFile();
    TextFileClose(ResultFile, "SaveResults");

    EXPECT_EQ(ResultFileName, row.fileName);
    EXPECT_EQ(Prompt, row.lastPrompt);
    EXPECT_EQ(FolderNames(), row.folder);
    for (const std::string& name : row.folder) {
      // An overwritten file must have lost its "old", while a file the person chose to keep must
      // still hold it.
      const bool created = name == row.fileName;
      EXPECT_EQ(ReadBytes(name), created ? "" : "old") << name;
    }
  }
}
