#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// DOS text files: CP437 bytes as they stand, a CR ends a line and one LF right after it belongs
/// to the line end, a Ctrl-Z or the physical end ends the data. Names are CP437 and reach the
/// file system in their UTF-8 form. Every failure but the failed open for reading is a run-time
/// error at the place the caller names.

struct TextFile {
  int descriptor = -1;
  std::string name;  ///< CP437, as the program knows it
  std::string buffer;
  std::size_t bufferPos = 0;
  bool atPhysicalEnd = false;
  bool writing = false;
};

/// Opens an existing file for reading; false, and nothing reported, when it cannot be opened.
bool TextFileOpenRead(TextFile& file, std::string_view name);
/// The case-insensitive match for `name` in the current directory: `name` itself when it
/// exists, otherwise the one entry whose name differs only in the case of ASCII letters, or
/// `name` when there is none or more than one.
std::string TextFileFindName(std::string_view name);
/// Reads up to `maxChars` characters before the next CR, Ctrl-Z or end into `text`, replacing
/// what it held (its room is used again: no heap block per line); the CR is not taken.
void TextFileReadText(TextFile& file, std::size_t maxChars, std::string& text, const char* place);
/// Passes over the rest of the line: up to the next CR, the CR and one LF right after it; stops
/// before a Ctrl-Z or at the end.
void TextFileSkipLine(TextFile& file, const char* place);
/// True when the data has ended: the next byte is a Ctrl-Z, or there is none.
bool TextFileAtEnd(TextFile& file, const char* place);
/// Closes a file opened for reading or writing; a write still buffered goes out first.
void TextFileClose(TextFile& file, const char* place);
/// Creates the file for writing, emptying an existing one.
void TextFileCreate(TextFile& file, std::string_view name, const char* place);
/// Writes bytes unchanged (buffered; a failure is reported when the bytes reach the disk).
void TextFileWrite(TextFile& file, std::string_view bytes, const char* place);
