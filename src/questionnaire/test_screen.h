#pragma once

#include <cstdint>

#include "platform/bounded_text.h"

/// The framed test screen: one item at a time, answered with A or B; Q ends the program.

/// False from the start of a pass until the last item has been answered.
extern bool TestDone;
/// Per text field (1 question, 2 choice (a), 3 choice (b)): the length of the text last shown
/// there, which the next showing blanks first. Index 0 is unused.
extern std::int16_t FieldWidth[4];
/// The person's name; "Dice Player" answers every item of a pass at random.
extern Str80 UserName;
/// The name that selects random answers, compared exactly.
extern const char* const DicePlayerName;

/// Resets the test state for a new pass and draws the frame.
void DrawTestScreen();
/// Shows the item at CurrentItem, takes its answer and moves on.
void AskItem();
/// Shows `text` in field `field` at (column, row), blanking the field's previous text first.
void ShowField(std::uint8_t column, std::uint8_t row, std::int16_t field, Str80 text);
/// Writes as many blanks as the field's FieldWidth holds.
void BlankField(std::int16_t field);
