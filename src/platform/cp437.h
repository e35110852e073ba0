#pragma once

#include <cstdint>
#include <string>

/// Code page 437 to and from Unicode. The terminal sees only UTF-8; everything else is CP437.

/// The Unicode code point that CP437 byte `c` shows as (0x00 a blank, 0x01-0x1F and 0x7F as
/// their glyphs, 0xFF as U+00A0).
char32_t Cp437ToUnicode(std::uint8_t c);
/// Appends the UTF-8 form of CP437 byte `c` to `out`.
void AppendCp437AsUtf8(std::string& out, std::uint8_t c);
/// The UTF-8 form of a CP437 text.
std::string Cp437ToUtf8(const std::string& text);
/// The CP437 byte for a code point, or -1 when code page 437 has none. Printable ASCII maps to
/// itself; the glyph code points of 0x01-0x1F and 0x7F map back to those bytes.
int UnicodeToCp437(char32_t codePoint);
