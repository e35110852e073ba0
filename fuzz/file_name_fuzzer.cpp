// NormalizeFileName on any text its caller can hand it: at most 15 characters, letters a-z
// upper-cased. Checks what the repair rules promise for every text, not the result of each one.
//
// Normalising twice is not always the same as once, and is not checked: a repaired name is not
// tested again, so "::ABC" becomes ":ABC" (one leading colon removed), which becomes "ABC".
// What does hold is that a valid name is rebuilt as itself, so a result that is valid stays.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/prompt_line.h"
#include "results/result_file_name.h"

namespace {

constexpr std::string_view kDefaultName = "RESULTS.QRS";
constexpr std::string_view kIllegal = " \"*+,/;<=>?\\";
constexpr std::size_t kCallerCut = 15;

[[noreturn]] void Fail(const char* what, std::string_view input, std::string_view output) {
  std::fprintf(stderr, "file_name: %s\n  input:  \"", what);
  for (unsigned char c : input) std::fprintf(stderr, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
  std::fprintf(stderr, "\"\n  output: \"");
  for (unsigned char c : output) std::fprintf(stderr, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
  std::fprintf(stderr, "\"\n");
  std::abort();
}

bool HasIllegal(std::string_view text) {
  return text.find_first_of(kIllegal) != std::string_view::npos;
}

// The validity rule, stated on its own: not empty, no illegal character, no colon or the first
// one in position 2, and once such a drive prefix is off, 1 to 8 characters before the first dot
// and at most 3 after it.
bool IsValid(std::string_view name) {
  if (name.empty() || HasIllegal(name)) return false;
  const std::size_t colon = name.find(':');
  if (colon != std::string_view::npos && colon != 1) return false;
  if (colon == 1) name.remove_prefix(2);
  const std::size_t dot = name.find('.');
  const std::size_t baseLength = dot == std::string_view::npos ? name.size() : dot;
  const std::size_t extensionLength = dot == std::string_view::npos ? 0 : name.size() - dot - 1;
  return baseLength >= 1 && baseLength <= 8 && extensionLength <= 3;
}

// A base of 1 to 8 characters without a dot, then a dot and an extension of 1 to 3 if there
// is a dot at all.
bool IsBaseAndExtension(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::size_t baseLength = dot == std::string_view::npos ? name.size() : dot;
  if (baseLength < 1 || baseLength > 8) return false;
  if (dot == std::string_view::npos) return true;
  const std::size_t extensionLength = name.size() - dot - 1;
  return extensionLength >= 1 && extensionLength <= 3;
}

// Every result is built as [drive letter and colon] base [dot extension]. The drive letter can
// be any allowed character, a dot among them (".:X" is a valid name), so both readings are tried.
bool HasShortNameShape(std::string_view name) {
  if (IsBaseAndExtension(name)) return true;
  return name.size() >= 3 && name[1] == ':' && IsBaseAndExtension(name.substr(2));
}

// True when `part` can be had from `whole` by leaving characters out: the repair only removes
// and cuts, and puts back only the colon and the dot it split at.
bool IsSubsequence(std::string_view part, std::string_view whole) {
  std::size_t at = 0;
  for (char c : whole) {
    if (at < part.size() && part[at] == c) ++at;
  }
  return at == part.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kCallerCut) size = kCallerCut;
  Str20 name(std::string_view(reinterpret_cast<const char*>(data), size));
  UpperCase(name);
  const std::string input(name.View());

  NormalizeFileName(name);
  const std::string output(name.View());

  if (output.empty()) Fail("empty result", input, output);
  if (output.size() > 14) Fail("longer than 14 characters", input, output);
  if (HasIllegal(output)) Fail("holds a character of IllegalNameChars", input, output);
  if (output.find('/') != std::string::npos) Fail("holds a slash", input, output);
  if (!HasShortNameShape(output)) Fail("not a drive, base and extension", input, output);

  const std::string_view beforeBlank = std::string_view(input).substr(0, input.find(' '));
  if (output != kDefaultName && !IsSubsequence(output, beforeBlank)) {
    Fail("characters that the text before its first blank does not hold, in that order", input,
         output);
  }

  FileNameParts parts;
  const bool valid = IsValid(input);
  if (IsValidFileName(Str20(input), parts) != valid)
    Fail("IsValidFileName disagrees", input, output);
  if (valid) {
    // A valid name stays as it was, but for a dot at its very end that opens no extension.
    // The dot that counts is the first one after a drive prefix (the drive letter may be a dot).
    std::string expected = input;
    const std::size_t restStart = input.find(':') == 1 ? 2 : 0;
    if (input.find('.', restStart) == input.size() - 1) expected.pop_back();
    if (output != expected) Fail("a valid name was changed", input, output);
  }

  if (IsValid(output)) {
    Str20 again(output);
    NormalizeFileName(again);
    if (again.View() != output)
      Fail("a valid result changes when normalised again", output, again.View());
  }
  return 0;
}
