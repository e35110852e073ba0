#include "results/result_file_name.h"

#include <string>
#include <string_view>

const char IllegalNameChars[13] = " \"*+,/;<=>?\\";

namespace {

// What a name becomes when nothing usable is left of it.
constexpr const char* kDefaultFileName = "RESULTS.QRS";

// Drive letter and colon, base, dot and extension, each part only when present.
Str20 JoinedName(const FileNameParts& parts) {
  Str20 name;
  if (parts.Drive.Length() == 1) name.Append(parts.Drive.View()).Append(':');
  name.Append(parts.Base.View());
  if (!parts.Extension.Empty()) name.Append('.').Append(parts.Extension.View());
  return name;
}

}  // namespace

bool IsIllegalNameChar(char c) {
  // Only the 12 characters: the array's closing zero is not one of them.
  return std::string_view(IllegalNameChars, sizeof IllegalNameChars - 1).find(c) !=
         std::string_view::npos;
}

void SplitDrive(Str20 name, FileNameParts& parts) {
  parts.Drive = "";
  parts.ColonPos = static_cast<std::int16_t>(name.Pos(':'));
  // Any character in front of a colon in position 2 is a drive letter, a digit as well.
  if (parts.ColonPos == 2) parts.Drive = name.Copy(1, 1);
  if (parts.ColonPos == 1 || parts.ColonPos > 2) parts.Valid = false;
}

void SplitExtension(Str20 name, FileNameParts& parts) {
  parts.DotPos = static_cast<std::int16_t>(name.Pos('.'));
  if (parts.DotPos == 0) {
    parts.Base = name;
    parts.Extension = "";
  } else {
    const auto dotPos = static_cast<std::size_t>(parts.DotPos);
    parts.Base = name.Copy(1, dotPos - 1);
    // Further dots belong to the extension.
    parts.Extension = name.Copy(dotPos + 1, name.Length());
  }
  if (parts.DotPos == 1 || parts.DotPos > 9) parts.Valid = false;
}

bool IsValidFileName(Str20 name, FileNameParts& parts) {
  parts.Valid = !name.Empty();
  if (parts.Valid) {
    for (char c : name.View()) {
      if (IsIllegalNameChar(c)) {
        parts.Valid = false;
        break;
      }
    }
  }
  if (parts.Valid) {
    SplitDrive(name, parts);
    if (parts.Drive.Length() == 1) name.Delete(1, 2);
  }
  if (parts.Valid) SplitExtension(name, parts);
  if (parts.Valid) {
    parts.Valid =
        parts.Base.Length() >= 1 && parts.Base.Length() <= 8 && parts.Extension.Length() <= 3;
  }
  return parts.Valid;
}

void NormalizeFileName(Str20& name) {
  FileNameParts parts;
  if (IsValidFileName(name, parts)) {
    // Rebuilt from its parts, a valid name stays as it was but for a dot at its very end.
    name = JoinedName(parts);
    return;
  }

  // The repair runs in a fixed order: the cut at the first blank comes before the removal of
  // illegal characters (a blank is one), and the drive is taken off before the base is judged.
  const std::size_t blankPos = name.Pos(' ');
  if (blankPos > 0) name.Delete(blankPos, name.Length());
  if (name.Empty()) {
    name = kDefaultFileName;
    return;
  }

  Str20 kept;
  for (char c : name.View()) {
    if (!IsIllegalNameChar(c)) kept.Append(c);
  }
  name = kept;
  if (name.Empty()) {
    name = kDefaultFileName;
    return;
  }

  SplitDrive(name, parts);
  if (parts.Drive.Length() == 1) {
    name.Delete(1, 2);
  } else if (parts.ColonPos == 1) {
    name.Delete(1, 1);
  }
  SplitExtension(name, parts);
  // A drive letter alone names no file, so it goes with the empty base.
  if (parts.Base.Empty()) {
    name = kDefaultFileName;
    return;
  }
  parts.Base = std::string(parts.Base.Copy(1, 8));
  parts.Extension = std::string(parts.Extension.Copy(1, 3));
  name = JoinedName(parts);
}
