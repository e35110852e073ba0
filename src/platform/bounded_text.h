#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// A text of at most N single-byte (code page 437) characters. Storing a longer text keeps its
/// first N characters, on every construction, assignment and append, so no caller can forget
/// the cut. Positions are 1-based; a search that finds nothing gives 0.
template <std::size_t N>
class BoundedText {
 public:
  BoundedText() = default;
  BoundedText(std::string_view text) { Assign(text); }  // NOLINT: implicit on purpose
  BoundedText(const char* text) { Assign(text); }       // NOLINT: implicit on purpose
  BoundedText(const std::string& text) { Assign(text); } // NOLINT: implicit on purpose
  template <std::size_t M>
  BoundedText(const BoundedText<M>& other) { Assign(other.View()); }  // NOLINT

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

  std::size_t Length() const { return text_.size(); }
  bool Empty() const { return text_.empty(); }
  std::string_view View() const { return text_; }
  const std::string& Text() const { return text_; }
  operator std::string_view() const { return text_; }  // NOLINT: implicit on purpose

  /// The character at 1-based position `pos` (1 to Length()).
  char At(std::size_t pos) const { return text_[pos - 1]; }
  /// Replaces the character at 1-based position `pos` (1 to Length()).
  void SetAt(std::size_t pos, char c) { text_[pos - 1] = c; }

  /// 1-based position of the first `c`, or 0 when there is none.
  std::size_t Pos(char c) const {
    const std::size_t found = text_.find(c);
    return found == std::string::npos ? 0 : found + 1;
  }

  /// Appends as much of `text` as still fits.
  BoundedText& Append(std::string_view text) {
    if (text_.size() < N) text_.append(text.substr(0, N - text_.size()));
    return *this;
  }
  BoundedText& Append(char c) { return Append(std::string_view(&c, 1)); }

  /// Removes `count` characters from 1-based position `pos` on (fewer at the end of the text).
  void Delete(std::size_t pos, std::size_t count) {
    if (pos >= 1 && pos <= text_.size()) text_.erase(pos - 1, count);
  }

  /// The characters from 1-based position `pos`, at most `count` of them.
  std::string_view Copy(std::size_t pos, std::size_t count) const {
    if (pos < 1 || pos > text_.size()) return {};
    return std::string_view(text_).substr(pos - 1, count);
  }

  friend bool operator==(const BoundedText& a, std::string_view b) { return a.text_ == b; }
  friend bool operator==(const BoundedText& a, const char* b) { return a.text_ == b; }
  friend bool operator==(const BoundedText& a, const std::string& b) { return a.text_ == b; }
  friend bool operator==(const BoundedText& a, const BoundedText& b) { return a.text_ == b.text_; }

 private:
  void Assign(std::string_view text) { text_.assign(text.substr(0, N)); }

  std::string text_;
};

using Str20 = BoundedText<20>;
using Str80 = BoundedText<80>;
