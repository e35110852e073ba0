#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

/// A text of at most N single-byte (code page 437) characters. Storing a longer text keeps its
/// first N characters, on every construction, assignment and append, so no caller can forget
/// the cut. Positions are 1-based; a search that finds nothing gives 0. The characters are held
/// in place, like a length-prefixed string of the DOS era: a record of texts needs no heap block
/// per text, which tens of thousands of question items would otherwise cost.
template <std::size_t N>
class BoundedText {
  static_assert(N <= 255, "the length is kept in one byte");

 public:
  BoundedText() = default;
  BoundedText(std::string_view text) { Assign(text); }    // NOLINT: implicit on purpose
  BoundedText(const char* text) { Assign(text); }         // NOLINT: implicit on purpose
  BoundedText(const std::string& text) { Assign(text); }  // NOLINT: implicit on purpose
  template <std::size_t M>
  BoundedText(const BoundedText<M>& other) {
    Assign(other.View());
  }  // NOLINT

  BoundedText& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  BoundedText& operator=(const char* text) { return *this = std::string_view(text); }
  BoundedText& operator=(const std::string& text) { return *this = std::string_view(text); }
  template <std::size_t M>
  BoundedText& operator=(const BoundedText<M>& other) {
    return *this = other.View();
  }

  /// The largest number of characters this text holds.
  static constexpr std::size_t Capacity() { return N; }

  std::size_t Length() const { return length_; }
  bool Empty() const { return length_ == 0; }
  std::string_view View() const { return std::string_view(chars_, length_); }
  std::string Text() const { return std::string(View()); }
  operator std::string_view() const { return View(); }  // NOLINT: implicit on purpose

  /// The character at 1-based position `pos` (1 to Length()).
  char At(std::size_t pos) const { return chars_[pos - 1]; }
  /// Replaces the character at 1-based position `pos` (1 to Length()).
  void SetAt(std::size_t pos, char c) { chars_[pos - 1] = c; }

  /// 1-based position of the first `c`, or 0 when there is none.
  std::size_t Pos(char c) const {
    const std::size_t found = View().find(c);
    return found == std::string_view::npos ? 0 : found + 1;
  }

  /// Appends as much of `text` as still fits.
  BoundedText& Append(std::string_view text) {
    const std::size_t count = std::min(text.size(), N - length_);
    // memmove: the text may be a view of this one.
    if (count > 0) std::memmove(chars_ + length_, text.data(), count);
    length_ = static_cast<std::uint8_t>(length_ + count);
    return *this;
  }
  BoundedText& Append(char c) { return Append(std::string_view(&c, 1)); }

  /// Removes `count` characters from 1-based position `pos` on (fewer at the end of the text).
  void Delete(std::size_t pos, std::size_t count) {
    if (pos < 1 || pos > length_) return;
    const std::size_t removed = std::min(count, length_ - (pos - 1));
    std::memmove(chars_ + pos - 1, chars_ + pos - 1 + removed, length_ - (pos - 1) - removed);
    length_ = static_cast<std::uint8_t>(length_ - removed);
  }

  /// The characters from 1-based position `pos`, at most `count` of them.
  std::string_view Copy(std::size_t pos, std::size_t count) const {
    if (pos < 1 || pos > length_) return {};
    return View().substr(pos - 1, count);
  }

  friend bool operator==(const BoundedText& a, std::string_view b) { return a.View() == b; }
  friend bool operator==(const BoundedText& a, const char* b) { return a.View() == b; }
  friend bool operator==(const BoundedText& a, const std::string& b) { return a.View() == b; }
  friend bool operator==(const BoundedText& a, const BoundedText& b) {
    return a.View() == b.View();
  }

 private:
  void Assign(std::string_view text) {
    const std::size_t count = std::min(text.size(), N);
    // memmove: the text may be a view of this one, as in `name = name.Copy(2, 5)`.
    if (count > 0) std::memmove(chars_, text.data(), count);
    length_ = static_cast<std::uint8_t>(count);
  }

  std::uint8_t length_ = 0;
  char chars_[N] = {};
};

using Str20 = BoundedText<20>;
using Str80 = BoundedText<80>;
