// typetest-check: reads a question file with the program's own loader and reports, like a
// compiler, every line that would spoil the test on screen: Unix line ends, texts wider than the
// frame, lines the loader cuts, text where a separator belongs, UTF-8 where code page 437 is
// read, a Ctrl-Z before the end, an item count the introduction does not announce.
//
// The loader gives the items exactly as the program will show them; a pass of our own over the
// raw bytes gives the line numbers an editor shows, which the loader does not keep.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/text_file.h"
#include "questionnaire/item_list.h"

namespace {

constexpr const char* kProgram = "typetest-check";
constexpr const char* kVersion = "1.0.0";

// What the loader keeps of a line, and the free cells of the test frame's fields.
constexpr std::size_t kLineLength = 80;
constexpr std::size_t kQuestionCells = 63;  // columns 14-76
constexpr std::size_t kAnswerCells = 62;    // columns 15-76
// The introduction screen says so, whatever the file holds.
constexpr long kAnnouncedItems = 70;

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kCtrlZ = '\x1A';

constexpr int kExitClean = 0;
constexpr int kExitFindings = 1;
constexpr int kExitUnreadable = 2;

/// One finding; line 0 is about the whole file.
struct Finding {
  long line = 0;
  std::string message;
};

/// A line as the loader reads it: from its start up to, not including, the next CR.
struct LoaderLine {
  std::size_t start = 0;
  std::size_t length = 0;
};

/// The file's bytes and the two ways of cutting them into lines.
struct RawFile {
  std::string bytes;
  /// Where the data ends: the first Ctrl-Z, or the end of the file.
  std::size_t dataEnd = 0;
  /// The offsets at which an editor's lines start (a line ends at CR LF, CR or LF).
  std::vector<std::size_t> editorLineStarts;
  /// The loader's lines within the data, in order.
  std::vector<LoaderLine> loaderLines;
  /// LFs within the data that do not follow a CR: ordinary characters to the loader.
  std::vector<std::size_t> bareLineFeeds;
  bool hasCarriageReturn = false;
};

std::string Hex2(unsigned char byte) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

std::string CodePointText(char32_t codePoint) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
  return text;
}

/// The length of the valid multi-byte UTF-8 sequence at `pos` (2 to 4), with its code point in
/// `codePoint`; 0 when the bytes there are not one (ASCII included).
std::size_t Utf8SequenceAt(std::string_view bytes, std::size_t pos, char32_t& codePoint) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(pos);
  std::size_t length;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  if (pos + length > bytes.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + i);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  return length;
}

/// The CP437 form of a UTF-8 path, so that the loader, which takes CP437 names, opens the very
/// file named; false when the path has a character code page 437 lacks.
bool PathAsCp437(const std::string& path, std::string& cp437) {
  cp437.clear();
  for (std::size_t pos = 0; pos < path.size();) {
    const unsigned char c = static_cast<unsigned char>(path[pos]);
    char32_t codePoint = c;
    std::size_t length = c < 0x80 ? 1 : Utf8SequenceAt(path, pos, codePoint);
    if (length == 0) return false;
    const int byte = UnicodeToCp437(codePoint);
    if (byte < 0) return false;
    cp437 += static_cast<char>(byte);
    pos += length;
  }
  return Cp437ToUtf8(cp437) == path;
}

/// Reads the whole file; false with errno's text in `error` when it cannot be read.
bool ReadRawFile(const std::string& path, RawFile& raw, std::string& error) {
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  char block[64 * 1024];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) raw.bytes.append(block, got);
  const bool failed = std::ferror(file) != 0;
  const int readError = errno;
  std::fclose(file);
  if (failed) {
    error = readError != 0 ? std::strerror(readError) : "read error";
    return false;
  }
  return true;
}

void CutIntoLines(RawFile& raw) {
  const std::string& bytes = raw.bytes;
  const std::size_t ctrlZ = bytes.find(kCtrlZ);
  raw.dataEnd = ctrlZ == std::string::npos ? bytes.size() : ctrlZ;

  raw.editorLineStarts.push_back(0);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == kCarriageReturn) {
      if (i + 1 < bytes.size() && bytes[i + 1] == kLineFeed) ++i;
      raw.editorLineStarts.push_back(i + 1);
    } else if (bytes[i] == kLineFeed) {
      raw.editorLineStarts.push_back(i + 1);
      if (i < raw.dataEnd && (i == 0 || bytes[i - 1] != kCarriageReturn)) {
        raw.bareLineFeeds.push_back(i);
      }
    }
  }
  raw.hasCarriageReturn = bytes.find(kCarriageReturn) < raw.dataEnd;

  // The loader's rule: a CR ends a line, one LF right after it belongs to the line end.
  for (std::size_t pos = 0; pos < raw.dataEnd;) {
    LoaderLine line;
    line.start = pos;
    const std::size_t cr = bytes.find(kCarriageReturn, pos);
    if (cr == std::string::npos || cr >= raw.dataEnd) {
      line.length = raw.dataEnd - pos;
      pos = raw.dataEnd;
    } else {
      line.length = cr - pos;
      pos = cr + 1;
      if (pos < raw.dataEnd && bytes[pos] == kLineFeed) ++pos;
    }
    raw.loaderLines.push_back(line);
  }
}

/// The 1-based editor line that holds byte `offset`.
long EditorLineOf(const RawFile& raw, std::size_t offset) {
  const auto after =
      std::upper_bound(raw.editorLineStarts.begin(), raw.editorLineStarts.end(), offset);
  return static_cast<long>(after - raw.editorLineStarts.begin());
}

/// The 1-based column of byte `offset` on its editor line.
std::size_t ColumnOf(const RawFile& raw, std::size_t offset) {
  return offset - raw.editorLineStarts[EditorLineOf(raw, offset) - 1] + 1;
}

std::string ControlName(unsigned char c) {
  switch (c) {
    case '\t': return "tab";
    case '\0': return "NUL";
    case '\f': return "form feed";
    default: return "control character " + Hex2(c);
  }
}

// A line's bytes that the screen would not show as the writer meant: UTF-8 sequences, which
// the program takes for two to four code page 437 characters, and control characters, which
// the screen shows as symbols. One finding of each kind per line is enough to send the writer
// there.
void CheckLineBytes(const RawFile& raw, const LoaderLine& line, std::vector<Finding>& findings) {
  const std::string_view text(raw.bytes.data() + line.start, line.length);
  bool utf8Seen = false;
  bool controlSeen = false;
  long utf8Line = 0;
  std::size_t moreUtf8 = 0;
  std::string utf8Message;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t offset = line.start + i;
    if (c < 0x20 && c != kLineFeed && !controlSeen) {
      controlSeen = true;
      findings.push_back({EditorLineOf(raw, offset), ControlName(c) + " at column " +
                                                         std::to_string(ColumnOf(raw, offset)) +
                                                         "; the screen shows it as a symbol"});
    }
    char32_t codePoint = 0;
    const std::size_t length = c >= 0x80 ? Utf8SequenceAt(text, i, codePoint) : 0;
    if (length == 0) continue;
    if (utf8Seen) {
      ++moreUtf8;
    } else {
      utf8Seen = true;
      utf8Line = EditorLineOf(raw, offset);
      std::string sequence;
      for (std::size_t k = 0; k < length; ++k) {
        if (k > 0) sequence += ' ';
        sequence += Hex2(static_cast<unsigned char>(text[i + k]));
      }
      const int cp437 = UnicodeToCp437(codePoint);
      utf8Message =
          "bytes " + sequence + " at column " + std::to_string(ColumnOf(raw, offset)) +
          " look like UTF-8 for " + CodePointText(codePoint) +
          "; the program reads code page 437 and shows " + std::to_string(length) + " characters" +
          (cp437 >= 0
               ? " (code page 437 has it as byte " + Hex2(static_cast<unsigned char>(cp437)) + ")"
               : " (code page 437 has no such character)");
    }
    i += length - 1;
  }
  if (utf8Seen) {
    if (moreUtf8 > 0) utf8Message += "; " + std::to_string(moreUtf8) + " more on the line";
    findings.push_back({utf8Line, utf8Message});
  }
}

/// The editor line where field `field` (0 question, 1 and 2 the answers, 3 the separator) of
/// item `number` starts, or 0 when the data ended before it.
long FieldLine(const RawFile& raw, long number, int field) {
  const std::size_t index = static_cast<std::size_t>(number - 1) * 4 + field;
  if (index >= raw.loaderLines.size()) return 0;
  return EditorLineOf(raw, raw.loaderLines[index].start);
}

/// "1 item", "2 items".
std::string Counted(long count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

bool HasNonBlank(std::string_view text) {
  return text.find_first_not_of(' ') != std::string_view::npos;
}

void CheckItems(const RawFile& raw, std::vector<Finding>& findings) {
  static constexpr const char* kFieldNames[] = {"question", "answer (a)", "answer (b)"};
  QuestionItem* item = FirstItem;
  for (;;) {
    const long number = item->Number;
    const Str80* fields[] = {&item->Question, &item->ChoiceA, &item->ChoiceB};
    const std::size_t cells[] = {kQuestionCells, kAnswerCells, kAnswerCells};
    bool allEmpty = true;
    for (int f = 0; f < 3; ++f) {
      if (!fields[f]->Empty()) allEmpty = false;
      if (fields[f]->Length() > cells[f]) {
        findings.push_back({FieldLine(raw, number, f), std::string(kFieldNames[f]) + " is " +
                                                           std::to_string(fields[f]->Length()) +
                                                           " characters; the frame shows " +
                                                           std::to_string(cells[f])});
      }
    }
    if (allEmpty) {
      // The usual cause: an empty line after the last separator, which the loader takes for
      // the start of one more item.
      const bool trailing = number == ItemCount && number > 1;
      findings.push_back({FieldLine(raw, number, 0),
                          "item " + std::to_string(number) + " is empty" +
                              (trailing ? " (a line after the last item's separator makes one "
                                          "more item)"
                                        : "")});
    } else {
      for (int f = 0; f < 3; ++f) {
        if (!fields[f]->Empty()) continue;
        const long line = FieldLine(raw, number, f);
        findings.push_back(
            {line != 0 ? line : FieldLine(raw, number, 0),
             std::string(kFieldNames[f]) + " of item " + std::to_string(number) + " is empty"});
      }
    }
    const std::size_t separator = static_cast<std::size_t>(number - 1) * 4 + 3;
    if (separator < raw.loaderLines.size()) {
      const LoaderLine& line = raw.loaderLines[separator];
      if (HasNonBlank(std::string_view(raw.bytes.data() + line.start, line.length))) {
        findings.push_back({EditorLineOf(raw, line.start),
                            "separator line holds text, which the program passes over (is a "
                            "line missing or one too many above?)"});
      }
    }
    if (number >= ItemCount) break;
    item = item->Next;
  }
}

/// Checks one file; prints its findings and summary. The exit status it deserves.
int CheckFile(const std::string& shownName, const std::string& path) {
  RawFile raw;
  std::string error;
  if (!ReadRawFile(path, raw, error)) {
    std::fprintf(stderr, "%s: %s: cannot read it: %s\n", kProgram, shownName.c_str(),
                 error.c_str());
    return kExitUnreadable;
  }
  std::string cp437Path;
  if (!PathAsCp437(path, cp437Path)) {
    std::fprintf(stderr,
                 "%s: %s: the program's loader takes code page 437 names, and this name has a "
                 "character it lacks\n",
                 kProgram, shownName.c_str());
    return kExitUnreadable;
  }
  if (!TextFileOpenRead(QuestionFile, cp437Path)) {
    std::fprintf(stderr, "%s: %s: cannot open it: %s\n", kProgram, shownName.c_str(),
                 std::strerror(errno));
    return kExitUnreadable;
  }
  const bool withinLimit = ReadQuestionList();
  CutIntoLines(raw);

  std::vector<Finding> findings;
  // A file of LF line ends is one long line to the loader; every other finding about its
  // lines and items would only be a consequence of that one.
  const bool unixLineEnds = !raw.hasCarriageReturn && !raw.bareLineFeeds.empty();
  if (unixLineEnds) {
    findings.push_back({1,
                        "lines end in LF alone, not CR LF: the program reads the whole file as "
                        "one line, so as one item (convert it with unix2dos)"});
  } else {
    for (std::size_t offset : raw.bareLineFeeds) {
      findings.push_back({EditorLineOf(raw, offset),
                          "line ends in LF alone, not CR LF; the program joins the next line to "
                          "it"});
    }
    for (const LoaderLine& line : raw.loaderLines) {
      if (line.length > kLineLength) {
        findings.push_back(
            {EditorLineOf(raw, line.start), "line is " + std::to_string(line.length) +
                                                " characters; only the first " +
                                                std::to_string(kLineLength) + " are read"});
      }
    }
  }
  for (const LoaderLine& line : raw.loaderLines) CheckLineBytes(raw, line, findings);
  if (!unixLineEnds) CheckItems(raw, findings);

  if (raw.dataEnd + 1 < raw.bytes.size()) {
    findings.push_back(
        {EditorLineOf(raw, raw.dataEnd), "Ctrl-Z ends the data here; the " +
                                             std::to_string(raw.bytes.size() - raw.dataEnd - 1) +
                                             " bytes after it are not read"});
  }
  const std::string count = withinLimit ? Counted(ItemCount, "item")
                                        : "more than " + std::to_string(kMaxItems) + " items";
  if (!withinLimit) {
    findings.push_back({0, "more than " + std::to_string(kMaxItems) +
                               " items; the program refuses the file and ends with exit code 1"});
  } else if (ItemCount != kAnnouncedItems) {
    findings.push_back({0, "holds " + count + ", but the introduction says there are " +
                               std::to_string(kAnnouncedItems)});
  }

  // In line order like a compiler's messages; those about the whole file last.
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    constexpr long kLast = std::numeric_limits<long>::max();
    return (a.line == 0 ? kLast : a.line) < (b.line == 0 ? kLast : b.line);
  });
  for (const Finding& finding : findings) {
    if (finding.line == 0) {
      std::printf("%s: %s\n", shownName.c_str(), finding.message.c_str());
    } else {
      std::printf("%s:%ld: %s\n", shownName.c_str(), finding.line, finding.message.c_str());
    }
  }
  if (findings.empty()) {
    std::printf("%s: %s, no findings\n", shownName.c_str(), count.c_str());
  } else {
    std::printf("%s: %s, %s\n", shownName.c_str(), count.c_str(),
                Counted(static_cast<long>(findings.size()), "finding").c_str());
  }
  return findings.empty() ? kExitClean : kExitFindings;
}

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: %s [FILE...]\n"
               "Checks typetest question files (TEST.Q in the current directory when no FILE\n"
               "is given) and prints each finding with its line number.\n"
               "Exit status: 0 clean, 1 findings, 2 a file could not be read.\n",
               kProgram);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (argument == "-h" || argument == "--help")) {
      PrintUsage(stdout);
      return kExitClean;
    } else if (!optionsEnded && argument == "--version") {
      std::printf("%s %s\n", kProgram, kVersion);
      return kExitClean;
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      std::fprintf(stderr, "%s: unknown option %s\n", kProgram, argument.c_str());
      PrintUsage(stderr);
      return kExitUnreadable;
    } else {
      files.push_back(argument);
    }
  }

  int status = kExitClean;
  if (files.empty()) {
    // The file the program itself would open here, found whatever the case of its name.
    const std::string name = Cp437ToUtf8(TextFileFindName(QuestionFileName));
    status = CheckFile(name, name);
  }
  for (const std::string& file : files) status = std::max(status, CheckFile(file, file));
  return status;
}
