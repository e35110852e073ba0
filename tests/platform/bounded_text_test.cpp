/*
 * Checks that the bounded strings keep the start of a text that is too long, and that their
 * positions count from 1, with 0 for not found.
 */
#include "platform/bounded_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BoundedText, KeepsItsFirstNCharactersOnEveryWayIn) {
  const std::string long25 = "abcdefghijklmnopqrstuvwxy";
  Str20 constructed = long25;
  EXPECT_EQ(constructed, "abcdefghijklmnopqrst");

  Str20 assigned;
  assigned = long25.c_str();
  EXPECT_EQ(assigned.Length(), 20u);

  Str80 wide = long25;
  Str20 narrowed = wide;
  EXPECT_EQ(narrowed, "abcdefghijklmnopqrst");
  narrowed = Str80("short");
  EXPECT_EQ(narrowed, "short");

  Str20 appended = "0123456789012345";
  // Only four of these six letters fit after the sixteen characters, and the 'z' finds no room.
  appended.Append("abcdef").Append('z');
  EXPECT_EQ(appended, "0123456789012345abcd");
  // Control characters and CP437 bytes are characters like any other.
  Str20 bytes = std::string("\b\x82\0z", 4);
  // The explicit length carries the zero byte in as the third character.
  EXPECT_EQ(bytes.Length(), 4u);
}

TEST(BoundedText, PositionsAreOneBased) {
  Str80 text = "Dice Player";
  EXPECT_EQ(text.At(1), 'D');
  EXPECT_EQ(text.At(11), 'r');
  EXPECT_EQ(text.Pos('D'), 1u);
  EXPECT_EQ(text.Pos(' '), 5u);
  EXPECT_EQ(text.Pos('x'), 0u) << "not found";
  EXPECT_EQ(text.Copy(6, 3), "Pla");
  // The text has 11 characters, so only positions 10 and 11 are left to copy.
  EXPECT_EQ(text.Copy(10, 50), "er");
  EXPECT_EQ(text.Copy(12, 1), "");

  text.SetAt(1, 'd');
  text.Delete(5, 1);
  EXPECT_EQ(text, "dicePlayer");
  text.Delete(5, 100);
  EXPECT_EQ(text, "dice");
  text.Delete(0, 1);
  // "dice" ends at 4, so 5 is just past it.
  text.Delete(5, 1);
  EXPECT_EQ(text, "dice") << "positions off the text change nothing";
}

}  // namespace
