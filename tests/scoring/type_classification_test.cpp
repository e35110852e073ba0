#include "scoring/type_classification.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "scoring/tally.h"

namespace {

void SetTally(const std::array<int, 8>& counts) {
  for (std::size_t i = 0; i < counts.size(); ++i) Tally[i] = static_cast<std::int16_t>(counts[i]);
}

}  // namespace

TEST(DeriveTypeCode, TakesTheLargerLetterOfEachScaleAndXOnATie) {
  struct Row {
    std::array<int, 8> tally;  // E, I, S, N, T, F, J, P
    const char* code;
  };
  const Row rows[] = {
      {{10, 0, 20, 0, 20, 0, 20, 0}, "ESTJ"},  // all 70 answered (a)
      {{0, 10, 0, 20, 0, 20, 0, 20}, "INFP"},  // all 70 answered (b)
      {{5, 5, 20, 0, 20, 0, 20, 0}, "XSTJ"},  {{8, 2, 10, 10, 12, 8, 15, 5}, "EXTJ"},
      {{6, 4, 9, 11, 11, 9, 10, 10}, "ENTX"}, {{5, 5, 10, 10, 10, 10, 10, 10}, "XXXX"},
      {{0, 0, 0, 0, 0, 0, 0, 0}, "XXXX"},     {{4, 6, 11, 9, 9, 11, 9, 11}, "ISFP"},
      {{6, 4, 9, 11, 9, 11, 11, 9}, "ENFJ"},  {{4, 6, 9, 11, 11, 9, 9, 11}, "INTP"},
      {{1, 0, 0, 0, 0, 0, 0, 0}, "EXXX"},  // a one-item file
      {{11, 0, 22, 0, 0, 22, 0, 22}, "ESFP"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    TypeCode = "ZZZZ";
    SetTally(row.tally);
    DeriveTypeCode();
    EXPECT_EQ(TypeCode.Text(), row.code);
  }
}

TEST(TypeClassification, DescribesEveryPureType) {
  struct Row {
    const char* code;
    int index;
    const char* name;
    const char* page;
    const char* share;
    int temperament;
  };
  const Row rows[] = {
      {"ENFJ", 0, "Pedagogue", "167", "4.5%", 0},     {"INFJ", 1, "Author", "170", "1.5%", 0},
      {"ENFP", 2, "Journalist", "173", "4.5%", 0},    {"INFP", 3, "Questor", "176", "1.5%", 0},
      {"ENTJ", 4, "Field Marshal", "178", "4.5%", 2}, {"INTJ", 5, "Scientist", "180", "1.5%", 2},
      {"ENTP", 6, "Inventor", "183", "4.5%", 2},      {"INTP", 7, "Architect", "186", "1.5%", 2},
      {"ESTJ", 8, "Administrator", "188", "14%", 3},  {"ISTJ", 9, "Trustee", "189", "4.5%", 3},
      {"ESFJ", 10, "Seller", "192", "14%", 3},        {"ISFJ", 11, "Conservator", "194", "4.5%", 3},
      {"ESTP", 12, "Promotor", "196", "14%", 1},      {"ESFP", 13, "Entertainer", "198", "14%", 1},
      {"ISTP", 14, "Artisan", "200", "4.5%", 1},      {"ISFP", 15, "Artist", "203", "4.5%", 1},
  };
  const char* const temperamentTexts[4] = {
      "NF (Apollonian/Choleric) 12.5%, Page 57",
      "SP (Dionysian/Sanguine) 37.5%, Page 30",
      "NT (Promethean/Phlegmatic) 12.5%, Page 47",
      "SJ (Epimethean/Melancholic) 37.5%, Page 39",
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    const std::uint8_t index = TypeIndexOf(row.code);
    ASSERT_EQ(index, row.index);
    EXPECT_EQ(TypeCodes[index].Text(), row.code);
    EXPECT_EQ(TypeNames[index].Text(), row.name);
    EXPECT_EQ(TypePages[index].Text(), row.page);
    EXPECT_TRUE(IsPureType(row.code));
    EXPECT_EQ(PopulationText(row.code).Text(), row.share);
    const std::uint8_t temperament = TemperamentOf(row.code);
    ASSERT_EQ(temperament, row.temperament);
    EXPECT_EQ(Temperaments[temperament].Text(), temperamentTexts[temperament]);
  }
}

TEST(TypeClassification, GivesCodesWithXNoRowButStillATemperamentWhereTheirLettersSettleIt) {
  struct Row {
    const char* code;
    int temperament;
    const char* share;
  };
  const Row rows[] = {
      {"XSTJ", 3, "18%"},   // 18.75: a fraction of .75 is dropped, not rounded up
      {"EXTJ", 4, "18%"},   // no S/N letter, no temperament
      {"ENTX", 2, "9.5%"},  // J/P is not consulted for an N type
      {"XNTX", 2, "12.5%"}, {"ISXP", 1, "9.5%"},  // T/F is not consulted for an S type; 9.375
      {"ESXJ", 3, "28%"},                         // 28.125
      {"INXJ", 4, "3%"},                          // an N type needs its T/F letter; 3.125
      {"ESTX", 4, "28%"},                         // an S type needs its J/P letter
      {"XNFX", 0, "12.5%"}, {"XXXX", 4, "100%"}, {"EXXX", 4, "75%"},
      {"IXXX", 4, "25%"},   {"INXX", 4, "6.5%"},  // 6.25: the tenths 2.5 round away from zero to 3
      {"XXXP", 4, "50%"},   {"XNXX", 4, "25%"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(TypeIndexOf(row.code), 16);
    EXPECT_FALSE(IsPureType(row.code));
    EXPECT_EQ(TemperamentOf(row.code), row.temperament);
    EXPECT_EQ(PopulationText(row.code).Text(), row.share);
  }
}

TEST(TypeIndexOf, ComparesTheExactText) {
  // Row 16 is no code of its own: every code not among the sixteen lands there.
  const char* const codes[] = {"estj", "Estj", "MIXED", "ESTJ ", "EST", ""};
  for (const char* code : codes) {
    SCOPED_TRACE(code);
    EXPECT_EQ(TypeIndexOf(code), 16);
  }
  EXPECT_EQ(TypeCodes[16].Text(), "MIXED");
  EXPECT_EQ(TypeNames[16].Text(), "Mixed Type");
  EXPECT_EQ(TypePages[16].Text(), "12");
}

TEST(Temperaments, KeepsTheUnreachableEntryWithItsBell) {
  // Never shown, but kept as written: a bell (code 7) and then the message.
  EXPECT_EQ(Temperaments[4].Text(), "\x07!!! Error !!! Can't get here from there!");
}
