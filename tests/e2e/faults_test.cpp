// Faults and load, end to end: the real program in a pty, read back through libvterm, meeting a
// full disk, names that are directories, printers that fail, signals, a terminal that shrinks,
// and storms of keys. Each test checks what a person would see, the exit code, the terminal's
// modes afterwards (stty -a), and what is left in the folder and the process table.
//
// Nothing here waits a fixed time for the program: every step syncs on the program waiting for
// input or ending, with limits generous enough for the sanitizer build.

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "private_spooler.h"
#include "pty_session.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Loading 30000 items or taking a thousand keys may take a while under the sanitizers.
constexpr milliseconds kSlowStep{120000};

// ---- Question files -------------------------------------------------------------------------

// Texts of three lengths in turn, so that a short text after a long one shows any remnant the
// blanking left.
std::string QuestionOf(int number) {
  static const char* const kTails[] = {"", " of a longer kind, to be blanked", " of middle size"};
  return "Question " + std::to_string(number) + kTails[number % 3];
}
std::string ChoiceAOf(int number) {
  return "First choice " + std::to_string(number) + (number % 2 == 0 ? " with more words" : "");
}
std::string ChoiceBOf(int number) {
  return "Second " + std::to_string(number) + (number % 4 == 1 ? " and a long tail to it" : "");
}

std::string QuestionFile(int items) {
  std::string text;
  for (int n = 1; n <= items; ++n)
    text += QuestionOf(n) + "\r\n" + ChoiceAOf(n) + "\r\n" + ChoiceBOf(n) + "\r\n\r\n";
  return text;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The results file of a person named Ann who answered all 70 items (a), as it must be byte for
// byte: CR LF lines, the last line unended.
const std::string kAnnAllA =
    "                 Test results for Ann\r\n"
    "\r\n"
    "         1. a     2. a     3. a     4. a     5. a     6. a     7. a    \r\n"
    "         8. a     9. a    10. a    11. a    12. a    13. a    14. a    \r\n"
    "        15. a    16. a    17. a    18. a    19. a    20. a    21. a    \r\n"
    "        22. a    23. a    24. a    25. a    26. a    27. a    28. a    \r\n"
    "        29. a    30. a    31. a    32. a    33. a    34. a    35. a    \r\n"
    "        36. a    37. a    38. a    39. a    40. a    41. a    42. a    \r\n"
    "        43. a    44. a    45. a    46. a    47. a    48. a    49. a    \r\n"
    "        50. a    51. a    52. a    53. a    54. a    55. a    56. a    \r\n"
    "        57. a    58. a    59. a    60. a    61. a    62. a    63. a    \r\n"
    "        64. a    65. a    66. a    67. a    68. a    69. a    70. a    \r\n"
    "        \r\n"
    "     Extroverted/Introverted [E/I] scale:  E = 10 [100%]  I =  0   [0%]\r\n"
    "     Sensation/Intuition [S/N] scale:      S = 20 [100%]  N =  0   [0%]\r\n"
    "     Thinking/Feeling [T/F] scale:         T = 20 [100%]  F =  0   [0%]\r\n"
    "     Judgement/Perception [J/P] scale:     J = 20 [100%]  P =  0   [0%]\r\n"
    "\r\n"
    "     The Verandelholm personality type is:  ESTJ -- The \"Administrator\".\r\n"
    "     This type represents about 14% of the population.  See Page 188.\r\n"
    "\r\n"
    "     The Temperament type is: SJ (Epimethean/Melancholic) 37.5%, Page 39.";

// ---- Running the program --------------------------------------------------------------------

// One run: a folder of its own holding the program's working directory `work` and whatever the
// test puts beside it (fake programs, a spooler's files), so nothing the program does to its
// folder can be confused with the test's own files.
struct ProgramRun {
  TemporaryDirectory folder;
  std::string work;
  PtyOptions options;
  PtySession session;
};

void Prepare(ProgramRun& run, int items) {
  run.work = run.folder.path + "/work";
  fs::create_directory(run.work);
  if (items > 0) WriteFile(run.work + "/TEST.Q", QuestionFile(items));
  run.options.argv = {TYPETEST_BINARY};
  run.options.workingDirectory = run.work;
}

bool Launch(ProgramRun& run) {
  return PtyStart(run.session, run.options) && PtySync(run.session, kSlowStep);
}

bool Type(ProgramRun& run, std::string_view keys, milliseconds timeout = kPtyTimeout) {
  PtyWrite(run.session, keys);
  return PtySync(run.session, timeout);
}

// From the start to the first item of the test.
bool StartTest(ProgramRun& run, const std::string& name) {
  return Launch(run) && Type(run, "Y") && Type(run, name + "\r");
}

// Ann's run up to the print question: every one of 70 items answered (a), so the report fills
// rows 1-22 and the prompt line is row 23.
bool AnnAtThePrintQuestion(ProgramRun& run) {
  return StartTest(run, "Ann") && Type(run, std::string(70, 'a'));
}

std::string Dump(const ProgramRun& run) { return PtyScreenDump(run.session); }

// The terminal as the program found it: the same modes, autowrap and the cursor on, the normal
// screen.
void ExpectTerminalGivenBack(const ProgramRun& run) {
  EXPECT_EQ(PtyTerminalModes(run.session), run.session.modesAtStart);
  EXPECT_TRUE(PtyAutowrapOn(run.session)) << "autowrap left off\n" << Dump(run);
  EXPECT_TRUE(run.session.cursorVisible) << "cursor left hidden\n" << Dump(run);
  EXPECT_FALSE(run.session.alternateScreen) << Dump(run);
}

// Every process there is, with its parent and its session.
struct ProcessEntry {
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t session = 0;
};

std::vector<ProcessEntry> AllProcesses() {
  std::vector<ProcessEntry> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::ifstream in("/proc/" + name + "/stat");
    std::string stat;
    std::getline(in, stat);
    // pid (comm) state ppid pgrp session: comm may hold blanks and parentheses.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    long parent = 0, group = 0, session = 0;
    if (rest >> state >> parent >> group >> session)
      found.push_back({std::stoi(name), static_cast<pid_t>(parent), static_cast<pid_t>(session)});
  }
  closedir(proc);
  return found;
}

// The processes of a session: the program leads the session of its terminal, so anything it
// started and left behind there (other than what made a session of its own) shows.
std::vector<pid_t> ProcessesOfSession(pid_t session) {
  std::vector<pid_t> found;
  for (const ProcessEntry& p : AllProcesses())
    if (p.session == session) found.push_back(p.pid);
  return found;
}

// The children of a process, zombies included.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> found;
  for (const ProcessEntry& p : AllProcesses())
    if (p.parent == parent) found.push_back(p.pid);
  return found;
}

bool ProcessExists(pid_t pid) { return pid > 0 && fs::exists("/proc/" + std::to_string(pid)); }

// A folder's entries with their kinds and contents, to show that nothing in it changed.
std::map<std::string, std::string> FolderState(const std::string& path) {
  std::map<std::string, std::string> state;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(path, error)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink()) {
      state[name] = "symlink to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      std::string inside;
      for (const auto& [inner, what] : FolderState(entry.path().string()))
        inside += inner + "=" + what + ";";
      state[name] = "directory {" + inside + "}";
    } else {
      state[name] = "file " + ReadWholeFile(entry.path().string());
    }
  }
  return state;
}

// The rows from `row` on, joined, as far as `count` cells: text that wrapped reads whole.
std::string CellsFrom(const PtySession& session, int column, int row, int count) {
  std::string text;
  while (count > 0 && row <= session.rows) {
    const int take = std::min(count, session.columns - column + 1);
    text += PtyCellText(session, column, row, take);
    count -= take;
    column = 1;
    ++row;
  }
  return text;
}

std::string TrimRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Reads what the program writes for up to `timeout`, until `done` holds or the program ends,
// without waiting for it to settle: for watching a program that is busy.
template <typename Predicate>
bool WatchUntil(PtySession& session, milliseconds timeout, Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    // A sync that gives up at once only takes in what was written; its failure is not ours.
    pollfd p{session.master, POLLIN, 0};
    if (poll(&p, 1, 5) > 0) {
      char buffer[8192];
      const ssize_t n = read(session.master, buffer, sizeof buffer);
      if (n > 0) {
        session.output.append(buffer, static_cast<std::size_t>(n));
        PtyEmulate(session, std::string_view(buffer, static_cast<std::size_t>(n)));
        session.lastActivity = std::chrono::steady_clock::now();
      }
    }
    int status = 0;
    if (!session.exited && waitpid(session.pid, &status, WNOHANG) == session.pid) {
      session.exited = true;
      session.waitStatus = status;
    }
    if (session.exited) return done();
  }
  return done();
}

// ---- The test screen ------------------------------------------------------------------------

// A row as cells, one UTF-8 character each, 80 of them.
using Cells = std::vector<std::string>;

Cells CellsOf(const std::string& utf8) {
  Cells cells;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    cells.push_back(utf8.substr(i, length));
    i += length;
  }
  cells.resize(80, " ");
  return cells;
}

void Overlay(Cells& cells, int column, const std::string& ascii) {
  for (std::size_t i = 0; i < ascii.size(); ++i) cells[column - 1 + i] = std::string(1, ascii[i]);
}

std::string Joined(const Cells& cells) {
  std::string text;
  for (const std::string& cell : cells) text += cell;
  return text;
}

// Rows 3-15 of the test screen as drawn, with item `number` of QuestionFile in its fields.
std::vector<std::string> TestFrameRows(int number) {
  const auto times = [](const char* s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::string blank65(65, ' ');
  std::vector<Cells> rows = {
      CellsOf("╔" + times("═", 8) + "╤" + times("═", 66) + "╗"),
      CellsOf("║" + std::string(8, ' ') + "│" + std::string(66, ' ') + "║"),
      CellsOf("║" + std::string(8, ' ') + "│" + std::string(66, ' ') + "║"),
      CellsOf("║" + std::string(8, ' ') + "│" + std::string(66, ' ') + "║"),
      CellsOf("╠" + times("═", 8) + "╧╤" + times("═", 65) + "╣"),
      CellsOf("╚═╗" + std::string(7, ' ') + "│" + blank65 + "║"),
      CellsOf("  ╚═╗ (a) │" + blank65 + "║"),
      CellsOf("    ╚═╗   │" + blank65 + "║"),
      CellsOf(" OR...╠───┼" + times("─", 65) + "╢"),
      CellsOf("    ╔═╝   │" + blank65 + "║"),
      CellsOf("  ╔═╝ (b) │" + blank65 + "║"),
      CellsOf("╔═╝" + std::string(7, ' ') + "│" + blank65 + "║"),
      CellsOf("╚" + times("═", 9) + "╧" + times("═", 65) + "╝"),
  };
  Overlay(rows[5 - 3], 4, "[" + std::to_string(number) + "]");
  Overlay(rows[5 - 3], 14, QuestionOf(number));
  Overlay(rows[9 - 3], 15, ChoiceAOf(number));
  Overlay(rows[13 - 3], 15, ChoiceBOf(number));
  std::vector<std::string> out;
  for (const Cells& row : rows) out.push_back(Joined(row));
  return out;
}

// The item number the screen shows between the brackets of row 5, or -1. From 10000 on the
// closing bracket stands on the frame's column 10.
int ShownItemNumber(const PtySession& session) {
  const std::string cell = PtyCellText(session, 2, 5, 9);
  const std::size_t open = cell.find('[');
  const std::size_t close = cell.find(']');
  if (open == std::string::npos || close == std::string::npos || close <= open + 1) return -1;
  const std::string digits = cell.substr(open + 1, close - open - 1);
  if (!std::all_of(digits.begin(), digits.end(), ::isdigit)) return -1;
  return std::stoi(digits);
}

// The whole test screen showing item `number` and waiting for its answer.
::testing::AssertionResult ShowsItem(const PtySession& session, int number) {
  std::ostringstream wrong;
  for (int row : {1, 2, 16}) {
    if (TrimRight(PtyRowText(session, row)) != "") wrong << "row " << row << " not empty\n";
  }
  const std::vector<std::string> frame = TestFrameRows(number);
  for (int row = 3; row <= 15; ++row) {
    if (PtyRowText(session, row) != frame[row - 3])
      wrong << "row " << row << "\n  expected: |" << frame[row - 3] << "|\n    actual: |"
            << PtyRowText(session, row) << "|\n";
  }
  if (TrimRight(PtyRowText(session, 17)) != std::string(11, ' ') + " Choose (a) or (b):")
    wrong << "row 17 is not the answer prompt\n";
  if (PtyHighlightedRuns(session, 17) != "12-32") wrong << "row 17 highlight not 12-32\n";
  for (int row = 18; row <= session.rows; ++row) {
    if (TrimRight(PtyRowText(session, row)) != "") wrong << "row " << row << " not empty\n";
  }
  if (PtyCursor(session) != PtyPosition{32, 17}) wrong << "cursor not at 32,17\n";
  if (wrong.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "item " << number << ":\n"
                                       << wrong.str() << PtyScreenDump(session);
}

// ---- Key storms -----------------------------------------------------------------------------

// What a storm may not contain, so that it cannot end or steer the program where the test needs
// it to stay. Ctrl-C is never in a storm: it ends the program by design.
struct StormRules {
  std::string forbiddenBytes;  ///< printable and control bytes left out
  bool lineEnds = true;        ///< CR, LF and the keys that give them (keypad Enter, the glyphs)
  bool cutSequences = true;    ///< escape sequences and UTF-8 characters cut short
  bool silentKeys = true;      ///< input that gives no key (reports, characters CP437 lacks)
};

// Complete sequences of the common terminals. PgDn (CSI 6 ~, with or without a modifier) is left
// out: its DOS scan code 51h is the letter Q, which ends the test. F7 and F8 give 41h and 42h,
// the letters A and B, and answer items.
const char* const kSequences[] = {
    "\x1b[A",   "\x1b[B",     "\x1b[C",    "\x1b[D",    "\x1b[E",    "\x1b[F",    "\x1b[H",
    "\x1b[Z",   "\x1bOA",     "\x1bOB",    "\x1bOC",    "\x1bOD",    "\x1bOH",    "\x1bOF",
    "\x1bOP",   "\x1bOR",     "\x1bOS",    "\x1b[1;5A", "\x1b[1;2C", "\x1b[1;3D", "\x1b[1;6H",
    "\x1bO5P",  "\x1b[1~",    "\x1b[2~",   "\x1b[3~",   "\x1b[4~",   "\x1b[5~",   "\x1b[7~",
    "\x1b[8~",  "\x1b[3;5~",  "\x1b[5;2~", "\x1b[11~",  "\x1b[12~",  "\x1b[13~",  "\x1b[14~",
    "\x1b[15~", "\x1b[17~",   "\x1b[18~",  "\x1b[19~",  "\x1b[20~",  "\x1b[21~",  "\x1b[23~",
    "\x1b[24~", "\x1b[24;5~", "\x1b[[A",   "\x1b[[B",   "\x1b[[C",   "\x1b[[D",   "\x1b[[E",
    "\x1bx",    "\033A",      "\0331",     "\x1b=",     "\x1b/"};
// Input that gives no key: terminal reports, mouse reports, an over-long sequence.
const char* const kSilentSequences[] = {
    "\x1b[?1;2c",    "\x1b[>41;330;0c", "\x1b[<0;10;5M",
    "\x1b[<0;10;5m", "\x1b[0n",         "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18m",
    "\x1b[99~",      "\x1b[9z"};

// Characters with a CP437 form: accented letters, Greek, box drawing, and the glyphs CP437 shows
// for control bytes (which arrive as those bytes' keys). Left out: the glyphs of CR and LF
// (U+266A, U+25D9) and of Ctrl-C (U+2665), which a storm must not type.
const char32_t kCp437Characters[] = {
    0x00E9, 0x00FC, 0x00E4, 0x00C7, 0x00F1, 0x00BF, 0x00A3, 0x00A5, 0x00B0, 0x00B1, 0x00B7,
    0x00A0, 0x00B6, 0x00A7, 0x03B1, 0x03B2, 0x0393, 0x03A3, 0x03C0, 0x2500, 0x2502, 0x250C,
    0x2554, 0x2557, 0x2550, 0x2551, 0x256C, 0x2588, 0x2591, 0x2592, 0x2593, 0x25A0, 0x221A,
    0x2248, 0x2264, 0x263A, 0x263B, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x2642,
    0x2640, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x25AC, 0x21A8, 0x2191, 0x2193,
    0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x2302,
};
// Characters without one: they give no key.
const char32_t kForeignCharacters[] = {0x0101, 0x0153, 0x0416,  0x05D0,  0x20AC, 0x4E2D,
                                       0x65E5, 0xFF31, 0x1F600, 0x1F30D, 0x10348};

// The sequences hold no Q, q, Y or y; what a storm leaves out is its keys of one byte.
bool Allowed(const StormRules& rules, const std::string& key) {
  if (key.size() == 1 && rules.forbiddenBytes.find(key[0]) != std::string::npos) return false;
  for (char c : key) {
    if (!rules.lineEnds && (c == '\r' || c == '\n')) return false;
  }
  return true;
}

// One key of a storm: a printable byte, a control byte, an escape sequence (complete or cut), a
// UTF-8 character (complete or cut), or a byte above 7Fh on its own.
std::string StormKey(std::mt19937& random, const StormRules& rules) {
  for (;;) {
    const unsigned kind = random() % 100;
    std::string key;
    if (kind < 40) {
      key = std::string(1, static_cast<char>(0x20 + random() % 95));
    } else if (kind < 55) {
      const unsigned c = random() % 33;
      key = std::string(1, static_cast<char>(c == 32 ? 0x7F : c));
    } else if (kind < 70) {
      key = kSequences[random() % std::size(kSequences)];
    } else if (kind < 75) {
      if (!rules.cutSequences) continue;
      const std::string whole = kSequences[random() % std::size(kSequences)];
      key = whole.substr(0, 1 + random() % (whole.size() - 1));
    } else if (kind < 78) {
      if (!rules.silentKeys) continue;
      key = kSilentSequences[random() % std::size(kSilentSequences)];
    } else if (kind < 88) {
      PtyAppendUtf8(key, kCp437Characters[random() % std::size(kCp437Characters)]);
    } else if (kind < 92) {
      if (!rules.silentKeys) continue;
      PtyAppendUtf8(key, kForeignCharacters[random() % std::size(kForeignCharacters)]);
    } else if (kind < 95) {
      if (!rules.cutSequences) continue;
      std::string whole;
      PtyAppendUtf8(whole, kForeignCharacters[random() % std::size(kForeignCharacters)]);
      key = whole.substr(0, 1 + random() % (whole.size() - 1));
    } else {
      if (!rules.cutSequences) continue;  // a lone lead byte waits for its continuation
      key = std::string(1, static_cast<char>(0x80 + random() % 128));
    }
    if (key.find('\x03') != std::string::npos) continue;
    // ESC O M is the keypad's Enter; a printable M after a cut "ESC O" would make one.
    if (!rules.lineEnds && key.find('M') != std::string::npos) continue;
    if (Allowed(rules, key)) return key;
  }
}

// ---- Faults while saving --------------------------------------------------------------------

// The results file cannot be written: Ann's file ANN is a link to the full device, or a
// directory. The link opens for reading, so the existence test finds it and the overwrite
// question comes; a directory is no file, so it is not found and its creation fails at once.
// Either ends the program with the run-time error of the failing step, on the screen at the
// cursor, as the exit code, the terminal given back, and the folder exactly as it was.
TEST(FaultsWhileSaving, RunTimeErrorAtTheFailingStepAndTheFolderUntouched) {
  struct Row {
    const char* name;
    bool directory;  // else a symlink to /dev/full
    std::string report;
    int exitCode;
  };
  const Row rows[] = {
      {"disk full while the report is written", false, "Runtime error 101 at SaveResults.", 101},
      {"results name is a directory", true, "Runtime error 5 at OpenResultFile.", 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProgramRun run;
    Prepare(run, 70);
    if (row.directory) {
      fs::create_directory(run.work + "/ANN");
      WriteFile(run.work + "/ANN/inside", "kept\r\n");
    } else {
      fs::create_symlink("/dev/full", run.work + "/ANN");
    }
    const auto before = FolderState(run.work);

    ASSERT_TRUE(AnnAtThePrintQuestion(run));
    ASSERT_TRUE(Type(run, "n"));
    std::string question = "      Would you like this result saved in a disk file? (Y/N)";
    if (row.directory) {
      PtyWrite(run.session, "y");
    } else {
      ASSERT_TRUE(Type(run, "y"));
      question = "      File \"ANN\" already exists.  OK to overwrite it? (Y/N)";
      EXPECT_TRUE(PtyRowIs(run.session, 23, question));
      PtyWrite(run.session, "y");
    }
    ASSERT_TRUE(PtyWaitExit(run.session));

    EXPECT_EQ(PtyStatusText(run.session), "exit " + std::to_string(row.exitCode)) << Dump(run);
    // The report follows the echoed answer at the cursor, wrapping onto row 24, then a line end.
    EXPECT_EQ(TrimRight(CellsFrom(run.session, 1, 23, 160)), question + " Y" + row.report)
        << Dump(run);
    EXPECT_EQ(PtyCursor(run.session), (PtyPosition{1, 25})) << Dump(run);
    EXPECT_EQ(FolderState(run.work), before);
    ExpectTerminalGivenBack(run);
  }
}

// ---- The printer failing --------------------------------------------------------------------

// After a failed printout: the message on the prompt line (row 23), the save question two rows
// below it, and the results saved as if nothing had happened.
void ExpectPrinterFailureThenSaved(ProgramRun& run, const std::string& said) {
  EXPECT_TRUE(PtyRowIs(run.session, 23, "     Printer not available: " + said));
  EXPECT_EQ(PtyColourRuns(run.session, 23), "1-80 7/0") << Dump(run);
  EXPECT_TRUE(PtyRowIs(run.session, 24, ""));
  EXPECT_TRUE(
      PtyRowIs(run.session, 25, "      Would you like this result saved in a disk file? (Y/N)"));
  EXPECT_EQ(PtyCursor(run.session), (PtyPosition{62, 25})) << Dump(run);

  ASSERT_TRUE(Type(run, "y"));
  EXPECT_EQ(ReadWholeFile(run.work + "/ANN"), kAnnAllA);
  // The saved-file message on the bottom row scrolled up two rows, the printer's message with it.
  EXPECT_TRUE(PtyRowIs(run.session, 21, "     Printer not available: " + said));
  EXPECT_TRUE(PtyRowIs(run.session, 23, "     Results saved in file \"ANN\"."));
  EXPECT_TRUE(PtyRowIs(run.session, 25, "      Would you like to take the test again? (Y/N)"));
  PtyWrite(run.session, "n");
  ASSERT_TRUE(PtyWaitExit(run.session));
  EXPECT_EQ(PtyStatusText(run.session), "exit 0") << Dump(run);
  ExpectTerminalGivenBack(run);
}

TEST(PrinterFailing, MessageOnThePromptLineAndTheResultsStillSaved) {
  struct Row {
    const char* name;
    const char* fakeLp;  // the body of a fake lp on PATH; nullptr: no lp on PATH at all
    const char* said;
  };
  const Row rows[] = {
      {"no lp on the PATH", nullptr, "cannot run lp: No such file or directory"},
      {"lp refuses at once", "echo 'lp: The printer or class does not exist.' >&2\nexit 1",
       "lp: The printer or class does not exist."},
      {"lp refuses after reading the printout",
       "cat >/dev/null\necho 'lp: Error - queue is not accepting jobs.'\nexit 1",
       "lp: Error - queue is not accepting jobs."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProgramRun run;
    Prepare(run, 70);
    const std::string bin = run.folder.path + "/bin";
    fs::create_directory(bin);
    if (row.fakeLp != nullptr) {
      WriteFile(bin + "/lp", std::string("#!/bin/sh\n") + row.fakeLp + "\n");
      fs::permissions(bin + "/lp", fs::perms::owner_all);
      run.options.environment = {"PATH=" + bin + ":/usr/bin:/bin"};
    } else {
      // The program itself is started by its absolute path.
      run.options.environment = {"PATH=" + bin};
    }
    ASSERT_TRUE(AnnAtThePrintQuestion(run));
    ASSERT_TRUE(Type(run, "y"));
    ExpectPrinterFailureThenSaved(run, row.said);
  }
}

// The private spooler takes the first printout and is gone before the second of the same run.
TEST(PrinterFailing, SpoolerStoppedBetweenTwoPrintoutsOfOneRun) {
  PrivateSpooler spooler;
  std::string error;
  ASSERT_TRUE(SpoolerStart(spooler, true, error)) << error;
  ProgramRun run;
  Prepare(run, 70);
  run.options.environment = {"CUPS_SERVER=" + spooler.socketPath, "PRINTER=" + spooler.queue,
                             "LPDEST", "HOME=" + spooler.directory};

  ASSERT_TRUE(AnnAtThePrintQuestion(run));
  ASSERT_TRUE(Type(run, "y"));
  ASSERT_TRUE(SpoolerWaitForJobs(spooler, 1, 30000)) << SpoolerLog(spooler) << Dump(run);
  EXPECT_EQ(SpoolerCapturedBytes(spooler), "\r\n" + kAnnAllA);
  EXPECT_TRUE(
      PtyRowIs(run.session, 23, "      Would you like this result saved in a disk file? (Y/N)"));

  // No save, the test again under the same name, every item (a) again.
  ASSERT_TRUE(Type(run, "n") && Type(run, "y") && Type(run, "y"));
  ASSERT_TRUE(ShowsItem(run.session, 1));
  ASSERT_TRUE(Type(run, std::string(70, 'a')));
  SpoolerStop(spooler);
  ASSERT_TRUE(Type(run, "y", kSlowStep));
  const std::string said = TrimRight(PtyCellText(run.session, 29, 23, 52));
  EXPECT_EQ(said.rfind("lp: ", 0), 0u) << Dump(run);
  ExpectPrinterFailureThenSaved(run, said);
  EXPECT_EQ(SpoolerCapturedBytes(spooler), "\r\n" + kAnnAllA);
  SpoolerRemove(spooler);
}

// Items whose questions are 80 line feeds: showing one scrolls the screen 60 times, so a random
// pass over them lasts seconds on any machine, and a signal sent once it has begun meets it
// under way however fast the program is.
std::string SlowQuestionFile(int items) {
  std::string text;
  for (int n = 1; n <= items; ++n) text += std::string(80, '\n') + "\r\na\r\nb\r\n\r\n";
  return text;
}

// The bytes a process has read so far, from any file (its terminal included).
long long BytesRead(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value = 0;
  while (in >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

// ---- Signals --------------------------------------------------------------------------------

// SIGTERM and SIGHUP end the program at once by that signal wherever it is: waiting for an
// answer, at a question after a printout, or busy with a random pass. The terminal is given
// back, and nothing the program started is left running.
TEST(Signals, TermAndHupEndTheProgramAtOnceAndLeaveNothingBehind) {
  enum class Where { kAtAnItem, kAfterAPrintout, kDuringARandomPass };
  struct Row {
    const char* name;
    int signalNumber;
    Where where;
  };
  const Row rows[] = {
      {"SIGTERM at an item", SIGTERM, Where::kAtAnItem},
      {"SIGHUP at an item", SIGHUP, Where::kAtAnItem},
      {"SIGTERM at the save question after a printout", SIGTERM, Where::kAfterAPrintout},
      {"SIGHUP at the save question after a printout", SIGHUP, Where::kAfterAPrintout},
      {"SIGTERM during a random pass", SIGTERM, Where::kDuringARandomPass},
      {"SIGHUP during a random pass", SIGHUP, Where::kDuringARandomPass},
  };
  constexpr int kRandomItems = 30000;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProgramRun run;
    Prepare(run, row.where == Where::kDuringARandomPass ? 0 : 70);
    if (row.where == Where::kDuringARandomPass) {
      WriteFile(run.work + "/TEST.Q", SlowQuestionFile(kRandomItems));
    }
    const std::string lpPid = run.folder.path + "/lp.pid";
    if (row.where == Where::kAfterAPrintout) {
      const std::string bin = run.folder.path + "/bin";
      fs::create_directory(bin);
      WriteFile(bin + "/lp",
                "#!/bin/sh\necho $$ >'" + lpPid + "'\ncat >'" + run.folder.path + "/job'\n");
      fs::permissions(bin + "/lp", fs::perms::owner_all);
      run.options.environment = {"PATH=" + bin + ":/usr/bin:/bin"};
    }

    std::string screenBefore;
    if (row.where == Where::kAtAnItem) {
      ASSERT_TRUE(StartTest(run, "Ann") && Type(run, "ab"));
      ASSERT_TRUE(ShowsItem(run.session, 3));
      screenBefore = PtyScreenText(run.session);
    } else if (row.where == Where::kAfterAPrintout) {
      ASSERT_TRUE(AnnAtThePrintQuestion(run) && Type(run, "y"));
      EXPECT_EQ(ReadWholeFile(run.folder.path + "/job"), "\r\n" + kAnnAllA);
      EXPECT_TRUE(PtyRowIs(run.session, 23,
                           "      Would you like this result saved in a disk file? (Y/N)"));
      // The printout is over and lp has been waited for: no zombie, no child at all.
      const pid_t lp = std::atoi(ReadWholeFile(lpPid).c_str());
      EXPECT_GT(lp, 0);
      EXPECT_FALSE(ProcessExists(lp)) << "lp " << lp << " still there";
      EXPECT_TRUE(ChildrenOf(run.session.pid).empty());
      screenBefore = PtyScreenText(run.session);
    } else {
      ASSERT_TRUE(Launch(run) && Type(run, "Y"));
      const long long readBefore = BytesRead(run.session.pid);
      const std::string name = "Dice Player\r";
      PtyWrite(run.session, name);
      // Strike once the program has taken the whole name, Enter included, and a moment more:
      // it has then left the name question for the pass, which lasts seconds.
      const bool running = WatchUntil(run.session, kSlowStep, [&] {
        return run.session.exited ||
               BytesRead(run.session.pid) >= readBefore + static_cast<long long>(name.size());
      });
      ASSERT_TRUE(running && !run.session.exited) << Dump(run);
      WatchUntil(run.session, milliseconds(20), [] { return false; });
      ASSERT_FALSE(run.session.exited) << Dump(run);
    }

    PtySignal(run.session, row.signalNumber);
    ASSERT_TRUE(PtyWaitExit(run.session, kSlowStep));
    EXPECT_EQ(PtyExitSignal(run.session), row.signalNumber) << PtyStatusText(run.session);
    if (!screenBefore.empty()) {
      EXPECT_EQ(PtyScreenText(run.session), screenBefore) << Dump(run);
    } else {
      // Ended in the middle of the pass: no part of the results was ever shown.
      EXPECT_EQ(run.session.output.find("Extroverted"), std::string::npos) << Dump(run);
      EXPECT_EQ(run.session.output.find("printed out"), std::string::npos) << Dump(run);
    }
    ExpectTerminalGivenBack(run);
    const std::vector<pid_t> left = ProcessesOfSession(run.session.pid);
    EXPECT_TRUE(left.empty()) << left.size() << " process(es) left, the first " << left[0];
  }
}

// ---- The terminal shrinking -----------------------------------------------------------------

bool ShowsSizeNotice(const PtySession& session, int rows) {
  const std::string text = PtyScreenText(session);
  return text.find("╔") == std::string::npos && text.find("Choose") == std::string::npos &&
         text.find("80") != std::string::npos && text.find("25") != std::string::npos &&
         text.find(std::to_string(rows)) != std::string::npos;
}

// Shrunk below 80x25 in the middle of the test, the program shows the size notice; enlarged
// again, the same screen as before, and the answers go on from the same item. A key typed while
// the notice is up is not lost.
TEST(TerminalSize, ShrinkDuringTheTestShowsTheNoticeAndTheTestGoesOnWhereItWas) {
  ProgramRun run;
  Prepare(run, 70);
  ASSERT_TRUE(StartTest(run, "Ann") && Type(run, "aba"));
  ASSERT_TRUE(ShowsItem(run.session, 4));
  const std::string screen = PtyScreenText(run.session);
  const std::string promptColours = PtyColourRuns(run.session, 17);

  PtyResize(run.session, 80, 20);
  ASSERT_TRUE(PtySync(run.session));
  EXPECT_TRUE(ShowsSizeNotice(run.session, 20)) << Dump(run);

  PtyResize(run.session, 80, 25);
  ASSERT_TRUE(PtySync(run.session));
  EXPECT_EQ(PtyScreenText(run.session), screen) << Dump(run);
  EXPECT_EQ(PtyColourRuns(run.session, 17), promptColours) << Dump(run);
  EXPECT_EQ(PtyCursor(run.session), (PtyPosition{32, 17})) << Dump(run);

  ASSERT_TRUE(Type(run, "b"));
  EXPECT_TRUE(ShowsItem(run.session, 5));

  // Small again, and an answer typed while the notice is up: taken once the screen can show.
  PtyResize(run.session, 80, 20);
  ASSERT_TRUE(PtySync(run.session));
  ASSERT_TRUE(Type(run, "a"));
  EXPECT_TRUE(ShowsSizeNotice(run.session, 20)) << Dump(run);
  PtyResize(run.session, 80, 25);
  ASSERT_TRUE(PtySync(run.session));
  EXPECT_TRUE(ShowsItem(run.session, 6));

  PtyWrite(run.session, "Q");
  ASSERT_TRUE(PtyWaitExit(run.session));
  EXPECT_EQ(PtyStatusText(run.session), "exit 0") << Dump(run);
  ExpectTerminalGivenBack(run);
}

// ---- Storms of keys -------------------------------------------------------------------------

constexpr int kStormKeys = 100000;
constexpr int kKeysPerBurst = 1000;

// 100,000 keys at the test screen. Q and q are left out (they end the test) and so is the tilde
// (a cut "ESC [ 6" followed by it would be PgDn, whose scan code is Q); A and B stay, so the
// storm answers items as it goes. The question file is long enough that it never runs out, and
// the item numbers stay below 10000, within their cell. After every burst the screen is the
// test frame exactly, with the texts of the item whose number it shows, and that number never
// goes back. Q afterwards still ends the program normally.
TEST(KeyStorm, TestScreenKeepsItsFrameAndGoesOnlyForward) {
  ProgramRun run;
  Prepare(run, 20000);
  ASSERT_TRUE(StartTest(run, "Ann"));
  ASSERT_TRUE(ShowsItem(run.session, 1));

  std::mt19937 random(20240611);
  StormRules rules;
  rules.forbiddenBytes = "Qq~";
  int shown = 1;
  for (int sent = 0; sent < kStormKeys; sent += kKeysPerBurst) {
    std::string burst;
    for (int k = 0; k < kKeysPerBurst; ++k) burst += StormKey(random, rules);
    // Nothing left hanging: the next burst must not complete what this one cut.
    burst += "\x1b[m";
    ASSERT_TRUE(Type(run, burst, kSlowStep)) << "after " << sent << " keys";
    ASSERT_FALSE(run.session.exited) << PtyStatusText(run.session) << " after " << sent << " keys\n"
                                     << Dump(run);
    const int now = ShownItemNumber(run.session);
    ASSERT_GE(now, shown) << "after " << sent << " keys\n" << Dump(run);
    shown = now;
    ASSERT_TRUE(ShowsItem(run.session, shown)) << "after " << sent + kKeysPerBurst << " keys";
  }
  // Hundreds of A and B keys were in the storm.
  EXPECT_GT(shown, 100);
  EXPECT_LT(shown, 10000);

  PtyWrite(run.session, "Q");
  ASSERT_TRUE(PtyWaitExit(run.session));
  EXPECT_EQ(PtyStatusText(run.session), "exit 0") << Dump(run);
  ExpectTerminalGivenBack(run);
}

// 100,000 keys typed at the name question, none of them a line end. The prompt is never eaten
// by a Backspace, the introduction above stays, and the name the report shows afterwards is
// what the line showed, cut to 80 characters.
TEST(KeyStorm, NameQuestionTakesAStormAsOneLine) {
  ProgramRun run;
  Prepare(run, 1);
  ASSERT_TRUE(Launch(run) && Type(run, "Y"));
  ASSERT_TRUE(PtyRowIs(run.session, 19, "     Please enter your name:"));
  std::vector<std::string> introduction;
  for (int row = 1; row <= 18; ++row) introduction.push_back(PtyRowText(run.session, row));

  std::mt19937 random(19851126);
  StormRules rules;
  rules.lineEnds = false;
  for (int sent = 0; sent < kStormKeys; sent += kKeysPerBurst) {
    std::string burst;
    for (int k = 0; k < kKeysPerBurst; ++k) burst += StormKey(random, rules);
    burst += "\x1b[m";
    ASSERT_TRUE(Type(run, burst, kSlowStep)) << "after " << sent << " keys";
    ASSERT_FALSE(run.session.exited) << PtyStatusText(run.session) << "\n" << Dump(run);
    ASSERT_EQ(PtyCellText(run.session, 1, 19, 29), "     Please enter your name: ")
        << "after " << sent + kKeysPerBurst << " keys\n"
        << Dump(run);
    for (int row = 1; row <= 18; ++row)
      ASSERT_EQ(PtyRowText(run.session, row), introduction[row - 1]) << "row " << row;
  }
  // What the line shows, as far as 80 characters.
  const std::string echoed = CellsFrom(run.session, 30, 19, 80);

  ASSERT_TRUE(Type(run, "\r"));
  ASSERT_TRUE(ShowsItem(run.session, 1));
  ASSERT_TRUE(Type(run, "a"));
  // The header: 34 characters, a highlighted blank, the name, a highlighted blank. The name runs
  // on as far as the highlight goes.
  std::string name;
  int column = 36, row = 1;
  while (row <= 2 && PtyCellColours(run.session, column, row) == PtyColours{0, 7}) {
    name += PtyCellText(run.session, column, row, 1);
    if (++column > 80) column = 1, ++row;
  }
  ASSERT_FALSE(name.empty()) << Dump(run);
  name.erase(name.size() - 1);  // the closing blank
  EXPECT_EQ(name, echoed.substr(0, name.size())) << Dump(run);
  EXPECT_LE(CellsOf(name).size(), 80u);

  ASSERT_TRUE(Type(run, "n") && Type(run, "n"));
  PtyWrite(run.session, "n");
  ASSERT_TRUE(PtyWaitExit(run.session));
  EXPECT_EQ(PtyStatusText(run.session), "exit 0") << Dump(run);
  ExpectTerminalGivenBack(run);
}

// A storm at a yes/no question and a line question in turn. RESULTS.QRS exists; the overwrite
// question is answered with a storm key that is no key for yes (Y and y are left out of the
// whole storm), the file name question that follows takes a burst of storm keys and as many
// Backspaces, so its line is always empty again at its Enter, which names RESULTS.QRS once more.
// So the two questions alternate for as long as the storm lasts: after every burst the screen is
// exactly as before, and the old RESULTS.QRS is untouched. Yes at the end overwrites it.
TEST(KeyStorm, OverwriteAndFileNameQuestionsAlternateUnderAStorm) {
  ProgramRun run;
  Prepare(run, 1);
  const std::string old = "an earlier results file\r\n";
  WriteFile(run.work + "/RESULTS.QRS", old);
  // Without a name: the report is short and the prompt line stays clear of the bottom row.
  ASSERT_TRUE(StartTest(run, "") && Type(run, "a"));
  ASSERT_TRUE(Type(run, "n") && Type(run, "y") && Type(run, "\r") && Type(run, "\r"));
  const int promptRow = PtyCursor(run.session).row;
  const std::string question =
      "      File \"RESULTS.QRS\" already exists.  OK to overwrite it? (Y/N)";
  ASSERT_TRUE(PtyRowIs(run.session, promptRow, question));
  const std::string screen = PtyScreenText(run.session);
  const PtyPosition cursor = PtyCursor(run.session);

  std::mt19937 random(314159);
  StormRules answerRules;                 // the yes/no: a whole key, and one that is surely a key
  answerRules.forbiddenBytes = "Yy\x1b";  // a lone ESC would join the next key
  answerRules.cutSequences = false;
  answerRules.silentKeys = false;
  StormRules lineRules;
  lineRules.forbiddenBytes = "Yy";
  lineRules.lineEnds = false;
  int sent = 0;
  while (sent < kStormKeys) {
    std::string burst;
    int keys = 0;
    while (keys < kKeysPerBurst) {
      burst += StormKey(random, answerRules);
      const int length = static_cast<int>(random() % 21);
      for (int k = 0; k < length; ++k) burst += StormKey(random, lineRules);
      // A Backspace for every key typed clears whatever of them entered the line; the first
      // also ends a sequence left cut.
      burst += std::string(static_cast<std::size_t>(length) + 1, '\b') + "\r";
      keys += 2 * length + 3;
    }
    ASSERT_TRUE(Type(run, burst, kSlowStep)) << "after " << sent << " keys";
    sent += keys;
    ASSERT_FALSE(run.session.exited) << PtyStatusText(run.session) << "\n" << Dump(run);
    ASSERT_EQ(PtyScreenText(run.session), screen) << "after " << sent << " keys\n" << Dump(run);
    ASSERT_EQ(PtyCursor(run.session), cursor) << Dump(run);
    ASSERT_EQ(ReadWholeFile(run.work + "/RESULTS.QRS"), old);
  }

  ASSERT_TRUE(Type(run, "y"));
  EXPECT_TRUE(PtyRowIs(run.session, promptRow, "     Results saved in file \"RESULTS.QRS\"."));
  EXPECT_NE(ReadWholeFile(run.work + "/RESULTS.QRS"), old);
  PtyWrite(run.session, "n");
  ASSERT_TRUE(PtyWaitExit(run.session));
  EXPECT_EQ(PtyStatusText(run.session), "exit 0") << Dump(run);
  std::set<std::string> names;
  for (const auto& [name, what] : FolderState(run.work)) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"RESULTS.QRS", "TEST.Q"}));
  ExpectTerminalGivenBack(run);
}

}  // namespace
