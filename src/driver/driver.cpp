/*
 * Runs a pass of the questionnaire from the introduction to the closing questions. StartUp comes
 * first; main then repeats RunPass until QuitRequested is set. A pass shows the introduction, asks
 * items until TestDone, scores the answers and offers the results menu. Questions travel through
 * the shared Prompt, and AskYesNo and AskLine put them on the row that SavePromptPosition last
 * remembered.
 */
#include "driver/driver.h"

#include <string>

#include "console/prompt_line.h"
#include "platform/printer.h"
#include "platform/text_console.h"
#include "questionnaire/item_list.h"
#include "questionnaire/test_screen.h"
#include "results/report.h"
#include "results/result_file.h"
#include "scoring/tally.h"

bool FirstTime = true;
bool QuitRequested = false;

namespace {

constexpr const char* kIndent = "     ";
constexpr const char* kNameQuestion = "Please enter your name: ";

// The introduction box: 74 columns, the frame in code page 437, 64 columns of prose per row.
constexpr int kBoxProseWidth = 64;
constexpr const char* kAttributionRows[5] = {
    "This is the automated version of the Verandelholm Questionnaire",
    "of Temperament.  It sorts the people who take it into sixteen",
    "personality types, each named by four letters, one from each of",
    "four scales.  The page numbers shown with your results refer to",
    "the companion book of the questionnaire.",
};
constexpr const char* kInstructionRows[3] = {
    "On each item in this test you will be asked to make a choice be-",
    "tween two alternative answers about yourself or your opinions on",
    "various topics.  Choose the one you prefer with \"A\" or \"B\".",
};
constexpr const char* kExplanationRows[4] = {
    "There are 70 items in this test.  No answer is either \"right\" or",
    "\"wrong\", since about half the population agrees with either ans-",
    "wer you choose.  Your scores and classification will be given at",
    "the end of the test.  If you wish to stop at any time, press Q.",
};

void WriteBoxLine(const std::string& line) {
  ConsoleWriteText(line);
  ConsoleWriteLineEnd();
}

// The fill of 64 + 4 = 68 covers the prose and two blanks on either side; with the indent of 4 and
// two corners the row is 74 columns, as in WriteBoxText.
void WriteBoxEdge(char left, char right) {
  WriteBoxLine(std::string("    ") + left + std::string(kBoxProseWidth + 4, '\xCD') + right);
}

void WriteBoxText(const char* prose) {
  std::string text = prose;
  // Pads or cuts to exactly 64 characters, which keeps the right frame aligned: the 40-character
  // last attribution row gains 24 blanks.
  text.resize(kBoxProseWidth, ' ');
  WriteBoxLine("    \xBA  " + text + "  \xBA");
}

void WriteIntroductionBox() {
  WriteBoxEdge('\xC9', '\xBB');
  for (const char* prose : kAttributionRows) WriteBoxText(prose);
  WriteBoxEdge('\xCC', '\xB9');
  for (const char* prose : kInstructionRows) WriteBoxText(prose);
  WriteBoxEdge('\xCC', '\xB9');
  for (const char* prose : kExplanationRows) WriteBoxText(prose);
  WriteBoxEdge('\xC8', '\xBC');
}

void AskName() {
  Prompt = kNameQuestion;
  AskLine(UserName);
}

}  // namespace

void StartUp() {
  ConsoleStart();
  PrinterOpen();
}

void ShowIntroduction() {
  if (FirstTime) {
    // Cleared before anything else, so later passes skip the loading and the start question and go
    // straight to the test screen.
    FirstTime = false;
    ConsoleClearScreen();
    ConsoleWriteLineEnd();
    WriteIntroductionBox();
    ConsoleWriteLineEnd();
    // Must precede the loading notice: the start question and the name question return to this row
    // and overwrite it.
    SavePromptPosition();

    // No clearing first: the cursor already stands at the start of the prompt line.
    Prompt = "Loading File...";
    ConsoleWriteText(kIndent);
    HighlightOn();
    ConsoleWriteChar(' ');
    ConsoleWriteText(Prompt.View());
    HighlightOff();
    ConsoleFlush();  // seen while a large file loads
    LoadQuestions();

    // The backspace steps back onto the blank after the question mark.
    Prompt = "Ready to start? \b";
    if (!AskYesNo()) ProgramExit(0);
    AskName();
  }
  DrawTestScreen();
}

void RunPass() {
  ShowIntroduction();
  do {
    // The condition is tested afterwards, so a pass asks at least one item.
    AskItem();
  } while (!TestDone);
  ScoreAnswers();
  ShowResultsMenu();
}

void ShowResultsMenu() {
  ReportChannel console;
  // Set only while the report is written here; it is false again before printing or saving begins.
  ToScreen = true;
  WriteScores(console);
  WriteType(console);
  ReportWriteLineEnd(console);
  ToScreen = false;
  SavePromptPosition();

  Prompt = "Would you like this result printed out?";
  if (AskYesNo()) PrintResults();

  Prompt = "Would you like this result saved in a disk file?";
  if (AskYesNo()) {
    // An empty name gets one more chance before the file is opened; a second empty answer is
    // accepted.
    if (UserName.Empty()) AskName();
    OpenResultFile();
    SaveResults();
    ClearPromptLine();
    ConsoleWriteText(std::string(kIndent) + "Results saved in file \"" + ResultFileName.Text() +
                     "\".");
    ConsoleWriteLineEnd();
    ConsoleWriteLineEnd();
    // Moves the prompt row below the saved message, which the next question would otherwise erase.
    SavePromptPosition();
  }

  Prompt = "Would you like to take the test again?";
  if (AskYesNo()) {
    QuitRequested = false;
    Prompt = "Same name as last time?";
    if (!AskYesNo()) AskName();
  } else {
    // Ends the loop in main once this pass returns.
    QuitRequested = true;
    ClearPromptLine();
    ConsoleWriteText("     Thank you. ");
  }
}
