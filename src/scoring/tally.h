#pragma once

#include <cstdint>

#include "platform/bounded_text.h"

/// The eight scale counters and their percentages.

/// Counters in the fixed order E, I, S, N, T, F, J, P.
extern std::int16_t Tally[8];

/// The Tally index an item's answer counts for, by its number modulo 7.
int TallyIndexFor(std::int16_t number, std::uint8_t answer);
/// Counts every answer into Tally, clears the screen, leaves CurrentItem at FirstItem.
void ScoreAnswers();
/// The bracketed percentage of Tally[scaleIndex], 7 characters wide up to 100%.
Str20 ScalePercentText(int scaleIndex);
