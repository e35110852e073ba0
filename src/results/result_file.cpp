/*
 * Settles a name for the results file, creates the file and writes the report into it.
 * OpenResultFile has to run before SaveResults, which writes to the shared ResultFile and closes
 * it.
 */
#include "results/result_file.h"

#include <string>

#include "console/prompt_line.h"
#include "questionnaire/test_screen.h"
#include "results/report.h"
#include "results/result_file_name.h"

Str20 ResultFileName;
TextFile ResultFile;

namespace {

constexpr const char* kDefaultName = "RESULTS.QRS";
// The candidate is cut to this many characters before it is upper-cased and normalised.
constexpr std::size_t kCandidateCut = 15;

bool ResultFileExists() {
  TextFile probe;
  if (!TextFileOpenRead(probe, ResultFileName.View())) return false;
  TextFileClose(probe, "OpenResultFile");
  return true;
}

}  // namespace

void OpenResultFile() {
  // Works on a copy, so UserName stays intact for the report's heading.
  Str80 candidate = UserName;
  for (;;) {
    if (candidate.Empty()) {
      Prompt = "Please specify file name (default: RESULTS.QRS): ";
      AskLine(candidate);
      if (candidate.Empty()) candidate = kDefaultName;
    }
    // "John Smith" is upper-cased and then cut at its blank, giving JOHN.
    ResultFileName = candidate.Copy(1, kCandidateCut);
    UpperCase(ResultFileName);
    NormalizeFileName(ResultFileName);

    if (!ResultFileExists()) break;
    Prompt =
        std::string("File \"") + ResultFileName.Text() + "\" already exists.  OK to overwrite it?";
    if (AskYesNo()) break;
    // An empty candidate makes the next round ask for a name instead of trying the refused one
    // again.
    candidate = "";
  }
  TextFileCreate(ResultFile, ResultFileName.View(), "OpenResultFile");
}

void SaveResults() {
  ReportChannel channel;
  channel.kind = ReportChannelKind::File;
  channel.file = &ResultFile;
  channel.place = "SaveResults";
  WriteScores(channel);
  WriteType(channel);
  TextFileClose(ResultFile, "SaveResults");
}
