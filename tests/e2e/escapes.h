#pragma once

#include <cctype>
#include <string>
#include <string_view>

/// The escapes of the session files and the probe's arguments, turned into the bytes they stand
/// for: \r \n \t \b \a \e \0 and \xHH; a backslash before anything else stands for that
/// character, and a \x without two hex digits for itself.
inline std::string DecodeEscapes(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    switch (c) {
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'b': out += '\b'; break;
      case 'a': out += '\a'; break;
      case 'e': out += '\x1b'; break;
      case '0': out += '\0'; break;
      case 'x':
        if (i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
          out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
          i += 2;
        } else {
          out += "\\x";
        }
        break;
      default: out += c; break;  // \\ and \" and anything else stand for themselves
    }
  }
  return out;
}
