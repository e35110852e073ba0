#pragma once

#include <termios.h>

/// The raw mode the program puts its terminal in, for the floor programs to pay the same: no
/// line editing, echo or signals, Enter left a CR, output processing kept.
inline void FloorEnterRawMode(int descriptor) {
  termios modes;
  if (tcgetattr(descriptor, &modes) != 0) return;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(descriptor, TCSANOW, &modes);
}
