// The key decoder on any byte stream, with the ESC timeout striking at any point: only
// well-formed keys come out, and the decoder's state stays small and always drains.
//
// Input layout, repeated: one control byte, then that many terminal bytes (its low 5 bits, so
// 0-31), fed one by one. Bit 5 of the control byte: the timeout strikes after the run, as when
// no byte came within the ESC timeout (only when the decoder waits, as the console calls it).
// Bits 6-7 == 3: the run is a one-byte split, the timeout striking after every byte of it.
// Input that runs out ends the stream with a final timeout, as a person who stops typing.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/keyboard.h"

// The checking code is left out of the coverage the fuzzer steers by: its comparisons say
// nothing about the decoder.
#define NOT_STEERING __attribute__((no_sanitize("coverage")))

namespace {

// The scan codes a PC BIOS gave for the keys a terminal can send: Ctrl-@, Shift-Tab, Alt with a
// letter, digit or punctuation key, F1-F12, the cursor and editing keys, keypad 5.
bool IsKnownScanCode(std::uint8_t code) {
  if (code == 0x03 || code == 0x0F) return true;  // Ctrl-@, Shift-Tab
  if (code >= 0x10 && code <= 0x1B) return true;  // Alt Q-P [ ]
  if (code >= 0x1E && code <= 0x29) return true;  // Alt A-L ; ' `
  if (code >= 0x2B && code <= 0x35) return true;  // Alt \ Z-M , . /
  if (code >= 0x3B && code <= 0x44) return true;  // F1-F10
  if (code >= 0x47 && code <= 0x53 && code != 0x4A && code != 0x4E) return true;  // cursor, edit
  if (code >= 0x78 && code <= 0x83) return true;                                  // Alt 1-0 - =
  return code == 0x85 || code == 0x86;                                            // F11, F12
}

// The longest sequence a key is sent as is well under this; a decoder holding more is keeping
// a stray report it should be skipping.
constexpr std::size_t kPendingBound = 64;

std::string Shown(std::string_view bytes) {
  std::string text;
  char hex[8];
  for (unsigned char c : bytes) {
    std::snprintf(hex, sizeof hex, "%02X ", c);
    text += hex;
  }
  return text;
}

// What went in, in order: a byte as 'b' and the byte, a timeout as 't' and a zero.
using Events = std::string;

[[noreturn]] void Fail(const char* what, const Events& fed, std::string_view keys) {
  std::string shown;
  for (std::size_t i = 0; i + 1 < fed.size(); i += 2) {
    shown += fed[i] == 't' ? "| " : Shown(std::string_view(&fed[i + 1], 1));
  }
  std::fprintf(stderr, "key_decoder: %s\n  fed:  %s(| is a timeout)\n  keys: %s\n", what,
               shown.c_str(), Shown(keys).c_str());
  std::abort();
}

// The CP437 bytes above ASCII that some whole UTF-8 character in `stream` stands for: a key
// above ASCII may come only from one of them.
struct Typed {
  bool bytes[256] = {};
};

NOT_STEERING Typed TypedCharacters(std::string_view stream) {
  Typed typed;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    const auto lead = static_cast<std::uint8_t>(stream[i]);
    std::size_t length = 0;
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      cp = lead & 0x07;
    } else {
      continue;
    }
    if (i + length > stream.size()) continue;
    bool whole = true;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(stream[i + k]);
      if ((next & 0xC0) != 0x80) whole = false;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (!whole) continue;
    const int byte = UnicodeToCp437(cp);
    if (byte >= 0x80) typed.bytes[byte] = true;
  }
  return typed;
}

// What one call handed out must stand alone: a zero and its scan code come together, so a
// caller that stops reading after a timeout never holds half a special key.
NOT_STEERING void CheckKeys(std::string_view keys, const Events& fed, const Typed& typed) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto key = static_cast<std::uint8_t>(keys[i]);
    if (key == 0) {
      if (i + 1 == keys.size()) Fail("a zero without its scan code", fed, keys);
      const auto code = static_cast<std::uint8_t>(keys[++i]);
      if (!IsKnownScanCode(code)) Fail("an unknown scan code after a zero", fed, keys);
      continue;
    }
    if (key >= 0x80 && !typed.bytes[key]) {
      Fail("a CP437 character that no UTF-8 character typed stands for", fed, keys);
    }
  }
}

void CheckState(const KeyDecoder& decoder, const Events& fed) {
  if (decoder.pending.size() > kPendingBound) Fail("pending bytes grow without bound", fed, {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The terminal bytes alone, in order, for the check of the characters above ASCII.
  std::string stream;
  {
    std::size_t at = 0;
    while (at < size) {
      const std::size_t run = data[at] & 0x1F;
      ++at;
      for (std::size_t i = 0; i < run && at < size; ++i) stream += static_cast<char>(data[at++]);
    }
  }

  const Typed typed = TypedCharacters(stream);

  KeyDecoder decoder;
  Events fed;
  auto timeout = [&] {
    std::string keys;
    KeyDecoderTimeout(decoder, keys);
    fed += 't';
    fed += '\0';
    CheckKeys(keys, fed, typed);
    if (KeyDecoderWaiting(decoder)) Fail("still waiting after the timeout", fed, keys);
  };

  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t control = data[at++];
    const std::size_t run = control & 0x1F;
    const bool timeoutAfterRun = (control & 0x20) != 0;
    const bool timeoutAfterEach = (control >> 6) == 3;
    for (std::size_t i = 0; i < run && at < size; ++i) {
      const std::uint8_t byte = data[at++];
      std::string keys;
      KeyDecoderFeed(decoder, byte, keys);
      fed += 'b';
      fed += static_cast<char>(byte);
      CheckKeys(keys, fed, typed);
      CheckState(decoder, fed);
      if (timeoutAfterEach && KeyDecoderWaiting(decoder)) timeout();
    }
    if (timeoutAfterRun && KeyDecoderWaiting(decoder)) timeout();
  }
  timeout();

  // Drained, the decoder is as new: the next plain letter is that letter and nothing else.
  std::string keys;
  KeyDecoderFeed(decoder, 'x', keys);
  if (keys != "x" || KeyDecoderWaiting(decoder))
    Fail("not fresh after the final timeout", fed, keys);
  return 0;
}
