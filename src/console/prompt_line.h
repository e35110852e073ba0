#pragma once

#include <cstdint>

#include "platform/bounded_text.h"

/// The prompt line: the one remembered screen row on which every question is asked.

/// The text of the next question; callers set it just before AskYesNo or AskLine.
extern Str80 Prompt;
/// Column and row of the prompt line, as SavePromptPosition last remembered them.
extern std::int16_t PromptX;
extern std::int16_t PromptY;
/// The key that answered the last yes/no question (or the test screen's last key), upper-cased.
extern char LastKey;

/// Remembers the cursor's position as the prompt line. Writes nothing.
void SavePromptPosition();
/// Cursor to the prompt line and blanks it to the right edge in the current colours.
void ClearPromptLine();
/// Black on light grey for later output.
void HighlightOn();
/// Light grey on black (the normal colours) for later output.
void HighlightOff();
/// Asks Prompt on the prompt line; the first key decides: true only for Y or y.
bool AskYesNo();
/// Asks Prompt on the prompt line and gives back the line typed, at most 80 characters of it.
void AskLine(Str80& line);
/// The capital of a letter a-z; every other character unchanged.
char UpperCaseChar(char c);
/// Replaces each letter a-z of the text by its capital, in place.
template <std::size_t N>
void UpperCase(BoundedText<N>& text) {
  for (std::size_t pos = 1; pos <= text.Length(); ++pos)
    text.SetAt(pos, UpperCaseChar(text.At(pos)));
}
