#include "results/result_file_name.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "console/prompt_line.h"

namespace {

std::string Normalized(const std::string& text) {
  Str20 name = text;
  NormalizeFileName(name);
  return name.Text();
}

}  // namespace

TEST(NormalizeFileName, KeepsValidNamesAndRepairsTheOthersByTheFixedRules) {
  struct Row {
    const char* input;
    const char* expected;
  };
  const Row rows[] = {
      {"RESULTS", "RESULTS"},
      {"B:REPORT.DOC", "B:REPORT.DOC"},
      {"REPORT.", "REPORT"},
      {"X.Y.Z", "X.Y.Z"},
      {"1:ABC", "1:ABC"},
      {"A:B:C", "A:B:C"},
      {"ALEX SAMPLE", "ALEX"},
      {"SAMPLE, ALEX", "SAMPLE"},
      {"  ", "RESULTS.QRS"},
      {"A:MY*FILE.TEXT", "A:MYFILE.TEX"},
      {"VERYLONGNAME.TX", "VERYLONG.TX"},
      {"ABCDEFGHI", "ABCDEFGH"},
      {"NAME.HTML", "NAME.HTM"},
      {"ABC.DE.FGH", "ABC.DE."},
      {"A.B.C.D", "A.B.C"},
      {"C:\\TEMP\\X.TXT", "C:TEMPX.TXT"},
      {"A+B=C", "ABC"},
      {":DATA", "DATA"},
      {"AB:CD", "AB:CD"},
      {"***", "RESULTS.QRS"},
      {".TXT", "RESULTS.QRS"},
      {"A:", "RESULTS.QRS"},
      {"A:*.TXT", "RESULTS.QRS"},
      {"", "RESULTS.QRS"},
      // More of the same rules.
      {"RESULTS.QRS", "RESULTS.QRS"},
      {"ABCDEFGH.ABC", "ABCDEFGH.ABC"},
      {"A:ABCDEFGH.ABC", "A:ABCDEFGH.ABC"},  // 14 characters, the longest result
      {"X.Y.", "X.Y."},                      // the dot ends a 2-character extension: kept
      {"\x80\x9A.\xE9", "\x80\x9A.\xE9"},    // characters above 127 are allowed
      {"A|[B]", "A|[B]"},
      {"A::B", "A::B"},  // valid: the second colon is part of the base
      {"::A", ":A"},     // only the leading colon goes
      {"A:.TXT", "RESULTS.QRS"},
      {"/", "RESULTS.QRS"},
      {" NAME", "RESULTS.QRS"},  // nothing in front of the first blank
      {"A:B C", "A:B"},
      {"ABC.D E", "ABC.D"},
      {"ABCDEFGH.ABC:", "ABCDEFGH.ABC"},  // the colon sits in the part cut away
      {"AB:CDEFGHIJ.K", "AB:CDEFG.K"},    // a repaired base keeps a colon after position 2
      {"A/B;C<D>E?F", "ABCDEF"},
      {"\"Q\"", "Q"},
      {"*.*", "RESULTS.QRS"},
      {"REP.ORT.TXT", "REP.ORT"},
      {"5:X", "5:X"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(Normalized(row.input), row.expected);
  }
}

TEST(IsValidFileName, LeavesTheValidNameDescribedByItsParts) {
  struct Row {
    const char* input;
    bool valid;
    const char* drive;
    const char* base;
    const char* extension;
  };
  const Row rows[] = {
      {"B:REPORT.DOC", true, "B", "REPORT", "DOC"},
      {"X.Y.Z", true, "", "X", "Y.Z"},
      {"REPORT.", true, "", "REPORT", ""},
      {"1:ABC", true, "1", "ABC", ""},
      {"A:B:C", true, "A", "B:C", ""},
      {"ABCDEFGH", true, "", "ABCDEFGH", ""},
      {"ABCDEFGHI", false, "", "", ""},
      {"AB.CDEF", false, "", "", ""},
      {"AB:CD", false, "", "", ""},
      {":AB", false, "", "", ""},
      {"A:", false, "", "", ""},
      {".TXT", false, "", "", ""},
      {"A B", false, "", "", ""},
      {"", false, "", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    FileNameParts parts;
    ASSERT_EQ(IsValidFileName(row.input, parts), row.valid);
    EXPECT_EQ(parts.Valid, row.valid);
    if (!row.valid) continue;
    EXPECT_EQ(parts.Drive.Text(), row.drive);
    EXPECT_EQ(parts.Base.Text(), row.base);
    EXPECT_EQ(parts.Extension.Text(), row.extension);
  }
}

TEST(NormalizeFileName, GivesAShortLegalNameForAnyText) {
  // Texts as the caller hands them over: at most 15 characters, upper-cased. Letters and digits
  // come often enough that valid names turn up among the broken ones.
  const std::string alphabet = std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") +
                               "0123456789ABCDEFGHIJ0123456789" + "  ..::" + IllegalNameChars +
                               "\x80\x9A\xE1\xFF";
  std::mt19937 random(20240601);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 15);
  int validSeen = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int n = length(random); n > 0; --n) text += alphabet[pick(random)];
    Str20 name = text;
    UpperCase(name);
    const std::string given = name.Text();
    SCOPED_TRACE(given);

    FileNameParts parts;
    const bool valid = IsValidFileName(name, parts);
    NormalizeFileName(name);
    const std::string result = name.Text();

    ASSERT_FALSE(result.empty());
    ASSERT_LE(result.size(), 14u);
    for (char c : result) ASSERT_FALSE(IsIllegalNameChar(c)) << static_cast<int>(c);
    ASSERT_EQ(result.find('/'), std::string::npos);
    if (valid) {
      // A valid name comes back as given, or without the dot that ended it.
      ++validSeen;
      ASSERT_TRUE(result == given || (parts.Extension.Empty() && result + "." == given)) << result;
    }
  }
  EXPECT_GT(validSeen, 100);  // the valid-name check above did run
}

TEST(IsIllegalNameChar, HoldsExactlyTheTwelveCharacters) {
  std::string illegal;
  for (int code = 0; code < 256; ++code) {
    if (IsIllegalNameChar(static_cast<char>(code))) illegal += static_cast<char>(code);
  }
  EXPECT_EQ(illegal, " \"*+,/;<=>?\\");
}
