#include "platform/keyboard.h"

#include <cstddef>
#include <string_view>

#include "platform/cp437.h"

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBackspace = 0x08;
// Longer than any key's sequence: what grows past this is a stray report, skipped whole.
constexpr std::size_t kLongestSequence = 32;

void SpecialKey(std::string& keys, std::uint8_t scanCode) {
  keys += '\0';
  keys += static_cast<char>(scanCode);
}

// Terminals send Alt with a key as ESC and the key; the BIOS gave Alt with a letter, digit or
// punctuation key as a zero and the scan code of the key pressed. 0 where it gave nothing.
std::uint8_t AltScanCode(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 'A');
  constexpr std::string_view kLetterRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  constexpr std::uint8_t kRowStarts[] = {0x10, 0x1E, 0x2C};
  for (int row = 0; row < 3; ++row) {
    const std::size_t at = kLetterRows[row].find(static_cast<char>(c));
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(kRowStarts[row] + at);
  }
  if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(ScanCode::kAlt1 + (c - '1'));
  switch (c) {
    case '0': return 0x81;
    case '-': return 0x82;
    case '=': return 0x83;
    case '[': return 0x1A;
    case ']': return 0x1B;
    case ';': return 0x27;
    case '\'': return 0x28;
    case '`': return 0x29;
    case '\\': return 0x2B;
    case ',': return 0x33;
    case '.': return 0x34;
    case '/': return 0x35;
    default: return 0;
  }
}

// The key of a cursor-key final byte, shared by CSI and SS3 forms; 0 for none.
std::uint8_t CursorKeyScanCode(char final) {
  switch (final) {
    case 'A': return ScanCode::kUp;
    case 'B': return ScanCode::kDown;
    case 'C': return ScanCode::kRight;
    case 'D': return ScanCode::kLeft;
    case 'E': return ScanCode::kKeypadCentre;
    case 'H': return ScanCode::kHome;
    case 'F': return ScanCode::kEnd;
    case 'P': return ScanCode::kF1;
    case 'Q': return ScanCode::kF1 + 1;
    case 'R': return ScanCode::kF1 + 2;
    case 'S': return ScanCode::kF1 + 3;
    case 'Z': return ScanCode::kShiftTab;
    default: return 0;
  }
}

// The key of `CSI n ~` (VT220 editing and function keys, rxvt's Home and End); 0 for none.
std::uint8_t TildeKeyScanCode(int n) {
  switch (n) {
    case 1:
    case 7: return ScanCode::kHome;
    case 2: return ScanCode::kInsert;
    case 3: return ScanCode::kDelete;
    case 4:
    case 8: return ScanCode::kEnd;
    case 5: return ScanCode::kPageUp;
    case 6: return ScanCode::kPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return static_cast<std::uint8_t>(ScanCode::kF1 + (n - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return static_cast<std::uint8_t>(ScanCode::kF1 + 5 + (n - 17));
    case 23: return ScanCode::kF11;
    case 24: return ScanCode::kF12;
    default: return 0;
  }
}

// A complete CSI sequence: ESC [ parameters final. Modifiers (`ESC [ 1 ; 5 A`) give the plain
// key: the program asks nothing of them. Anything unknown gives no key.
void DecodeCsi(std::string_view body, char final, std::string& keys) {
  // A private marker (< = > ?) starts a terminal's report, never a key.
  if (!body.empty() && body[0] >= '<' && body[0] <= '?') return;
  for (const char c : body) {
    if (!(c >= '0' && c <= '9') && c != ';') return;
  }
  int first = 0;
  bool haveFirst = false;
  for (const char c : body) {
    if (c == ';') break;
    if (first < 1000) first = first * 10 + (c - '0');
    haveFirst = true;
  }
  std::uint8_t scanCode = 0;
  if (final == '~') {
    if (haveFirst) scanCode = TildeKeyScanCode(first);
  } else {
    scanCode = CursorKeyScanCode(final);
  }
  if (scanCode != 0) SpecialKey(keys, scanCode);
}

// A complete SS3 sequence: ESC O, an optional modifier digit, and a final byte.
void DecodeSs3(char final, std::string& keys) {
  if (const std::uint8_t scanCode = CursorKeyScanCode(final); scanCode != 0) {
    SpecialKey(keys, scanCode);
    return;
  }
  // The keypad in application mode, should a terminal be left in it: its characters.
  if (final == 'M') {
    keys += '\r';
  } else if (final >= 'j' && final <= 'y') {
    keys += "*+,-./0123456789"[final - 'j'];
  }
}

bool IsUtf8Lead(std::uint8_t c) { return c >= 0xC2 && c <= 0xF4; }

std::size_t Utf8Length(std::uint8_t lead) {
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

void DecodeUtf8(std::string_view bytes, std::string& keys) {
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  char32_t cp = lead & (bytes.size() == 2 ? 0x1F : bytes.size() == 3 ? 0x0F : 0x07);
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    cp = (cp << 6) | (static_cast<std::uint8_t>(bytes[i]) & 0x3F);
  }
  const char32_t smallest = bytes.size() == 2 ? 0x80 : bytes.size() == 3 ? 0x800 : 0x10000;
  if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return;
  // A character code page 437 lacks produces no key, as no DOS key could type it.
  const int byte = UnicodeToCp437(cp);
  if (byte >= 0) keys += static_cast<char>(byte);
}

// A byte with no sequence in progress.
void FeedFresh(KeyDecoder& decoder, std::uint8_t byte, std::string& keys) {
  if (byte == kEsc || IsUtf8Lead(byte)) {
    decoder.pending.assign(1, static_cast<char>(byte));
  } else if (byte == 0x7F || byte == kBackspace) {
    // Terminals differ in what Backspace sends; DOS gave 08h.
    keys += static_cast<char>(kBackspace);
  } else if (byte == 0x00) {
    // Ctrl-@ (Ctrl-Space) sends NUL; a lone zero would swallow the next key as a scan code.
    SpecialKey(keys, ScanCode::kCtrlAt);
  } else if (byte < 0x80) {
    keys += static_cast<char>(byte);
  }
  // Other bytes cannot start a UTF-8 character: dropped.
}

}  // namespace

void KeyDecoderFeed(KeyDecoder& decoder, std::uint8_t byte, std::string& keys) {
  std::string& pending = decoder.pending;
  if (decoder.discarding) {
    if (byte >= 0x40 && byte <= 0x7E) {
      decoder.discarding = false;
      pending.clear();
    } else if (byte < 0x20 || byte == 0x7F) {
      // Not part of a sequence after all: the sequence ends here and the byte is a key.
      decoder.discarding = false;
      pending.clear();
      FeedFresh(decoder, byte, keys);
    }
    return;
  }
  if (pending.empty()) {
    FeedFresh(decoder, byte, keys);
    return;
  }

  const auto first = static_cast<std::uint8_t>(pending[0]);
  if (first != kEsc) {
    // A UTF-8 character in progress.
    if ((byte & 0xC0) != 0x80) {
      pending.clear();
      FeedFresh(decoder, byte, keys);
      return;
    }
    pending += static_cast<char>(byte);
    if (pending.size() == Utf8Length(first)) {
      DecodeUtf8(pending, keys);
      pending.clear();
    }
    return;
  }

  if (pending.size() == 1) {
    if (byte == '[' || byte == 'O') {
      pending += static_cast<char>(byte);
    } else if (byte < 0x20 || byte >= 0x7F) {
      // Alt gives nothing with these: the ESC stood alone and was the Esc key, and the byte
      // (a second ESC among them) is taken afresh.
      pending.clear();
      keys += static_cast<char>(kEsc);
      FeedFresh(decoder, byte, keys);
    } else {
      pending.clear();
      if (const std::uint8_t scanCode = AltScanCode(byte); scanCode != 0) {
        SpecialKey(keys, scanCode);
      }
    }
    return;
  }

  const char introducer = pending[1];
  if (introducer == 'O') {
    if (byte >= '0' && byte <= '9' && pending.size() < 4) {
      pending += static_cast<char>(byte);  // a modifier, as some terminals send it
      return;
    }
    pending.clear();
    if (byte >= 0x40 && byte <= 0x7E) {
      DecodeSs3(static_cast<char>(byte), keys);
    } else {
      FeedFresh(decoder, byte, keys);
    }
    return;
  }

  // CSI. The Linux console sends F1-F5 as ESC [ [ A to ESC [ [ E.
  if (pending.size() == 2 && byte == '[') {
    pending += static_cast<char>(byte);
    return;
  }
  if (pending.size() == 3 && pending[2] == '[') {
    pending.clear();
    if (byte >= 'A' && byte <= 'E') {
      SpecialKey(keys, static_cast<std::uint8_t>(ScanCode::kF1 + (byte - 'A')));
    } else if (byte < 0x20 || byte == 0x7F) {
      FeedFresh(decoder, byte, keys);
    }
    return;
  }
  if (byte >= 0x20 && byte <= 0x3F) {
    // Parameter and intermediate bytes.
    pending += static_cast<char>(byte);
    if (pending.size() > kLongestSequence) decoder.discarding = true;
    return;
  }
  if (byte >= 0x40 && byte <= 0x7E) {
    DecodeCsi(std::string_view(pending).substr(2), static_cast<char>(byte), keys);
    pending.clear();
    return;
  }
  // A control byte or a non-ASCII byte breaks the sequence off: the sequence is dropped and the
  // byte taken as typed.
  pending.clear();
  FeedFresh(decoder, byte, keys);
}

bool KeyDecoderWaiting(const KeyDecoder& decoder) {
  return decoder.discarding || !decoder.pending.empty();
}

void KeyDecoderTimeout(KeyDecoder& decoder, std::string& keys) {
  const std::string& pending = decoder.pending;
  if (!decoder.discarding && !pending.empty() && static_cast<std::uint8_t>(pending[0]) == kEsc) {
    if (pending.size() == 1) {
      keys += static_cast<char>(kEsc);
    } else if (pending.size() == 2) {
      // Nothing followed ESC [ or ESC O: Alt with [ or with O, typed by hand.
      SpecialKey(keys, AltScanCode(static_cast<std::uint8_t>(pending[1])));
    }
  }
  // A partial UTF-8 character or a cut-off sequence gives no key.
  decoder.pending.clear();
  decoder.discarding = false;
}
