#pragma once

#include <cstdint>

#include "platform/bounded_text.h"

/// The four-letter type, its name, page, population share and temperament.

/// Four letters: E/I/X, S/N/X, T/F/X, J/P/X; X where both letters have the same count.
extern Str20 TypeCode;
/// Row of TypeCode in the type tables; 16 for a code with X.
extern std::uint8_t TypeIndex;
/// Row in Temperaments; 4 for none.
extern std::uint8_t TemperamentIndex;

extern const Str20 TypeCodes[17];
extern const Str20 TypeNames[17];
extern const Str20 TypePages[17];
extern const Str80 Temperaments[5];

/// Sets TypeCode from Tally.
void DeriveTypeCode();
/// The row of `code` in TypeCodes 0-15, or 16.
std::uint8_t TypeIndexOf(Str20 code);
/// True when `code` holds no X.
bool IsPureType(Str20 code);
/// The temperament row of `code`, 4 for none.
std::uint8_t TemperamentOf(Str20 code);
/// The share of the population with type `code`, such as "14%" or "4.5%".
Str20 PopulationText(Str20 code);
