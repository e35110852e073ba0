#pragma once

#include <cstdint>
#include <string>

/// Terminal bytes to DOS keys. A key is one CP437 byte; a key with no character (a cursor or
/// function key) becomes two keys, a zero and its DOS scan code, like the BIOS gave them.
/// The decoder knows the sequences of the common terminals itself and never consults TERM.

/// DOS scan codes, the second key of a special key.
namespace ScanCode {
constexpr std::uint8_t kCtrlAt = 0x03;  // Ctrl-@ (the terminal sends a NUL byte)
constexpr std::uint8_t kShiftTab = 0x0F;
constexpr std::uint8_t kF1 = 0x3B;  // F1-F10 run 3Bh-44h
constexpr std::uint8_t kF10 = 0x44;
constexpr std::uint8_t kF11 = 0x85;
constexpr std::uint8_t kF12 = 0x86;
constexpr std::uint8_t kHome = 0x47;
constexpr std::uint8_t kUp = 0x48;
constexpr std::uint8_t kPageUp = 0x49;
constexpr std::uint8_t kLeft = 0x4B;
constexpr std::uint8_t kKeypadCentre = 0x4C;
constexpr std::uint8_t kRight = 0x4D;
constexpr std::uint8_t kEnd = 0x4F;
constexpr std::uint8_t kDown = 0x50;
constexpr std::uint8_t kPageDown = 0x51;
constexpr std::uint8_t kInsert = 0x52;
constexpr std::uint8_t kDelete = 0x53;
constexpr std::uint8_t kAltQ = 0x10;  // Alt with a letter: the scan code of the letter's key
constexpr std::uint8_t kAlt1 = 0x78;  // Alt-1 to Alt-0 run 78h-81h
}  // namespace ScanCode

/// The decoder's state between bytes: an escape sequence or a UTF-8 character in progress.
struct KeyDecoder {
  std::string pending;
  /// An escape sequence grew too long to be a key: its bytes are skipped to its final byte.
  bool discarding = false;
};

/// Feeds one terminal byte; appends the keys it completes to `keys`.
void KeyDecoderFeed(KeyDecoder& decoder, std::uint8_t byte, std::string& keys);
/// True while a sequence is incomplete and the caller should wait (briefly) for more bytes.
bool KeyDecoderWaiting(const KeyDecoder& decoder);
/// No more bytes came in time: a lone ESC becomes the Esc key, an unfinished sequence is
/// dropped or taken for what it is; appends the keys to `keys`.
void KeyDecoderTimeout(KeyDecoder& decoder, std::string& keys);
