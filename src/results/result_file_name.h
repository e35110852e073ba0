#pragma once

#include <cstdint>

#include "platform/bounded_text.h"

/// Turning a text into a short file name: optional drive letter and colon, a base of 1 to 8
/// characters, an optional dot and extension of 1 to 3.

/// The working record of one normalisation.
struct FileNameParts {
  Str20 Drive;
  Str20 Extension;
  Str20 Base;
  std::int16_t ColonPos = 0;
  std::int16_t DotPos = 0;
  bool Valid = false;
};

/// The characters a file name may not hold.
extern const char IllegalNameChars[13];

/// True when `c` is one of IllegalNameChars.
bool IsIllegalNameChar(char c);
void SplitDrive(Str20 name, FileNameParts& parts);
void SplitExtension(Str20 name, FileNameParts& parts);
bool IsValidFileName(Str20 name, FileNameParts& parts);
/// Replaces `name` by its normalised form: never empty, at most 14 characters.
void NormalizeFileName(Str20& name);
