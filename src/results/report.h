#pragma once

#include <string_view>

#include "platform/bounded_text.h"
#include "platform/text_file.h"

/// The results report, written on one of three report channels.

/// Where a report goes.
enum class ReportChannelKind { Console, Printer, File };

/// An open text output: the console, the printer, or a file.
struct ReportChannel {
  ReportChannelKind kind = ReportChannelKind::Console;
  TextFile* file = nullptr;  ///< for ReportChannelKind::File
  const char* place = "";    ///< named in a run-time error report
};

/// True while the report is written on the console: the name and the type code are highlighted.
extern bool ToScreen;
extern const Str80 AnswerLabels[2];

void ReportWriteText(ReportChannel& channel, std::string_view text);
/// `value` right-aligned in a field of `width`; a wider number is written in full.
void ReportWriteInteger(ReportChannel& channel, long value, int width);
void ReportWriteChar(ReportChannel& channel, char c);
/// CR LF on the printer and in files; on the console, column 1 of the next row.
void ReportWriteLineEnd(ReportChannel& channel);

/// Header, answer grid and the four scale lines.
void WriteScores(ReportChannel& channel);
/// The type section; sets TypeCode, TypeIndex and TemperamentIndex.
void WriteType(ReportChannel& channel);
/// The whole report on the printer, after one line end. When the printer is not available, the
/// message on the prompt line and the prompt line moved below it.
void PrintResults();
