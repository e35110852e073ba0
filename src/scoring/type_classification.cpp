#include "scoring/type_classification.h"

#include <cmath>
#include <string>

#include "scoring/tally.h"

Str20 TypeCode = "XXXX";
std::uint8_t TypeIndex = 16;
std::uint8_t TemperamentIndex = 4;

const Str20 TypeCodes[17] = {
    "ENFJ", "INFJ", "ENFP", "INFP", "ENTJ", "INTJ", "ENTP", "INTP",  "ESTJ",
    "ISTJ", "ESFJ", "ISFJ", "ESTP", "ESFP", "ISTP", "ISFP", "MIXED",
};
const Str20 TypeNames[17] = {
    "Pedagogue", "Author",      "Journalist",    "Questor", "Field Marshal", "Scientist",
    "Inventor",  "Architect",   "Administrator", "Trustee", "Seller",        "Conservator",
    "Promotor",  "Entertainer", "Artisan",       "Artist",  "Mixed Type",
};
const Str20 TypePages[17] = {
    "167", "170", "173", "176", "178", "180", "183", "186", "188",
    "189", "192", "194", "196", "198", "200", "203", "12",
};
const Str80 Temperaments[5] = {
    "NF (Apollonian/Choleric) 12.5%, Page 57",
    "SP (Dionysian/Sanguine) 37.5%, Page 30",
    "NT (Promethean/Phlegmatic) 12.5%, Page 47",
    "SJ (Epimethean/Melancholic) 37.5%, Page 39",
    // The report leaves the temperament line out for index 4, so this never shows.
    "\a!!! Error !!! Can't get here from there!",
};

namespace {

// The letter of the pair that has more answers, X on a tie; `first` is checked first.
char Preferred(std::int16_t firstCount, char first, std::int16_t secondCount, char second) {
  if (firstCount > secondCount) return first;
  if (secondCount > firstCount) return second;
  return 'X';
}

// The character at 1-based `pos`, or X for a code too short to have one.
char LetterAt(const Str20& code, std::size_t pos) {
  return pos <= code.Length() ? code.At(pos) : 'X';
}

}  // namespace

void DeriveTypeCode() {
  TypeCode = "XXXX";
  TypeCode.SetAt(1, Preferred(Tally[0], 'E', Tally[1], 'I'));
  TypeCode.SetAt(2, Preferred(Tally[3], 'N', Tally[2], 'S'));
  TypeCode.SetAt(3, Preferred(Tally[4], 'T', Tally[5], 'F'));
  TypeCode.SetAt(4, Preferred(Tally[6], 'J', Tally[7], 'P'));
}

std::uint8_t TypeIndexOf(Str20 code) {
  // Row 16 stands for every code with an X, so it is never compared.
  for (std::uint8_t index = 0; index < 16; ++index) {
    if (code == TypeCodes[index]) return index;
  }
  return 16;
}

bool IsPureType(Str20 code) { return code.Pos('X') == 0; }

std::uint8_t TemperamentOf(Str20 code) {
  // An N type's temperament is settled by T/F alone and an S type's by J/P alone, so a tie on
  // the other scale leaves it standing; E/I never counts.
  switch (LetterAt(code, 2)) {
    case 'N':
      switch (LetterAt(code, 3)) {
        case 'T': return 2;
        case 'F': return 0;
        default: return 4;
      }
    case 'S':
      switch (LetterAt(code, 4)) {
        case 'J': return 3;
        case 'P': return 1;
        default: return 4;
      }
    default: return 4;
  }
}

Str20 PopulationText(Str20 code) {
  // Every factor is a binary fraction, so the products are exact in a double.
  double value = 100.0;
  for (std::size_t pos = 1; pos <= code.Length(); ++pos) {
    switch (code.At(pos)) {
      case 'E':
      case 'S': value *= 0.75; break;
      case 'I':
      case 'N': value *= 0.25; break;
      case 'T':
      case 'F':
      case 'J':
      case 'P': value *= 0.5; break;
      default: break;  // X: the scale is undecided and leaves the share whole
    }
  }
  const double whole = std::trunc(value);
  Str20 text = std::to_string(static_cast<long>(whole));
  // Tenths rounded halves away from zero (std::round); shares are given to the half per cent,
  // and a fraction of .75 or more is dropped rather than rounded up to the next whole number.
  const long tenths = static_cast<long>(std::round((value - whole) * 10.0));
  if (tenths >= 3 && tenths <= 7) text.Append(".5");
  text.Append("%");
  return text;
}
