#include "console/prompt_line.h"

#include <string>

#include "platform/text_console.h"

Str80 Prompt;
std::int16_t PromptX = 1;
std::int16_t PromptY = 1;
char LastKey = '\0';

namespace {

// Every question starts in column PromptX with five blanks.
constexpr const char* kPromptIndent = "     ";

}  // namespace

void SavePromptPosition() {
  PromptX = static_cast<std::int16_t>(ConsoleWhereX());
  PromptY = static_cast<std::int16_t>(ConsoleWhereY());
}

void ClearPromptLine() {
  ConsoleGotoXY(PromptX, PromptY);
  ConsoleClearToEndOfLine();
}

void HighlightOn() {
  ConsoleSetBackground(kLightGrey);
  ConsoleSetForeground(kBlack);
}

void HighlightOff() {
  ConsoleSetBackground(kBlack);
  ConsoleSetForeground(kLightGrey);
}

bool AskYesNo() {
  ClearPromptLine();
  ConsoleWriteText(kPromptIndent);
  HighlightOn();
  // The closing backspace puts the cursor on the second trailing blank, where the key is echoed.
  std::string question = " ";
  question += Prompt.View();
  question += " (Y/N)  \b";
  ConsoleWriteText(question);
  LastKey = UpperCaseChar(ConsoleReadKey());
  // The key is echoed as it is, so Enter or Backspace take their console effect.
  ConsoleWriteChar(LastKey);
  HighlightOff();
  return LastKey == 'Y';
}

void AskLine(Str80& line) {
  ClearPromptLine();
  ConsoleWriteText(kPromptIndent);
  ConsoleWriteText(Prompt.View());
  line = ConsoleReadLine();
}

char UpperCaseChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}
