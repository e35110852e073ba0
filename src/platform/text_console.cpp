#include "platform/text_console.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/keyboard.h"
#include "platform/terminal.h"

Screen ConsoleScreen;

namespace {

// How long a lone ESC waits for the rest of a sequence before it is the Esc key: terminals send
// a key's sequence in one write, and a person cannot type ESC [ A this fast.
constexpr int kEscTimeoutMs = 40;
// During long output the keyboard is looked at this often for a break, and the screen painted
// this often, so that output shows as it is written.
constexpr long long kPollIntervalMs = 5;
constexpr long long kLivePaintIntervalMs = 50;
// The longest line ConsoleReadLine takes; keys beyond it ring the bell.
constexpr std::size_t kLongestLine = 255;

std::string FedKeys;
std::size_t FedKeysRead = 0;
KeyDecoder Decoder;
std::deque<char> DecodedKeys;
// The last key given out was the zero of a special key: the next one is its scan code.
bool ScanCodeNext = false;
long long LastPollMs = 0;
long long LastPaintMs = 0;

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Paint(bool waitForSize) {
  TerminalPaint(ConsoleScreen, waitForSize);
  LastPaintMs = NowMs();
}

// The break key: "^C" and a line end where the cursor is, shown, and the program ends.
[[noreturn]] void Break() {
  ScreenWriteText(ConsoleScreen, "^C\r\n");
  // A terminal too small to show the screen must not keep a broken program waiting.
  Paint(false);
  TerminalRestore();
  std::exit(255);
}

void ActOnBreak() {
  if (TerminalBreakPending()) Break();
}

// Every console operation starts here. Looking at the keyboard is cheap but not free, so
// during a run of writes it is done every few milliseconds only.
void BeginOperation() {
  if (TerminalIsOpen()) {
    const long long now = NowMs();
    if (now - LastPollMs >= kPollIntervalMs) {
      TerminalPollInput();
      LastPollMs = now;
    }
  }
  ActOnBreak();
}

// After a write: a long run of output is shown as it goes, as the DOS screen showed it.
void EndOutput() {
  if (TerminalIsOpen() && NowMs() - LastPaintMs >= kLivePaintIntervalMs) Paint(false);
}

// The next key from the terminal: painted first, then bytes decoded until a key is complete.
char ReadTerminalKey() {
  if (DecodedKeys.empty()) Paint(true);
  for (;;) {
    ActOnBreak();
    if (!DecodedKeys.empty()) {
      const char key = DecodedKeys.front();
      DecodedKeys.pop_front();
      return key;
    }
    std::string keys;
    const int byte = TerminalReadByte(KeyDecoderWaiting(Decoder) ? kEscTimeoutMs : -1);
    if (byte < 0) {
      ActOnBreak();
      KeyDecoderTimeout(Decoder, keys);
    } else {
      KeyDecoderFeed(Decoder, static_cast<std::uint8_t>(byte), keys);
    }
    DecodedKeys.insert(DecodedKeys.end(), keys.begin(), keys.end());
  }
}

// Backspace in line input: the cursor steps back over the last character, onto the row above
// when that character ended a wrapped row, and blanks it.
void EraseLastEcho() {
  Screen& screen = ConsoleScreen;
  if (screen.cursorColumn > 1) {
    --screen.cursorColumn;
  } else if (screen.cursorRow > 1) {
    screen.cursorColumn = kScreenColumns;
    --screen.cursorRow;
  }
  ScreenCellAt(screen, screen.cursorColumn, screen.cursorRow) =
      ScreenCell{' ', screen.foreground, screen.background};
}

}  // namespace

void ConsoleStart() {
  TerminalOpen();
  // The first screen is painted whole when it is complete (at the first key read), not also
  // blank in between.
  LastPaintMs = NowMs();
}

void ConsoleClearScreen() {
  BeginOperation();
  ScreenClear(ConsoleScreen);
  EndOutput();
}

void ConsoleClearToEndOfLine() {
  BeginOperation();
  ScreenClearToEndOfLine(ConsoleScreen);
  EndOutput();
}

void ConsoleGotoXY(int column, int row) {
  BeginOperation();
  ScreenMoveCursor(ConsoleScreen, column, row);
}

int ConsoleWhereX() {
  BeginOperation();
  return ConsoleScreen.cursorColumn;
}

int ConsoleWhereY() {
  BeginOperation();
  return ConsoleScreen.cursorRow;
}

void ConsoleSetForeground(int colour) {
  BeginOperation();
  ScreenSetForeground(ConsoleScreen, colour);
}

void ConsoleSetBackground(int colour) {
  BeginOperation();
  ScreenSetBackground(ConsoleScreen, colour);
}

void ConsoleWriteText(std::string_view text) {
  BeginOperation();
  ScreenWriteText(ConsoleScreen, text);
  EndOutput();
}

void ConsoleWriteChar(char c) {
  BeginOperation();
  ScreenWriteChar(ConsoleScreen, static_cast<std::uint8_t>(c));
  EndOutput();
}

void ConsoleWriteInteger(long value, int width) {
  std::string text = std::to_string(value);
  if (width > 0 && text.size() < static_cast<std::size_t>(width)) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  }
  ConsoleWriteText(text);
}

void ConsoleWriteLineEnd() { ConsoleWriteText("\r\n"); }

namespace {

char NextKey() {
  if (FedKeysRead < FedKeys.size()) {
    const char key = FedKeys[FedKeysRead++];
    if (key == '\x03') Break();
    return key;
  }
  if (!TerminalIsOpen()) {
    // A test that runs out of keys must end, not wait for a keyboard that is not there.
    std::fprintf(stderr, "typetest: the console has no terminal and no more keys to read\n");
    std::exit(3);
  }
  return ReadTerminalKey();
}

}  // namespace

char ConsoleReadKey() {
  BeginOperation();
  const char key = NextKey();
  if (ScanCodeNext) {
    ScanCodeNext = false;
  } else if (key == '\0') {
    ScanCodeNext = true;
  }
  return key;
}

std::string ConsoleReadLine() {
  std::string line;
  for (;;) {
    // Neither key of a special key edits the line, whoever read its zero: a yes/no question
    // answered by a cursor key leaves its scan code for the next read, and that may be this.
    const bool scanCode = ScanCodeNext;
    const auto key = static_cast<std::uint8_t>(ConsoleReadKey());
    if (scanCode || key == 0) continue;
    if (key == '\r' || key == '\n') {
      ConsoleWriteLineEnd();
      return line;
    }
    if (key == '\b') {
      if (!line.empty()) {
        line.pop_back();
        EraseLastEcho();
      }
      continue;
    }
    if (key < 0x20 || key == 0x7F) continue;
    if (line.size() >= kLongestLine) {
      ConsoleWriteChar('\a');
      continue;
    }
    line += static_cast<char>(key);
    ConsoleWriteChar(static_cast<char>(key));
  }
}

void ConsoleFlush() {
  BeginOperation();
  Paint(true);
  ActOnBreak();
}

void ProgramExit(int code) {
  ActOnBreak();
  if (TerminalIsOpen()) {
    Paint(true);
    ActOnBreak();
    TerminalRestore();
  }
  std::exit(code);
}

void ConsoleFeedKeys(std::string_view keys) { FedKeys.append(keys); }

void ConsoleResetForTest() {
  ScreenReset(ConsoleScreen);
  FedKeys.clear();
  FedKeysRead = 0;
  Decoder = KeyDecoder{};
  DecodedKeys.clear();
  ScanCodeNext = false;
}
