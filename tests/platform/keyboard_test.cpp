/*
 * Feeds terminal bytes to the key decoder and compares the keys that come out, written as a string
 * in which a plain key is one byte and a special key is a zero byte followed by its scan code.
 * Tables of rows go through CheckRows, which gives each row a fresh decoder by way of Decode and
 * prints both sides with Printable. A separate test feeds sequences byte by byte to check when the
 * decoder says it is waiting, and the last one checks the CP437 tables that the UTF-8 rows rely
 * on.
 */
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/cp437.h"

namespace {

// The keys that terminal bytes decode to. With `timeout`, the input ends in a pause, as when
// nothing more is typed.
std::string Decode(const std::string& bytes, bool timeout = true) {
  KeyDecoder decoder;
  std::string keys;
  for (const char byte : bytes) KeyDecoderFeed(decoder, static_cast<std::uint8_t>(byte), keys);
  // The pause settles what is still undecided: a lone ESC becomes the Esc key, and an unfinished
  // UTF-8 character is dropped. A decoder that is not waiting gets no timeout.
  if (timeout && KeyDecoderWaiting(decoder)) KeyDecoderTimeout(decoder, keys);
  return keys;
}

// The zero is built with a count because the literal "\0" would convert to an empty string.
std::string Special(std::uint8_t scanCode) { return std::string(1, '\0') + char(scanCode); }

// A space is written as <20> so that it can be seen. Special(0x3B) prints as "<00>;", since 0x3B
// is the semicolon.
std::string Printable(const std::string& bytes) {
  std::string out;
  for (const unsigned char c : bytes) {
    if (c >= 0x21 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      // "<1B>" and its terminating zero need five bytes.
      char hex[6];
      std::snprintf(hex, sizeof hex, "<%02X>", c);
      out += hex;
    }
  }
  return out;
}

// `bytes` and `keys` built from a plain literal stop at its first zero byte, so a row that needs a
// zero uses Special or std::string(1, '\0').
struct Row {
  const char* name;
  std::string bytes;
  std::string keys;
};

template <std::size_t N>
void CheckRows(const Row (&rows)[N]) {
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + ": " + Printable(row.bytes));
    EXPECT_EQ(Printable(Decode(row.bytes)), Printable(row.keys));
  }
}

TEST(KeyDecoder, CursorAndEditingKeysInEveryTerminalsForm) {
  // Different terminals send different sequences for one key, and each must give the same scan
  // code. The modifier is dropped: the 5 in "1;5A" marks Ctrl, yet the row expects plain Up.
  const Row rows[] = {
      {"Up, CSI", "\x1b[A", Special(ScanCode::kUp)},
      {"Down, CSI", "\x1b[B", Special(ScanCode::kDown)},
      {"Right, CSI", "\x1b[C", Special(ScanCode::kRight)},
      {"Left, CSI", "\x1b[D", Special(ScanCode::kLeft)},
      {"Home, CSI", "\x1b[H", Special(ScanCode::kHome)},
      {"End, CSI", "\x1b[F", Special(ScanCode::kEnd)},
      {"Up, SS3", "\x1bOA", Special(ScanCode::kUp)},
      {"Left, SS3", "\x1bOD", Special(ScanCode::kLeft)},
      {"Home, SS3", "\x1bOH", Special(ScanCode::kHome)},
      {"End, SS3", "\x1bOF", Special(ScanCode::kEnd)},
      {"Home, VT220", "\x1b[1~", Special(ScanCode::kHome)},
      {"Insert", "\x1b[2~", Special(ScanCode::kInsert)},
      {"Delete", "\x1b[3~", Special(ScanCode::kDelete)},
      {"End, VT220", "\x1b[4~", Special(ScanCode::kEnd)},
      {"PgUp", "\x1b[5~", Special(ScanCode::kPageUp)},
      {"PgDn", "\x1b[6~", Special(ScanCode::kPageDown)},
      {"Home, rxvt", "\x1b[7~", Special(ScanCode::kHome)},
      {"End, rxvt", "\x1b[8~", Special(ScanCode::kEnd)},
      {"Ctrl-Up is Up", "\x1b[1;5A", Special(ScanCode::kUp)},
      {"Shift-Right is Right", "\x1b[1;2C", Special(ScanCode::kRight)},
      {"Ctrl-Delete is Delete", "\x1b[3;5~", Special(ScanCode::kDelete)},
      {"Alt-Shift-End is End", "\x1b[1;4F", Special(ScanCode::kEnd)},
      {"Shift-Tab", "\x1b[Z", Special(ScanCode::kShiftTab)},
  };
  CheckRows(rows);
}

TEST(KeyDecoder, FunctionKeysInEveryTerminalsForm) {
  // F1 to F10 have consecutive scan codes from 0x3B, so F5 is 0x3B + 4 = 0x3F. The numbers sent
  // with "~" are not consecutive: F5 is 15 but F6 is 17, and F10 is 21 but F11 is 23.
  const Row rows[] = {
      {"F1, SS3", "\x1bOP", Special(0x3B)},
      {"F2, SS3", "\x1bOQ", Special(0x3C)},
      {"F3, SS3", "\x1bOR", Special(0x3D)},
      {"F4, SS3", "\x1bOS", Special(0x3E)},
      {"F1, VT220", "\x1b[11~", Special(0x3B)},
      {"F4, VT220", "\x1b[14~", Special(0x3E)},
      {"F5", "\x1b[15~", Special(0x3F)},
      {"F6", "\x1b[17~", Special(0x40)},
      {"F7", "\x1b[18~", Special(0x41)},
      {"F8", "\x1b[19~", Special(0x42)},
      {"F9", "\x1b[20~", Special(0x43)},
      {"F10", "\x1b[21~", Special(0x44)},
      {"F11", "\x1b[23~", Special(ScanCode::kF11)},
      {"F12", "\x1b[24~", Special(ScanCode::kF12)},
      {"Shift-F1, xterm", "\x1b[1;2P", Special(0x3B)},
      {"Ctrl-F5, xterm", "\x1b[15;5~", Special(0x3F)},
      {"Ctrl-F1, SS3 with a modifier", "\x1bO5P", Special(0x3B)},
      {"F1, Linux console", "\x1b[[A", Special(0x3B)},
      {"F2, Linux console", "\x1b[[B", Special(0x3C)},
      {"F5, Linux console", "\x1b[[E", Special(0x3F)},
  };
  CheckRows(rows);
}

TEST(KeyDecoder, PlainBytesEscBackspaceAndAlt) {
  // ESC starts a sequence, marks Alt, or is a key itself, and what follows decides: a letter makes
  // it Alt, while Enter or another ESC leaves it as Esc. Literals such as "\x1b" "A" are split
  // because A would otherwise be read as one more hex digit.
  const Row rows[] = {
      {"letters", "aZ", "aZ"},
      {"Enter is a CR", "\r", "\r"},
      {"Tab and Ctrl-letters are themselves", "\t\x01\x1a", "\t\x01\x1a"},
      {"DEL is Backspace", "\x7f", "\b"},
      {"BS is Backspace", "\b", "\b"},
      {"a lone ESC after the pause is Esc", "\x1b", "\x1b"},
      {"Esc and then Enter typed ahead", "\x1b\r", "\x1b\r"},
      {"Esc, Esc", "\x1b\x1b", "\x1b\x1b"},
      {"Esc typed ahead of a cursor key", "\x1b\x1b[A", "\x1b" + Special(ScanCode::kUp)},
      {"Alt-Q as the BIOS gave it", "\x1bq", Special(ScanCode::kAltQ)},
      {"Alt-Shift-A is Alt-A",
       "\x1b"
       "A",
       Special(0x1E)},
      {"Alt-M", "\x1bm", Special(0x32)},
      {"Alt-1",
       "\x1b"
       "1",
       Special(ScanCode::kAlt1)},
      {"Alt-0",
       "\x1b"
       "0",
       Special(0x81)},
      {"ESC [ alone is Alt-[", "\x1b[", Special(0x1A)},
      {"Ctrl-@ sends NUL: a zero and its scan code", std::string(1, '\0'), Special(0x03)},
      {"keys one after another", "\x1b[Ax\x1b[B\x1bOPy",
       Special(ScanCode::kUp) + "x" + Special(ScanCode::kDown) + Special(0x3B) + "y"},
  };
  CheckRows(rows);
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  // The letter at the end of a row shows that decoding resumes right after the dropped bytes, with
  // none spilled as keys and none too many swallowed. The hundred digits make a parameter far too
  // large for an int.
  const Row rows[] = {
      {"unknown CSI n ~", "\x1b[99~x", "x"},
      {"bracketed paste start", "\x1b[200~y", "y"},
      {"a device attributes report", "\x1b[?1;2cz", "z"},
      {"a secondary report", "\x1b[>41;354;0cz", "z"},
      {"unknown final byte", "\x1b[5Gq", "q"},
      {"unknown SS3", "\x1bOzq", "q"},
      {"Linux console, not a function key", "\x1b[[Zq", "q"},
      {"Alt with a key the BIOS had no code for", "\x1b!q", "q"},
      {"cut off by a control byte, which is kept", "\x1b[1;\rq", "\rq"},
      {"an endless sequence is skipped to its end", "\x1b[" + std::string(100, '1') + "~k", "k"},
  };
  CheckRows(rows);
}

TEST(KeyDecoder, Utf8BecomesItsCp437Byte) {
  // C3 A9 is U+00E9, which CP437 keeps at 0x82. The trailing letter shows that a character without
  // a key takes nothing else with it. C0 AF would decode to '/' and ED A0 80 to U+D800, forms that
  // UTF-8 forbids.
  const Row rows[] = {
      {"e acute", "\xc3\xa9", "\x82"},
      {"a diaeresis", "\xc3\xa4", "\x84"},
      {"sharp s", "\xc3\x9f", "\xe1"},
      {"pound sign", "\xc2\xa3", "\x9c"},
      {"box drawing", "\xe2\x94\x82", "\xb3"},
      {"no-break space", "\xc2\xa0", "\xff"},
      {"Greek beta, drawn as the sharp s", "\xce\xb2", "\xe1"},
      {"a glyph of a control byte gives that byte", "\xe2\x98\xba", "\x01"},
      {"euro sign: none in CP437, no key",
       "\xe2\x82\xac"
       "a",
       "a"},
      {"emoji: no key",
       "\xf0\x9f\x98\x80"
       "a",
       "a"},
      {"an overlong form is no character",
       "\xc0\xaf"
       "a",
       "a"},
      {"an encoded surrogate is no character",
       "\xed\xa0\x80"
       "a",
       "a"},
      {"a stray continuation byte",
       "\x80"
       "a",
       "a"},
      {"a lead byte cut off by a letter", "\xc3(", "("},
      {"a lead byte cut off by the pause", "\xc3", ""},
  };
  CheckRows(rows);
}

// A key's bytes may arrive in separate reads; nothing comes out until the last of them, and
// the decoder asks the caller to wait for the rest.
TEST(KeyDecoder, WaitsForTheRestOfASequenceSplitAcrossReads) {
  const Row rows[] = {
      {"CSI", "\x1b[A", Special(ScanCode::kUp)},
      {"CSI with modifiers", "\x1b[1;5A", Special(ScanCode::kUp)},
      {"CSI n ~", "\x1b[21~", Special(0x44)},
      {"SS3", "\x1bOP", Special(0x3B)},
      {"Linux console", "\x1b[[C", Special(0x3D)},
      {"UTF-8, two bytes", "\xc3\xa9", "\x82"},
      {"UTF-8, three bytes", "\xe2\x94\x82", "\xb3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    KeyDecoder decoder;
    std::string keys;
    // Stops before the last byte, which alone may bring the key out.
    for (std::size_t i = 0; i + 1 < row.bytes.size(); ++i) {
      KeyDecoderFeed(decoder, static_cast<std::uint8_t>(row.bytes[i]), keys);
      EXPECT_TRUE(KeyDecoderWaiting(decoder)) << "after byte " << i;
      EXPECT_EQ(keys, "") << "after byte " << i;
    }
    KeyDecoderFeed(decoder, static_cast<std::uint8_t>(row.bytes.back()), keys);
    // The sequence is complete without any timeout, so the caller need not wait for a pause.
    EXPECT_FALSE(KeyDecoderWaiting(decoder));
    EXPECT_EQ(Printable(keys), Printable(row.keys));
    // The next key is decoded afresh.
    KeyDecoderFeed(decoder, 'x', keys);
    EXPECT_EQ(Printable(keys), Printable(row.keys + "x"));
  }
}

TEST(Cp437, EveryByteGoesToUnicodeAndBack) {
  // Going back works only if no two bytes share a code point. Byte 0 is left out because it shares
  // the blank with 0x20.
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(byte))), byte);
  }
  // Zero shows as a blank, so the blank comes back as the space.
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
  EXPECT_EQ(UnicodeToCp437(U' '), 0x20);
  // The result is signed so that -1 can mean no such character, apart from the bytes 0 to 255.
  EXPECT_EQ(UnicodeToCp437(U'\u20ac'), -1);
}

}  // namespace
