#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen.h"

/// The text console the program talks to: the screen model, painted onto the terminal before
/// every key read and at the end, and the keyboard. Every operation first acts on a pending
/// break (Ctrl-C): "^C" and a line end at the cursor, the terminal given back, exit code 255.
/// Without an open terminal (tests, fuzzing, benchmarks) the model works alone and keys come
/// from ConsoleFeedKeys.

/// The screen model the console writes to.
extern Screen ConsoleScreen;

/// Takes the controlling terminal (raw mode, signal handlers); output starts in its colours.
void ConsoleStart();
void ConsoleClearScreen();
void ConsoleClearToEndOfLine();
void ConsoleGotoXY(int column, int row);
int ConsoleWhereX();
int ConsoleWhereY();
void ConsoleSetForeground(int colour);
void ConsoleSetBackground(int colour);
/// Writes CP437 text at the cursor by the DOS rules.
void ConsoleWriteText(std::string_view text);
void ConsoleWriteChar(char c);
/// Writes `value` right-aligned in a field of `width` (a wider number is written in full).
void ConsoleWriteInteger(long value, int width);
/// Carriage return and line feed.
void ConsoleWriteLineEnd();
/// Reads one key without echo, painting the screen first; a special key arrives as a zero and
/// then its scan code. Without a terminal, running out of fed keys ends the program (exit 3).
char ConsoleReadKey();
/// Reads one line with echo: printable keys echo, Backspace removes the last one (also across a
/// wrapped row), other control keys and both keys of a special key are dropped (the scan code
/// too when an earlier read took the zero); Enter (CR or LF) ends the line and writes a line
/// end. The line is returned without the Enter; keys past 255 characters ring the bell.
std::string ConsoleReadLine();
/// Paints what the model holds now; acts on a pending break.
void ConsoleFlush();
/// Ends the program: final paint, terminal given back, exit with `code`.
[[noreturn]] void ProgramExit(int code);

/// Keys for a console without a terminal, read before any other.
void ConsoleFeedKeys(std::string_view keys);
/// Resets the model and the fed keys: a fresh console for the next test.
void ConsoleResetForTest();
