#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/cp437.h"

namespace {

// Painting

// The SGR colour state the painter believes the terminal is in.
struct Colours {
  bool known = false;
  int foreground = kStartupColour;
  int background = kStartupColour;
};

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

void AppendCursorMove(std::string& out, int column, int row) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
}

int ForegroundParameter(int colour) {
  if (colour == kStartupColour) return 39;
  return colour < 8 ? 30 + colour : 90 + (colour - 8);
}

int BackgroundParameter(int colour) { return colour == kStartupColour ? 49 : 40 + (colour & 7); }

void AppendColours(std::string& out, Colours& state, const ScreenCell& cell) {
  if (state.known && state.foreground == cell.foreground && state.background == cell.background) {
    return;
  }
  out += "\x1b[";
  // Coming to a terminal in an unknown state, reset first: bold or reverse video left by
  // whatever ran before would otherwise colour the screen.
  if (!state.known) out += "0;";
  bool first = true;
  if (!state.known || state.foreground != cell.foreground) {
    AppendNumber(out, ForegroundParameter(cell.foreground));
    first = false;
  }
  if (!state.known || state.background != cell.background) {
    if (!first) out += ';';
    AppendNumber(out, BackgroundParameter(cell.background));
  }
  out += 'm';
  state = Colours{true, cell.foreground, cell.background};
}

// The terminal

constexpr char kAutowrapOff[] = "\x1b[?7l";
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kEraseAll[] = "\x1b[0m\x1b[2J";
constexpr char kGiveBack[] = "\x1b[0m\x1b[?7h\x1b[?25h";

int TtyFd = -1;
termios SavedModes;
termios RawModes;
bool IsOpen = false;
bool ExitHookInstalled = false;

// Signal handlers only set these and wake the wait through the pipe, so that a signal arriving
// just before poll() cannot be missed.
int WakePipe[2] = {-1, -1};
volatile sig_atomic_t BreakSignalled = 0;
volatile sig_atomic_t Resized = 0;

bool BreakTyped = false;
// Bytes read from the terminal but not yet given out: typed-ahead keys answer later questions.
std::deque<unsigned char> TypedAhead;

Screen Painted;     // what the terminal shows now
Screen LastWanted;  // the model as last painted, repainted after a resize
bool HaveWanted = false;
bool PaintInFull = true;
bool EraseFirst = true;
int NoticeColumns = -1;  // the size the notice on the terminal names; -1: no notice shown
int NoticeRows = -1;

// The restore bytes for the signal handlers, kept up to date with the cursor after each paint.
// Two slots, switched only once complete, so a handler never reads a half-written one.
struct RestoreSlot {
  char bytes[64];
  int length;
};
RestoreSlot RestoreSlots[2];
volatile sig_atomic_t RestoreSlotInUse = 0;
volatile sig_atomic_t RestoreArmed = 0;

void WriteAll(const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(TtyFd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      // The terminal is gone (hung up): there is no one left to show anything to.
      return;
    }
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

void WriteAll(const std::string& bytes) { WriteAll(bytes.data(), bytes.size()); }

void PrepareRestore(int column, int row) {
  const int next = 1 - RestoreSlotInUse;
  RestoreSlot& slot = RestoreSlots[next];
  const int length =
      std::snprintf(slot.bytes, sizeof slot.bytes, "%s\x1b[%d;%dH", kGiveBack, row, column);
  slot.length = length;
  RestoreSlotInUse = next;
}

// Async-signal-safe: write() and tcsetattr() only.
void RestoreFromSignal() {
  if (!RestoreArmed) return;
  const RestoreSlot& slot = RestoreSlots[RestoreSlotInUse];
  ssize_t ignored = write(TtyFd, slot.bytes, static_cast<std::size_t>(slot.length));
  (void)ignored;
  tcsetattr(TtyFd, TCSANOW, &SavedModes);
}

void Wake() {
  const char byte = 0;
  ssize_t ignored = write(WakePipe[1], &byte, 1);
  (void)ignored;
}

void OnBreakSignal(int) {
  const int savedErrno = errno;
  BreakSignalled = 1;
  Wake();
  errno = savedErrno;
}

void OnResize(int) {
  const int savedErrno = errno;
  Resized = 1;
  Wake();
  errno = savedErrno;
}

// The terminal is given back, then the signal does what it would have done: the handler was
// reset by SA_RESETHAND, and the re-raised signal is delivered once the handler returns (a
// fault re-runs the faulting instruction and meets the default action the same way).
void OnFatalSignal(int signalNumber) {
  const int savedErrno = errno;
  RestoreFromSignal();
  RestoreArmed = 0;
  raise(signalNumber);
  errno = savedErrno;
}

void InstallHandler(int signalNumber, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signalNumber, &action, nullptr);
}

void OnStop(int) {
  // Stopped from outside: give the terminal back to the shell while stopped, take it again
  // and repaint everything when continued.
  const int savedErrno = errno;
  RestoreFromSignal();
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Continued. The mask of before the handler comes back when it returns.
  InstallHandler(SIGTSTP, OnStop, SA_RESTART);
  if (RestoreArmed) {
    tcsetattr(TtyFd, TCSANOW, &RawModes);
    ssize_t ignored = write(TtyFd, kAutowrapOff, sizeof kAutowrapOff - 1);
    (void)ignored;
  }
  Resized = 1;
  Wake();
  errno = savedErrno;
}

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                 SIGBUS,  SIGFPE, SIGILL,  SIGABRT};

void InstallHandlers() {
  // SA_RESTART, so that a resize cannot fail a file or printer call elsewhere in the program;
  // the waits here are in poll(), which a signal always cuts short, and the pipe wakes it too.
  InstallHandler(SIGINT, OnBreakSignal, SA_RESTART);
  InstallHandler(SIGWINCH, OnResize, SA_RESTART);
  InstallHandler(SIGTSTP, OnStop, SA_RESTART);
  for (const int signalNumber : kFatalSignals) {
    InstallHandler(signalNumber, OnFatalSignal, SA_RESETHAND | SA_NODEFER);
  }
}

void RemoveHandlers() {
  signal(SIGINT, SIG_DFL);
  signal(SIGWINCH, SIG_DFL);
  signal(SIGTSTP, SIG_DFL);
  for (const int signalNumber : kFatalSignals) signal(signalNumber, SIG_DFL);
}

// A terminal that has hung up cannot be read again; go the way the hangup signal goes.
[[noreturn]] void HungUp() {
  TerminalRestore();
  signal(SIGHUP, SIG_DFL);
  raise(SIGHUP);
  std::_Exit(128 + SIGHUP);
}

void TakeTypedBytes(const unsigned char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    // Ctrl-C is the break key whatever comes before or after it; ISIG is off, so it arrives as
    // a byte. The keys around it are kept.
    if (bytes[i] == 0x03) {
      BreakTyped = true;
    } else {
      TypedAhead.push_back(bytes[i]);
    }
  }
}

void DrainWakePipe() {
  char bytes[64];
  while (read(WakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

// Reads what the terminal has, once poll() said it has something.
void ReadTerminal() {
  unsigned char bytes[256];
  const ssize_t count = read(TtyFd, bytes, sizeof bytes);
  if (count > 0) {
    TakeTypedBytes(bytes, static_cast<std::size_t>(count));
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
    HungUp();
  }
}

// Waits at most `timeoutMs` (< 0: for ever) for typed bytes or a signal; takes in what came.
void WaitForInput(int timeoutMs) {
  pollfd fds[2] = {{TtyFd, POLLIN, 0}, {WakePipe[0], POLLIN, 0}};
  const int ready = poll(fds, 2, timeoutMs);
  if (ready <= 0) return;  // timeout, or a signal (its flag says which)
  if (fds[1].revents & POLLIN) DrainWakePipe();
  if (fds[0].revents & POLLIN) {
    ReadTerminal();
  } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
    HungUp();
  }
}

long long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The terminal's size; false when it cannot tell (then it is taken to be large enough).
bool TerminalSize(int& columns, int& rows) {
  winsize size;
  if (ioctl(TtyFd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

bool TerminalFits(int& columns, int& rows) {
  if (!TerminalSize(columns, rows)) return true;
  return columns >= kScreenColumns && rows >= kScreenRows;
}

void ShowSizeNotice(int columns, int rows) {
  if (columns == NoticeColumns && rows == NoticeRows) return;
  NoticeColumns = columns;
  NoticeRows = rows;
  // Autowrap on, so the notice can be read whole on a narrow terminal.
  std::string out = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[H\x1b[2J";
  out += "typetest needs a terminal of at least " + std::to_string(kScreenColumns) +
         " columns and " + std::to_string(kScreenRows) + " rows; this one has " +
         std::to_string(columns) + " x " + std::to_string(rows) + ". Please enlarge it.";
  WriteAll(out);
  PaintInFull = true;
  EraseFirst = true;
}

void TakeResize() {
  if (!Resized) return;
  Resized = 0;
  // Terminals reflow or scroll what they show when resized: paint it all again.
  PaintInFull = true;
  EraseFirst = true;
}

}  // namespace

void PaintDifference(const Screen& painted, const Screen& wanted, bool full, std::string& out) {
  Colours colours;
  // Where the terminal's cursor is; 0 when unknown.
  int column = full ? 0 : painted.cursorColumn;
  int row = full ? 0 : painted.cursorRow;
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      const ScreenCell& cell = ScreenCellAt(wanted, c, r);
      if (!full && cell == ScreenCellAt(painted, c, r)) continue;
      if (c != column || r != row) AppendCursorMove(out, c, r);
      AppendColours(out, colours, cell);
      AppendCp437AsUtf8(out, cell.character);
      // With autowrap off the cursor stays on the last column; terminals differ in what they
      // make of the next character, so it is placed again from there.
      column = c < kScreenColumns ? c + 1 : 0;
      row = r;
    }
  }
  for (int bell = painted.bellCount; bell < wanted.bellCount; ++bell) out += '\a';
  if (column != wanted.cursorColumn || row != wanted.cursorRow) {
    AppendCursorMove(out, wanted.cursorColumn, wanted.cursorRow);
  }
}

void TerminalOpen() {
  if (IsOpen) return;
  TtyFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (TtyFd < 0 || tcgetattr(TtyFd, &SavedModes) != 0) {
    std::fprintf(stderr, "typetest: needs a terminal to run in, and has none (/dev/tty: %s).\n",
                 std::strerror(errno));
    std::exit(1);
  }
  if (pipe2(WakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    std::fprintf(stderr, "typetest: cannot set up the terminal: %s.\n", std::strerror(errno));
    std::exit(1);
  }
  Painted = Screen{};
  HaveWanted = false;
  PaintInFull = true;
  EraseFirst = true;
  NoticeColumns = NoticeRows = -1;
  PrepareRestore(1, 1);
  RestoreArmed = 1;
  InstallHandlers();

  // Raw: every key comes at once and unechoed, Ctrl-C, Ctrl-Z, Ctrl-S and Ctrl-V arrive as
  // bytes, and Enter stays a CR. Output processing stays: it costs nothing, as every move is
  // explicit. TCSANOW rather than TCSAFLUSH: keys typed ahead answer the first questions.
  RawModes = SavedModes;
  RawModes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  RawModes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  RawModes.c_cc[VMIN] = 1;
  RawModes.c_cc[VTIME] = 0;
  tcsetattr(TtyFd, TCSANOW, &RawModes);
  // DOS wrapped and scrolled by its own rules, which the model applies; a terminal's own wrap
  // at the last column would scroll the screen under us.
  WriteAll(kAutowrapOff, sizeof kAutowrapOff - 1);
  IsOpen = true;
  if (!ExitHookInstalled) {
    // Whatever way the program ends through exit(), the terminal is given back.
    std::atexit(TerminalRestore);
    ExitHookInstalled = true;
  }
}

bool TerminalIsOpen() { return IsOpen; }

void TerminalPaint(const Screen& screen, bool waitForSize) {
  if (!IsOpen) return;
  LastWanted = screen;
  HaveWanted = true;
  for (;;) {
    TakeResize();
    int columns = 0;
    int rows = 0;
    if (TerminalFits(columns, rows)) break;
    ShowSizeNotice(columns, rows);
    if (!waitForSize || TerminalBreakPending()) return;
    WaitForInput(-1);
  }
  NoticeColumns = NoticeRows = -1;

  std::string out;
  if (EraseFirst) out += kEraseAll;
  if (PaintInFull) out += kAutowrapOff;
  PaintDifference(Painted, screen, PaintInFull, out);
  if (out.empty()) return;
  // The cursor is hidden while it runs about the screen, so it is only seen where it rests.
  WriteAll(kHideCursor + out + kShowCursor);
  Painted = screen;
  PaintInFull = false;
  EraseFirst = false;
  PrepareRestore(screen.cursorColumn, screen.cursorRow);
}

int TerminalReadByte(int timeoutMs) {
  if (!IsOpen) return -1;
  const long long deadline = timeoutMs < 0 ? 0 : NowMs() + timeoutMs;
  for (;;) {
    if (TerminalBreakPending()) return -1;
    if (Resized && HaveWanted) TerminalPaint(LastWanted);
    if (!TypedAhead.empty()) {
      const int byte = TypedAhead.front();
      TypedAhead.pop_front();
      return byte;
    }
    int wait = -1;
    if (timeoutMs >= 0) {
      const long long left = deadline - NowMs();
      if (left <= 0) return -1;
      wait = static_cast<int>(left);
    }
    WaitForInput(wait);
  }
}

bool TerminalBreakPending() { return BreakTyped || BreakSignalled; }

void TerminalPollInput() {
  if (!IsOpen) return;
  for (;;) {
    pollfd fds[2] = {{TtyFd, POLLIN, 0}, {WakePipe[0], POLLIN, 0}};
    if (poll(fds, 2, 0) <= 0) return;
    if (fds[1].revents & POLLIN) DrainWakePipe();
    if (fds[0].revents & POLLIN) {
      ReadTerminal();
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      HungUp();
    } else {
      return;
    }
  }
}

void TerminalRestore() {
  if (!IsOpen) return;
  IsOpen = false;
  RestoreArmed = 0;
  std::string out = kGiveBack;
  AppendCursorMove(out, Painted.cursorColumn, Painted.cursorRow);
  WriteAll(out);
  tcsetattr(TtyFd, TCSANOW, &SavedModes);
  RemoveHandlers();
}
