/*
 * Lays out the test report once and sends it to the console, the printer or a file. The small
 * ReportWrite functions choose the destination from the channel's kind, so WriteScores and
 * WriteType stay the same for all three. Both read Tally, which must be filled beforehand, and
 * WriteType derives the type code from it. PrintResults wraps the two in a printer job, with the
 * scores ahead of the type.
 */
#include "results/report.h"

#include <string>

#include "console/prompt_line.h"
#include "platform/printer.h"
#include "platform/text_console.h"
#include "questionnaire/item_list.h"
#include "questionnaire/test_screen.h"
#include "scoring/tally.h"
#include "scoring/type_classification.h"

// Independent of the channel's kind: it must be false for a printer or file report, or the
// highlight calls would still go to the console.
bool ToScreen = false;
// Both labels are six characters wide, so a cell with its two-digit number and dot takes 9 columns
// and a row of seven, indented by 8, takes 71.
const Str80 AnswerLabels[2] = {" a    ", "   b  "};

namespace {

struct ScaleLine {
  const char* label;  // 41 characters
  const char* firstLetter;
  const char* secondLetter;
};

constexpr ScaleLine kScaleLines[4] = {
    {"     Extroverted/Introverted [E/I] scale:", "  E = ", "  I = "},
    {"     Sensation/Intuition [S/N] scale:    ", "  S = ", "  N = "},
    {"     Thinking/Feeling [T/F] scale:       ", "  T = ", "  F = "},
    {"     Judgement/Perception [J/P] scale:   ", "  J = ", "  P = "},
};

constexpr const char* kGridIndent = "        ";
// The longest text a printer failure may add to its one line.
constexpr std::size_t kPrinterMessageRoom = 80 - 1 - 28;

ReportChannel PrinterChannel() {
  ReportChannel channel;
  channel.kind = ReportChannelKind::Printer;
  channel.place = "PrintResults";
  return channel;
}

// What the spooler said, made safe for the screen: printable ASCII only, cut to fit one row.
std::string ScreenSafeMessage(const std::string& message) {
  std::string safe;
  for (char c : message) {
    // The room is 51 characters; with the 28 of the lead text the row ends at column 79.
    if (safe.size() == kPrinterMessageRoom) break;
    // Works byte by byte, so a two-byte UTF-8 character becomes two question marks.
    safe += (c >= ' ' && c <= '~') ? c : '?';
  }
  return safe;
}

}  // namespace

void ReportWriteText(ReportChannel& channel, std::string_view text) {
  switch (channel.kind) {
    case ReportChannelKind::Console: ConsoleWriteText(text); break;
    case ReportChannelKind::Printer: PrinterWrite(text); break;
    // A File channel must have its file pointer set, since it is dereferenced here unchecked.
    case ReportChannelKind::File: TextFileWrite(*channel.file, text, channel.place); break;
  }
}

void ReportWriteInteger(ReportChannel& channel, long value, int width) {
  std::string digits = std::to_string(value);
  // The width must not be negative, as the cast would turn it into a huge number.
  if (digits.size() < static_cast<std::size_t>(width)) {
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  }
  ReportWriteText(channel, digits);
}

void ReportWriteChar(ReportChannel& channel, char c) {
  ReportWriteText(channel, std::string_view(&c, 1));
}

void ReportWriteLineEnd(ReportChannel& channel) {
  if (channel.kind == ReportChannelKind::Console) {
    ConsoleWriteLineEnd();
  } else {
    ReportWriteText(channel, "\r\n");
  }
}

void WriteScores(ReportChannel& channel) {
  if (!UserName.Empty()) {
    ReportWriteText(channel, "                 Test results for ");
    if (ToScreen) {
      HighlightOn();
      ReportWriteChar(channel, ' ');
      ReportWriteText(channel, UserName.View());
      ReportWriteChar(channel, ' ');
      ReportWriteLineEnd(channel);
      HighlightOff();
    } else {
      ReportWriteText(channel, UserName.View());
      ReportWriteLineEnd(channel);
    }
    ReportWriteLineEnd(channel);
  }

  // The walk moves the shared CurrentItem, which is put back to FirstItem afterwards. The list
  // needs at least one item.
  CurrentItem = FirstItem;
  ReportWriteText(channel, kGridIndent);
  for (;;) {
    const QuestionItem& item = *CurrentItem;
    ReportWriteInteger(channel, item.Number, 2);
    ReportWriteChar(channel, '.');
    ReportWriteText(channel, AnswerLabels[item.Answer == 0 ? 0 : 1].View());
    if (item.Number % 7 == 0) {
      ReportWriteLineEnd(channel);
      ReportWriteText(channel, kGridIndent);
    }
    if (item.Number >= ItemCount) break;
    CurrentItem = item.Next;
  }
  CurrentItem = FirstItem;
  // Ends a part-filled row. After 70 items the last row has already been ended, so this leaves a
  // blank line instead.
  ReportWriteLineEnd(channel);

  for (int scale = 0; scale < 4; ++scale) {
    const ScaleLine& line = kScaleLines[scale];
    // Scale 2 gives Tally 4 and 5, the T and F counters.
    const int first = 2 * scale;
    const int second = first + 1;
    ReportWriteText(channel, line.label);
    ReportWriteText(channel, line.firstLetter);
    ReportWriteInteger(channel, Tally[first], 2);
    ReportWriteText(channel, ScalePercentText(first).View());
    ReportWriteText(channel, line.secondLetter);
    ReportWriteInteger(channel, Tally[second], 2);
    ReportWriteText(channel, ScalePercentText(second).View());
    ReportWriteLineEnd(channel);
  }
  ReportWriteLineEnd(channel);
}

void WriteType(ReportChannel& channel) {
  // Must come first, because everything below reads TypeCode.
  DeriveTypeCode();
  ReportWriteText(channel, "     The Verandelholm personality type is");
  if (ToScreen) {
    ReportWriteChar(channel, ' ');
    HighlightOn();
    ReportWriteChar(channel, ' ');
    ReportWriteText(channel, TypeCode.View());
    ReportWriteChar(channel, ' ');
    HighlightOff();
  } else {
    ReportWriteText(channel, ":  ");
    ReportWriteText(channel, TypeCode.View());
  }

  TypeIndex = TypeIndexOf(TypeCode);
  // ENFJ gives 100 * 0.75 * 0.25 * 0.5 * 0.5 = 4.6875, shown as "4.5%".
  const Str20 population = PopulationText(TypeCode);
  if (IsPureType(TypeCode)) {
    ReportWriteText(channel, " -- The \"");
    ReportWriteText(channel, TypeNames[TypeIndex].View());
    ReportWriteText(channel, "\".");
    ReportWriteLineEnd(channel);
    ReportWriteText(channel, "     This type represents about ");
    ReportWriteText(channel, population.View());
    ReportWriteText(channel, " of the population.  See Page ");
    ReportWriteText(channel, TypePages[TypeIndex].View());
    ReportWriteText(channel, ".");
    ReportWriteLineEnd(channel);
  } else {
    ReportWriteLineEnd(channel);
  }

  // Looked up for mixed codes too: XNFJ still has temperament 0, while ENXJ gives 4 and gets no
  // line.
  TemperamentIndex = TemperamentOf(TypeCode);
  if (TemperamentIndex != 4) {
    ReportWriteLineEnd(channel);
    ReportWriteText(channel, "     The Temperament type is: ");
    ReportWriteText(channel, Temperaments[TemperamentIndex].View());
    ReportWriteText(channel, ".");
    // The last line stays unended; the next printout's opening line end completes it.
  }
}

void PrintResults() {
  ReportChannel printer = PrinterChannel();
  PrinterBeginJob();
  ReportWriteLineEnd(printer);
  WriteScores(printer);
  WriteType(printer);
  std::string message;
  // The writes above return nothing, so a printer failure is noticed only here.
  if (PrinterEndJob(message)) return;

  // A printer that fails must not cost the person their results: say so, and go on to the save
  // question two rows further down.
  ClearPromptLine();
  ConsoleWriteText("     Printer not available: ");
  ConsoleWriteText(ScreenSafeMessage(message));
  ConsoleWriteLineEnd();
  ConsoleWriteLineEnd();
  // Saved after both line ends, so that the position recorded is the lower one.
  SavePromptPosition();
}
