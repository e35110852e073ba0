#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <vterm.h>

#include "escapes.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int BellCallback(void* user) {
  static_cast<PtySession*>(user)->bells++;
  return 1;
}

int TermPropCallback(VTermProp prop, VTermValue* value, void* user) {
  auto* session = static_cast<PtySession*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) session->cursorVisible = value->boolean;
  if (prop == VTERM_PROP_ALTSCREEN) session->alternateScreen = value->boolean;
  return 1;
}

const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, TermPropCallback, BellCallback, nullptr, nullptr, nullptr,
};

// Replies of the emulator (cursor reports, device attributes) go back to the program as a real
// terminal's would; they are written after the input that asked for them has been taken in.
void OutputCallback(const char* bytes, size_t length, void* user) {
  static_cast<PtySession*>(user)->replies.append(bytes, length);
}

}  // namespace

void PtyAppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

namespace {

bool KeepFromParent(const std::string& entry) {
  const std::string name = entry.substr(0, entry.find('='));
  return name != "TERM" && name != "LANG" && name != "LANGUAGE" && name != "COLUMNS" &&
         name != "LINES" && name.rfind("LC_", 0) != 0 && name != "TERMCAP" && name != "COLORTERM";
}

std::vector<std::string> ProgramEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (KeepFromParent(*entry)) env.emplace_back(*entry);
  }
  env.emplace_back("TERM=xterm-256color");
  env.emplace_back("LANG=C.UTF-8");
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(env, [&](const std::string& e) { return e.substr(0, e.find('=')) == name; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

// How many bytes at the end of `bytes` begin a UTF-8 character that is not complete yet.
std::size_t IncompleteUtf8Tail(const std::string& bytes) {
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t needed = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return needed > back ? back : 0;
  }
  return 0;
}

// A read can end inside a character, and the emulator would show the halves as two wrong ones:
// it gets whole characters, the start of an unfinished one kept for the next bytes.
void EmulateWholeCharacters(PtySession& session, std::string_view bytes) {
  std::string whole = std::move(session.utf8Tail);
  whole.append(bytes);
  const std::size_t tail = IncompleteUtf8Tail(whole);
  session.utf8Tail = whole.substr(whole.size() - tail);
  whole.resize(whole.size() - tail);
  vterm_input_write(session.terminal, whole.data(), whole.size());
}

// What the program writes goes into the emulator; replies go back.
void Feed(PtySession& session, const char* bytes, std::size_t length) {
  session.output.append(bytes, length);
  EmulateWholeCharacters(session, std::string_view(bytes, length));
  session.lastActivity = Clock::now();
  while (!session.replies.empty()) {
    const ssize_t n = write(session.master, session.replies.data(), session.replies.size());
    if (n <= 0) break;
    session.replies.erase(0, static_cast<std::size_t>(n));
  }
}

enum class PumpResult { kData, kNothing, kClosed };

// Reads what the program has written, waiting up to `waitMs` for the first byte. kClosed once
// the terminal has no program side any more and every byte has been taken.
PumpResult Pump(PtySession& session, int waitMs) {
  pollfd p{session.master, POLLIN, 0};
  if (poll(&p, 1, waitMs) <= 0) return PumpResult::kNothing;
  char buffer[4096];
  PumpResult result = PumpResult::kNothing;
  for (;;) {
    const ssize_t n = read(session.master, buffer, sizeof buffer);
    if (n > 0) {
      Feed(session, buffer, static_cast<std::size_t>(n));
      result = PumpResult::kData;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return result;
    return PumpResult::kClosed;  // EIO: the slave side is closed and drained
  }
}

bool Reap(PtySession& session) {
  if (session.exited) return true;
  int status = 0;
  const pid_t r = waitpid(session.pid, &status, WNOHANG);
  if (r == session.pid) {
    session.exited = true;
    session.waitStatus = status;
  }
  return session.exited;
}

// After the end the kernel still hands over what was written before it; EIO says all is in.
// Should something the program left behind hold the terminal open, a pause ends the wait.
void DrainAfterExit(PtySession& session, Clock::time_point deadline) {
  while (Clock::now() < deadline) {
    const PumpResult result = Pump(session, 100);
    if (result != PumpResult::kData) break;
  }
}

// The kernel names the system call a process is blocked in, with its arguments. Waiting for the
// person is a read, or a poll without a time limit (a terminal watched together with a wake-up
// pipe for signals); a poll with a limit is the short wait for the rest of an escape sequence,
// and the program is not settled yet.
bool WaitingForInput(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  std::string number;
  if (!(in >> number)) return false;
  if (number == "0") return true;  // read
  std::string args[3];
  if (!(in >> args[0] >> args[1] >> args[2])) return false;
  const unsigned long third = std::stoul(args[2], nullptr, 16);
  if (number == "7") return static_cast<int>(third & 0xFFFFFFFFu) < 0;  // poll, timeout < 0
  if (number == "271") return third == 0;                               // ppoll, no timespec
  return false;
}

std::string ColourName(int colour) {
  if (colour == kPtyDefaultColour) return "d";
  if (colour == kPtyRgbColour) return "rgb";
  return std::to_string(colour);
}

int ColourIndex(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
    return kPtyDefaultColour;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return kPtyRgbColour;
}

std::string RunText(int first, int last) {
  return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

}  // namespace

PtySession::~PtySession() {
  if (pid > 0 && !exited) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  if (master >= 0) close(master);
  if (terminal != nullptr) vterm_free(terminal);
}

bool PtyStart(PtySession& session, const PtyOptions& options) {
  if (options.argv.empty()) {
    ADD_FAILURE() << "no program to start";
    return false;
  }
  session.columns = options.columns;
  session.rows = options.rows;
  session.terminal = vterm_new(options.rows, options.columns);
  vterm_set_utf8(session.terminal, 1);
  vterm_output_set_callback(session.terminal, OutputCallback, &session);
  session.screen = vterm_obtain_screen(session.terminal);
  vterm_screen_set_callbacks(session.screen, &kScreenCallbacks, &session);
  // A program that switched to the alternate screen would lose its final screen at the end on a
  // real xterm; the emulator does the same, so such a fault shows.
  vterm_screen_enable_altscreen(session.screen, 1);
  vterm_screen_reset(session.screen, 1);

  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  int slave = -1;
  if (openpty(&session.master, &slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    return false;
  }
  session.slaveName = ptsname(session.master);
  fcntl(session.master, F_SETFD, FD_CLOEXEC);
  fcntl(session.master, F_SETFL, fcntl(session.master, F_GETFL) | O_NONBLOCK);
  session.modesAtStart = PtyTerminalModes(session);

  // Everything the child needs is made before the fork.
  std::vector<std::string> env = ProgramEnvironment(options.environment);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = options.argv;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string directory = options.workingDirectory;

  session.pid = fork();
  if (session.pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    close(slave);
    return false;
  }
  if (session.pid == 0) {
    close(session.master);
    // The slave becomes the controlling terminal and standard input, output and error.
    if (login_tty(slave) != 0) _exit(126);
    signal(SIGPIPE, SIG_DFL);
    // A program ended by SIGQUIT or a fatal signal leaves no core file in the test's folders.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (!directory.empty() && chdir(directory.c_str()) != 0) {
      dprintf(2, "e2e: cannot enter %s: %s\r\n", directory.c_str(), std::strerror(errno));
      _exit(127);
    }
    execve(argv[0], argv.data(), envp.data());
    dprintf(2, "e2e: cannot run %s: %s\r\n", argv[0], std::strerror(errno));
    _exit(127);
  }
  close(slave);
  session.lastActivity = Clock::now();
  return true;
}

void PtyWrite(PtySession& session, std::string_view bytes) {
  const Clock::time_point deadline = Clock::now() + kPtyTimeout;
  while (!bytes.empty()) {
    const ssize_t n = write(session.master, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      ADD_FAILURE() << "writing to the terminal: " << std::strerror(errno) << "\n"
                    << PtyScreenDump(session);
      return;
    }
    // The program's input is full: take its output meanwhile, so it can go on reading.
    if (Pump(session, 10) == PumpResult::kClosed || Clock::now() > deadline) {
      ADD_FAILURE() << "the program takes no more input\n" << PtyScreenDump(session);
      return;
    }
  }
  session.lastActivity = Clock::now();
}

bool PtySync(PtySession& session, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    const bool open = Pump(session, 10) != PumpResult::kClosed;
    if (Reap(session)) {
      DrainAfterExit(session, deadline);
      return true;
    }
    if (!open) {
      // The slave is closed but the program is still running: wait for its end.
      usleep(5000);
    }
    const Clock::time_point now = Clock::now();
    if (now - session.lastActivity >= kPtyQuietTime && WaitingForInput(session.pid)) return true;
    if (now > deadline) {
      ADD_FAILURE() << "the program neither settled in a read nor ended within " << timeout.count()
                    << " ms\n"
                    << PtyScreenDump(session);
      return false;
    }
  }
}

bool PtyWaitExit(PtySession& session, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    const bool open = Pump(session, 10) != PumpResult::kClosed;
    if (Reap(session)) {
      DrainAfterExit(session, deadline);
      return true;
    }
    if (!open) usleep(5000);
    if (Clock::now() > deadline) {
      ADD_FAILURE() << "the program did not end within " << timeout.count() << " ms\n"
                    << PtyScreenDump(session);
      return false;
    }
  }
}

void PtyResize(PtySession& session, int columns, int rows) {
  // Take what was painted for the old size before the emulator changes.
  Pump(session, 0);
  session.columns = columns;
  session.rows = rows;
  vterm_set_size(session.terminal, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(session.master, TIOCSWINSZ, &size);
  session.lastActivity = Clock::now();
}

void PtyEmulate(PtySession& session, std::string_view bytes) {
  EmulateWholeCharacters(session, bytes);
}

void PtySignal(PtySession& session, int signalNumber) {
  if (!session.exited) kill(session.pid, signalNumber);
  session.lastActivity = Clock::now();
}

int PtyExitCode(const PtySession& session) {
  if (!session.exited || !WIFEXITED(session.waitStatus)) return -1;
  return WEXITSTATUS(session.waitStatus);
}

int PtyExitSignal(const PtySession& session) {
  if (!session.exited || !WIFSIGNALED(session.waitStatus)) return 0;
  return WTERMSIG(session.waitStatus);
}

std::string PtyStatusText(const PtySession& session) {
  if (!session.exited) return "running";
  if (WIFEXITED(session.waitStatus)) return "exit " + std::to_string(PtyExitCode(session));
  return "signal " + std::to_string(PtyExitSignal(session));
}

std::string PtyCellText(const PtySession& session, int column, int row, int count) {
  std::string text;
  for (int c = column; c < column + count && c <= session.columns; ++c) {
    VTermScreenCell cell{};
    if (row < 1 || row > session.rows || c < 1 ||
        !vterm_screen_get_cell(session.screen, VTermPos{row - 1, c - 1}, &cell) ||
        cell.chars[0] == 0) {
      text += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
      PtyAppendUtf8(text, cell.chars[i]);
  }
  return text;
}

std::string PtyRowText(const PtySession& session, int row) {
  return PtyCellText(session, 1, row, session.columns);
}

std::string PtyScreenText(const PtySession& session) {
  std::string text;
  for (int row = 1; row <= session.rows; ++row) {
    std::string line = PtyRowText(session, row);
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  return text;
}

PtyColours PtyCellColours(const PtySession& session, int column, int row) {
  VTermScreenCell cell{};
  if (!vterm_screen_get_cell(session.screen, VTermPos{row - 1, column - 1}, &cell)) return {};
  PtyColours colours{ColourIndex(cell.fg, true), ColourIndex(cell.bg, false)};
  // Reverse video would show other colours than the cells hold; say so rather than hide it.
  if (cell.attrs.reverse) std::swap(colours.foreground, colours.background);
  return colours;
}

std::string PtyColourRuns(const PtySession& session, int row) {
  std::string runs;
  int start = 1;
  PtyColours current = PtyCellColours(session, 1, row);
  for (int column = 2; column <= session.columns + 1; ++column) {
    const PtyColours next =
        column <= session.columns ? PtyCellColours(session, column, row) : PtyColours{-9, -9};
    if (next == current) continue;
    if (!runs.empty()) runs += ", ";
    runs += RunText(start, column - 1) + " " + ColourName(current.foreground) + "/" +
            ColourName(current.background);
    start = column;
    current = next;
  }
  return runs;
}

std::string PtyHighlightedRuns(const PtySession& session, int row) {
  std::string runs;
  int start = 0;
  for (int column = 1; column <= session.columns + 1; ++column) {
    const bool lit =
        column <= session.columns && PtyCellColours(session, column, row) == PtyColours{0, 7};
    if (lit && start == 0) start = column;
    if (!lit && start != 0) {
      if (!runs.empty()) runs += ", ";
      runs += RunText(start, column - 1);
      start = 0;
    }
  }
  return runs;
}

PtyPosition PtyCursor(const PtySession& session) {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(session.terminal), &pos);
  return PtyPosition{pos.col + 1, pos.row + 1};
}

bool PtyAutowrapOn(const PtySession& session) {
  const std::size_t on = session.output.rfind("\x1b[?7h");
  const std::size_t off = session.output.rfind("\x1b[?7l");
  if (off == std::string::npos) return true;
  return on != std::string::npos && on > off;
}

std::string PtyScreenDump(const PtySession& session) {
  std::ostringstream out;
  std::string ruler = "    ";
  for (int column = 1; column <= session.columns; ++column)
    ruler += column % 10 == 0 ? static_cast<char>('0' + (column / 10) % 10) : '.';
  out << "screen " << session.columns << "x" << session.rows << ", " << PtyStatusText(session)
      << ", cursor " << PtyCursor(session).column << "," << PtyCursor(session).row
      << (session.cursorVisible ? "" : " (hidden)")
      << (session.alternateScreen ? ", ALTERNATE SCREEN" : "") << ", bells " << session.bells
      << "\n"
      << ruler << "\n";
  for (int row = 1; row <= session.rows; ++row) {
    char number[16];
    std::snprintf(number, sizeof number, "%2d |", row);
    out << number << PtyRowText(session, row) << "|";
    const std::string runs = PtyColourRuns(session, row);
    if (runs.find(',') != std::string::npos || runs.find("d/d") == std::string::npos)
      out << "  " << runs;
    out << "\n";
  }
  const std::size_t tail = session.output.size() > 300 ? session.output.size() - 300 : 0;
  out << "last output: " << PtyEscapeBytes(std::string_view(session.output).substr(tail)) << "\n";
  return out.str();
}

std::string PtyTerminalModes(const PtySession& session) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], 1);
    dup2(pipeFds[1], 2);
    close(pipeFds[0]);
    close(pipeFds[1]);
    execlp("stty", "stty", "-a", "-F", session.slaveName.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  std::string text;
  char buffer[1024];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += "(stty failed)";
  return text;
}

::testing::AssertionResult PtyRowIs(const PtySession& session, int row, std::string_view expected) {
  std::string want(expected);
  // The expected text is UTF-8; pad it with blanks to the width, counting characters.
  int characters = 0;
  for (unsigned char c : want)
    if ((c & 0xC0) != 0x80) ++characters;
  if (characters < session.columns) want.append(session.columns - characters, ' ');
  const std::string actual = PtyRowText(session, row);
  if (actual == want) return ::testing::AssertionSuccess();
  std::string shownWant(expected), shownActual = actual;
  shownActual.erase(shownActual.find_last_not_of(' ') + 1);
  return ::testing::AssertionFailure() << "row " << row << "\n  expected: |" << shownWant
                                       << "|\n    actual: |" << shownActual << "|\n"
                                       << PtyScreenDump(session);
}

std::string PtyDecodeEscapes(std::string_view text) { return DecodeEscapes(text); }

std::string PtyEscapeBytes(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\x1b') {
      out += "\\e";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

TemporaryDirectory::TemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "typetest-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) path = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  if (path.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::string ReadWholeFile(const std::string& path, bool* found) {
  std::ifstream in(path, std::ios::binary);
  if (found != nullptr) *found = static_cast<bool>(in);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
