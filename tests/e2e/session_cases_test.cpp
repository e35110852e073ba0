// Plays every folder under cases/ through the real program in a pty: the keys of its `session`
// file, the screen rows, cursor and files it expects. The format is in cases/README.md.

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "private_spooler.h"
#include "pty_session.h"

namespace {

namespace fs = std::filesystem;

// The error_code form gives an empty range when the folder cannot be opened, so the list is then
// empty and nothing is thrown.
std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(E2E_CASES_DIR, error)) {
    if (entry.is_directory() && fs::exists(entry.path() / "session"))
      names.push_back(entry.path().filename().string());
  }
  // A directory is walked in no promised order; sorting keeps the order of the tests steady.
  std::sort(names.begin(), names.end());
  return names;
}

// Words separated by blanks; a word in double quotes may hold blanks, and \" inside it. Escapes
// are decoded in every word.
std::vector<std::string> SplitWords(const std::string& line, std::string& error) {
  // `error` is written only on failure, so the caller passes it in empty. The line `keys "a b"`
  // gives the two words `keys` and `a b`.
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    // Holds the word with its escapes still in place, because a backslash decides whether a quote
    // ends the word; decoding waits until the end is found.
    std::string raw;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '\\' && i + 1 < line.size()) {
          raw += line.substr(i, 2);
          i += 2;
        } else if (line[i] == '"') {
          // The closing quote ends the word even when no blank follows: `"a"b` makes two words.
          ++i;
          closed = true;
          break;
        } else {
          raw += line[i++];
        }
      }
      if (!closed) error = "unclosed quote";
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') raw += line[i++];
    }
    // Pushed even when empty, so `""` counts as an argument, as for a row expected to be blank.
    words.push_back(PtyDecodeEscapes(raw));
  }
  return words;
}

// Returns 0 for an unknown name, which the `signal` step turns into a failure before anything is
// sent.
int SignalNamed(const std::string& name) {
  if (name == "TERM") return SIGTERM;
  if (name == "INT") return SIGINT;
  if (name == "HUP") return SIGHUP;
  if (name == "QUIT") return SIGQUIT;
  if (name == "KILL") return SIGKILL;
  return 0;
}

// Lets the `exit` step tell an exit code from a signal name. An empty word or one with a sign is
// not a number.
bool IsNumber(const std::string& word) {
  return !word.empty() &&
         std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Screen text for comparison: trailing blanks of each row and trailing empty rows cut.
std::string NormalScreen(const std::string& text) {
  // Empty rows are held in `pendingEmpty` until a row with text follows, so inner ones survive and
  // those at the end are lost: "a  \n\nb\n\n" becomes "a\n\nb\n".
  std::istringstream in(text);
  std::string line, out, pendingEmpty;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // For a row of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // row is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    if (line.empty()) {
      pendingEmpty += "\n";
    } else {
      out += pendingEmpty + line + "\n";
      pendingEmpty.clear();
    }
  }
  return out;
}

std::string FirstDifference(const std::string& expected, const std::string& actual) {
  // When one text is the start of the other, this stops at the end of the shorter one.
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  // Shows up to 20 bytes before the difference: one at byte 50 prints bytes 30 to 89. `from` is
  // never past the end of either text, as substr requires.
  const std::size_t from = at > 20 ? at - 20 : 0;
  return "first difference at byte " + std::to_string(at) + "\n  expected: ..." +
         PtyEscapeBytes(std::string_view(expected).substr(from, 60)) + "\n    actual: ..." +
         PtyEscapeBytes(std::string_view(actual).substr(from, 60));
}

// A case's private print server, there from its `spooler` step to the end of the case.
struct CaseSpooler {
  CaseSpooler() = default;
  // The destructor removes the server, so a copy would remove it a second time.
  CaseSpooler(const CaseSpooler&) = delete;
  CaseSpooler& operator=(const CaseSpooler&) = delete;
  ~CaseSpooler() {
    // Runs on every way out of the test body, including a failed ASSERT_ or an early return.
    if (started) SpoolerRemove(spooler);
  }
  PrivateSpooler spooler;
  bool started = false;
};

// Jobs that have gone through the capture backend: one line each in its ".jobs" companion.
int CompletedJobs(const PrivateSpooler& spooler) {
  // Counting line ends leaves out a line whose newline has not been written yet.
  const std::string lines = ReadWholeFile(spooler.capturePath + ".jobs");
  return static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
}

class SessionCase : public ::testing::TestWithParam<std::string> {};

// Steps run in the order of the file. A failed ASSERT_ or a `return` ends the case at that step,
// while a failed EXPECT_ is recorded and the next step still runs.
TEST_P(SessionCase, PlaysThroughTheProgram) {
  const fs::path folder = fs::path(E2E_CASES_DIR) / GetParam();
  TemporaryDirectory work;
  // With an empty path TEST.Q would be copied into the test process's own current directory.
  ASSERT_FALSE(work.path.empty());
  // The program meets only what the case gives it: TEST.Q, and whatever lies in given/.
  if (fs::exists(folder / "TEST.Q"))
    fs::copy_file(folder / "TEST.Q", fs::path(work.path) / "TEST.Q");
  if (fs::is_directory(folder / "given"))
    fs::copy(folder / "given", work.path, fs::copy_options::recursive);

  PtyOptions options;
  options.argv = {TYPETEST_BINARY};
  options.workingDirectory = work.path;
  // Locals are destroyed in reverse order: the session first, then the print server its program
  // uses, and the working folder last.
  CaseSpooler printer;
  PtySession session;
  bool started = false;
  // The program is started by the first step that needs it, so the steps before can still fill in
  // `options`. Later calls only report that it runs.
  auto start = [&]() {
    if (!started) started = PtyStart(session, options);
    return started;
  };

  std::ifstream script(folder / "session");
  std::string line;
  int lineNumber = 0;
  while (std::getline(script, line)) {
    // Blank lines and comments are counted too, so the number in the trace matches the line in the
    // file.
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string error;
    const std::vector<std::string> words = SplitWords(line, error);
    // This comes before the check of `error`, so an unclosed quote inside a comment does no harm.
    if (words.empty() || words[0][0] == '#') continue;
    SCOPED_TRACE(GetParam() + "/session:" + std::to_string(lineNumber) + ": " + line);
    ASSERT_TRUE(error.empty()) << error;
    const std::string& command = words[0];
    // A missing argument reads as an empty string, which `number` turns into 0.
    auto argument = [&](std::size_t n) -> std::string {
      return n < words.size() ? words[n] : std::string();
    };
    auto number = [&](std::size_t n) { return std::atoi(argument(n).c_str()); };
    // The count must be exact, and `words` includes the command itself: `size 80 25` is three
    // words and passes needs(2). On false the caller returns, which ends the case.
    auto needs = [&](std::size_t count) {
      if (words.size() == count + 1) return true;
      ADD_FAILURE() << command << " takes " << count << " argument(s)";
      return false;
    };

    if (command == "size") {
      if (!needs(2)) return;
      // Before the start the size is only noted for PtyStart; afterwards the running terminal is
      // resized. Columns come first in both.
      if (!started) {
        options.columns = number(1);
        options.rows = number(2);
      } else {
        PtyResize(session, number(1), number(2));
      }
    } else if (command == "env") {
      if (!needs(1)) return;
      // The environment is handed over when the program starts, so a later entry would never reach
      // it.
      ASSERT_FALSE(started) << "env must come before the program starts";
      options.environment.push_back(argument(1));
    } else if (command == "spooler") {
      if (!needs(0)) return;
      ASSERT_FALSE(started) << "spooler must come before the program starts";
      std::string error;
      ASSERT_TRUE(SpoolerStart(printer.spooler, true, error)) << error;
      // Set only once the server has started, so the destructor does not remove one that never
      // did.
      printer.started = true;
      // What SpoolerUseForClients does to this process, given to the program alone, so that no
      // other case meets this server.
      options.environment.push_back("CUPS_SERVER=" + printer.spooler.socketPath);
      options.environment.push_back("PRINTER=" + printer.spooler.queue);
      options.environment.push_back("LPDEST");
      options.environment.push_back("HOME=" + printer.spooler.directory);
    } else if (command == "symlink") {
      if (!needs(2)) return;
      std::error_code linkError;
      // The step names the link first and its target second, the reverse of create_symlink. The
      // target is stored as written, so a relative one is resolved from the folder the link is in.
      fs::create_symlink(argument(2), fs::path(work.path) / argument(1), linkError);
      ASSERT_FALSE(linkError) << linkError.message();
    } else if (command == "keys") {
      // The count is checked first, so a malformed step does not start the program. SplitWords has
      // already decoded the escapes, so the argument holds the bytes to send.
      if (!needs(1) || !start()) return;
      PtyWrite(session, argument(1));
    } else if (command == "wait") {
      if (!start() || !PtySync(session)) return;
    } else if (command == "signal") {
      if (!needs(1) || !start()) return;
      ASSERT_NE(SignalNamed(argument(1)), 0) << "unknown signal " << argument(1);
      PtySignal(session, SignalNamed(argument(1)));
    } else if (command == "exit") {
      if (!needs(1) || !start() || !PtyWaitExit(session)) return;
      // `exit 0` is compared with "exit 0", and `exit TERM` with "signal 15", the number of
      // SIGTERM.
      const std::string want = argument(1);
      if (IsNumber(want)) {
        EXPECT_EQ(PtyStatusText(session), "exit " + want) << PtyScreenDump(session);
      } else {
        EXPECT_EQ(PtyStatusText(session), "signal " + std::to_string(SignalNamed(want)))
            << PtyScreenDump(session);
      }
      // However it ended, the terminal is given back as it was.
      EXPECT_EQ(PtyTerminalModes(session), session.modesAtStart);
      EXPECT_TRUE(PtyAutowrapOn(session)) << "autowrap left off";
      EXPECT_TRUE(session.cursorVisible) << "cursor left hidden";
    } else if (command == "expect-row") {
      // Like the other expect steps, this syncs with the program before it looks, and a failed
      // sync ends the case.
      if (!needs(2) || !start() || !PtySync(session)) return;
      EXPECT_TRUE(PtyRowIs(session, number(1), argument(2)));
    } else if (command == "expect-cursor") {
      if (!needs(2) || !start() || !PtySync(session)) return;
      EXPECT_EQ(PtyCursor(session), (PtyPosition{number(1), number(2)})) << PtyScreenDump(session);
    } else if (command == "expect-colours") {
      if (!needs(2) || !start() || !PtySync(session)) return;
      EXPECT_EQ(PtyColourRuns(session, number(1)), argument(2)) << PtyScreenDump(session);
    } else if (command == "expect-highlight") {
      if (!needs(2) || !start() || !PtySync(session)) return;
      EXPECT_EQ(PtyHighlightedRuns(session, number(1)), argument(2)) << PtyScreenDump(session);
    } else if (command == "expect-screen") {
      if (!needs(1) || !start() || !PtySync(session)) return;
      bool found = false;
      const std::string expected = ReadWholeFile((folder / argument(1)).string(), &found);
      // Without this a missing file would be compared as if an empty screen were expected.
      ASSERT_TRUE(found) << "no file " << argument(1) << " in the case";
      EXPECT_EQ(NormalScreen(PtyScreenText(session)), NormalScreen(expected))
          << PtyScreenDump(session);
    } else if (command == "expect-file") {
      if (!needs(2) || !start() || !PtySync(session)) return;
      bool expectedFound = false, actualFound = false;
      const std::string expected = ReadWholeFile((folder / argument(2)).string(), &expectedFound);
      const std::string actual = ReadWholeFile(work.path + "/" + argument(1), &actualFound);
      // A file missing from the case is a mistake in the case and stops it; one the program did
      // not write is a failed expectation.
      ASSERT_TRUE(expectedFound) << "no file " << argument(2) << " in the case";
      EXPECT_TRUE(actualFound) << "the program wrote no file " << argument(1);
      // Compared byte for byte, through EXPECT_TRUE so that a failure prints only the stretch
      // around the first difference and not both files.
      EXPECT_TRUE(actual == expected) << argument(1) << ": " << FirstDifference(expected, actual);
    } else if (command == "expect-no-file") {
      if (!needs(1) || !start() || !PtySync(session)) return;
      EXPECT_FALSE(fs::exists(fs::path(work.path) / argument(1)));
    } else if (command == "expect-printout") {
      if (!needs(2) || !start() || !PtySync(session)) return;
      ASSERT_TRUE(printer.started) << "expect-printout needs a spooler step";
      bool found = false;
      const std::string expected = ReadWholeFile((folder / argument(2)).string(), &found);
      ASSERT_TRUE(found) << "no file " << argument(2) << " in the case";
      const int jobs = number(1);
      // lp has handed the jobs over when the program goes on; the server may still be at them.
      EXPECT_TRUE(SpoolerWaitForJobs(printer.spooler, jobs, 10000)) << SpoolerLog(printer.spooler);
      // The count must match exactly, so a job too many fails as well.
      EXPECT_EQ(CompletedJobs(printer.spooler), jobs);
      const std::string printed = SpoolerCapturedBytes(printer.spooler);
      EXPECT_TRUE(printed == expected) << "printout: " << FirstDifference(expected, printed);
    } else if (command == "expect-bells") {
      if (!needs(1) || !start() || !PtySync(session)) return;
      // This is the session's running total; no step here sets it back.
      EXPECT_EQ(session.bells, number(1));
    } else {
      ADD_FAILURE() << "unknown step " << command;
      return;
    }
  }
  // The count stays 0 when the file is empty and also when it could not be opened.
  EXPECT_GT(lineNumber, 0) << "empty session file";
}

// GoogleTest allows only letters, digits and underscores in these names, so `two-pages` becomes
// `two_pages`. Names must also be unique, so folders `a-b` and `a_b` cannot both exist.
INSTANTIATE_TEST_SUITE_P(Cases, SessionCase, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });
// GoogleTest otherwise reports a failure when CaseNames finds no case at all.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SessionCase);

}  // namespace
