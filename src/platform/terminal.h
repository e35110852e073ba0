#pragma once

#include <string>

#include "platform/screen.h"

/// The controlling terminal: raw mode, painting the screen model with VT sequences, its size,
/// and giving it back as it was on every way out.

/// The bytes that bring a terminal showing `painted` to show `wanted`: only changed cells, one
/// cursor move per run, a colour sequence only where the colour changes, the bells `wanted` has
/// rung since `painted`, the cursor left where `wanted` has it. With `full` every cell is
/// painted. Expects autowrap off. Appends to `out`.
void PaintDifference(const Screen& painted, const Screen& wanted, bool full, std::string& out);

/// Opens /dev/tty, saves its modes, enters raw mode and installs the signal handlers that give
/// the terminal back. Without a controlling terminal: a message on standard error, exit 1.
void TerminalOpen();
/// True once TerminalOpen has succeeded and until TerminalRestore.
bool TerminalIsOpen();
/// Paints the model onto the terminal (only what changed since the last paint). While the
/// terminal is smaller than 80x25 it shows the size notice instead and, with `waitForSize`,
/// waits until the terminal is large enough (or a break comes) and paints in full; without it,
/// the paint is left for later.
void TerminalPaint(const Screen& screen, bool waitForSize = true);
/// Waits for and returns the next byte typed. `timeoutMs` < 0 waits for ever. Gives -1 on
/// timeout and as soon as a break is pending (see TerminalBreakPending). Handles resizes while
/// waiting. A terminal that has hung up ends the program as the hangup signal would.
int TerminalReadByte(int timeoutMs);
/// True when a break (Ctrl-C typed or SIGINT) is waiting to be acted on.
bool TerminalBreakPending();
/// Reads whatever bytes are already waiting without blocking, so a Ctrl-C typed during long
/// output is seen; other bytes are kept for later reads, in order.
void TerminalPollInput();
/// Gives the terminal back: saved modes, colours reset, autowrap and cursor on, cursor where the
/// model has it. Safe to call more than once.
void TerminalRestore();
