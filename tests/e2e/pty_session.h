#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

struct VTerm;
struct VTermScreen;

/// A program running in a pseudo-terminal, its output fed into libvterm, the emulator inside Vim
/// and Neovim, so that a test reads back what a person would see: cells, colours, the cursor.

/// How to start the program.
struct PtyOptions {
  /// The program and its arguments; argv[0] is the path that is run.
  std::vector<std::string> argv;
  /// The working directory of the program; empty keeps the test's own.
  std::string workingDirectory;
  /// Changes to the environment, applied last: "NAME=value" sets, "NAME" removes. Before them
  /// the program gets the test's environment without its terminal and locale settings, and
  /// TERM=xterm-256color and LANG=C.UTF-8.
  std::vector<std::string> environment;
  int columns = 80;
  int rows = 25;
};

/// A colour as the terminal holds it for a cell: a palette index 0-255, or one of these.
constexpr int kPtyDefaultColour = -1;
constexpr int kPtyRgbColour = -2;

struct PtyColours {
  int foreground = kPtyDefaultColour;
  int background = kPtyDefaultColour;
  friend bool operator==(const PtyColours&, const PtyColours&) = default;
};

/// A 1-based screen position.
struct PtyPosition {
  int column = 0;
  int row = 0;
  friend bool operator==(const PtyPosition&, const PtyPosition&) = default;
};

/// One session. It holds the emulator by pointer for libvterm's callbacks, so it stays where it
/// was made; a program still running when it goes is killed, so a failing test leaves nothing.
struct PtySession {
  PtySession() = default;
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;
  ~PtySession();

  pid_t pid = -1;
  int master = -1;
  std::string slaveName;
  int columns = 80;
  int rows = 25;
  VTerm* terminal = nullptr;
  VTermScreen* screen = nullptr;

  /// Every byte the program wrote, in order.
  std::string output;
  /// The start of a UTF-8 character whose last bytes have not been read yet.
  std::string utf8Tail;
  /// Bells the terminal sounded.
  int bells = 0;
  bool cursorVisible = true;
  bool alternateScreen = false;
  /// What the terminal answers (status reports) waits here until it is written to the program.
  std::string replies;

  /// `stty -a` of the terminal just before the program started.
  std::string modesAtStart;

  bool exited = false;
  int waitStatus = 0;
  /// When the program last wrote, or the test last typed.
  std::chrono::steady_clock::time_point lastActivity;
};

/// Output must have paused this long, with the program waiting for input, before a sync succeeds.
constexpr std::chrono::milliseconds kPtyQuietTime{50};
/// How long a sync or an exit may take before the test fails with the screen dumped.
constexpr std::chrono::seconds kPtyTimeout{10};

/// Starts the program; adds a test failure and gives false when the terminal cannot be had.
bool PtyStart(PtySession& session, const PtyOptions& options);
/// Types bytes at the program, reading its output meanwhile so neither side can stall.
void PtyWrite(PtySession& session, std::string_view bytes);
/// Waits until the program has written nothing for kPtyQuietTime and is waiting for input (blocked
/// in read, or in poll without a time limit), or has ended. On timeout adds a test failure with the
/// screen dumped, gives false.
bool PtySync(PtySession& session, std::chrono::milliseconds timeout = kPtyTimeout);
/// Waits for the program to end and takes all it wrote; on timeout a test failure and false.
bool PtyWaitExit(PtySession& session, std::chrono::milliseconds timeout = kPtyTimeout);
/// Gives the terminal a new size; the kernel sends the program SIGWINCH.
void PtyResize(PtySession& session, int columns, int rows);
/// Feeds bytes into the emulator as if something else (the shell, after the program) wrote them.
void PtyEmulate(PtySession& session, std::string_view bytes);
/// Appends the UTF-8 form of a code point, as a terminal would receive the character.
void PtyAppendUtf8(std::string& out, std::uint32_t codePoint);
/// Sends the program a signal.
void PtySignal(PtySession& session, int signalNumber);

/// The exit code, or -1 when the program has not ended by exit.
int PtyExitCode(const PtySession& session);
/// The signal that ended the program, or 0.
int PtyExitSignal(const PtySession& session);
/// "running", "exit 0", "signal 15" and the like.
std::string PtyStatusText(const PtySession& session);

/// The text of `count` cells from 1-based (column, row), as UTF-8; an empty cell is a blank.
std::string PtyCellText(const PtySession& session, int column, int row, int count);
/// The text of a whole row.
std::string PtyRowText(const PtySession& session, int row);
/// The whole screen, one row a line, trailing blanks cut.
std::string PtyScreenText(const PtySession& session);
PtyColours PtyCellColours(const PtySession& session, int column, int row);
/// The colour runs of a row, e.g. "1-5 7/0, 6-53 0/7, 54-80 d/d" (foreground/background;
/// d is the terminal's default colour, rgb a direct colour).
std::string PtyColourRuns(const PtySession& session, int row);
/// The runs of a row in the highlighted colours (black on light grey), e.g. "6-53", "" for none.
std::string PtyHighlightedRuns(const PtySession& session, int row);
PtyPosition PtyCursor(const PtySession& session);
/// The last "ESC [ ? 7 h" or "ESC [ ? 7 l" in the output decides: true when autowrap is on.
bool PtyAutowrapOn(const PtySession& session);
/// The screen with row numbers and a ruler, the cursor, colours of non-blank runs and the status.
std::string PtyScreenDump(const PtySession& session);

/// Runs `stty -a` on the session's terminal now (also after the program has ended).
std::string PtyTerminalModes(const PtySession& session);

/// A row compared with the text expected at its start, the rest of the row blank; the failure
/// message shows both and the screen.
::testing::AssertionResult PtyRowIs(const PtySession& session, int row, std::string_view expected);

/// Decodes \r \n \t \b \a \e \\ \" \0 and \xHH in a text written in a test or a session file.
std::string PtyDecodeEscapes(std::string_view text);
/// The reverse, for messages: bytes outside printable ASCII as escapes.
std::string PtyEscapeBytes(std::string_view bytes);

/// A fresh directory under the system's temporary directory, removed with everything in it
/// when this goes.
struct TemporaryDirectory {
  TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  ~TemporaryDirectory();
  std::string path;
};

/// The whole content of a file, or "" when it cannot be read (`found` says which).
std::string ReadWholeFile(const std::string& path, bool* found = nullptr);
