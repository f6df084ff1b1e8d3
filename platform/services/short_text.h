#pragma once
// Texts of the game: at most a fixed number of characters stored with their length, in code page
// 850, as the original's length-prefixed strings. Storing a longer text keeps its first characters.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/host/keyboard/code_page_850.h"

template <std::size_t MaxLength>
class BasicShortText {
  static_assert(MaxLength >= 1 && MaxLength <= 255);

 public:
  static constexpr std::size_t kMaxLength = MaxLength;

  constexpr BasicShortText() = default;

  // From a UTF-8 literal of the game's own texts; characters outside code page 850 become '?'.
  constexpr BasicShortText(const char* utf8) { AppendUtf8(utf8); }  // NOLINT: implicit on purpose
  constexpr BasicShortText(std::string_view utf8) { AppendUtf8(utf8); }  // NOLINT

  template <std::size_t OtherMax>
  constexpr BasicShortText(const BasicShortText<OtherMax>& other) {  // NOLINT: truncates as stored
    Append(other);
  }

  // Raw code page 850 bytes, for example a record read from a file.
  static constexpr BasicShortText FromBytes(std::span<const uint8_t> bytes) {
    BasicShortText text;
    for (uint8_t byte : bytes) text.Append(byte);
    return text;
  }

  constexpr std::size_t Length() const { return length_; }
  constexpr bool Empty() const { return length_ == 0; }
  // Characters counted from 0.
  constexpr uint8_t operator[](std::size_t index) const { return chars_[index]; }
  constexpr std::span<const uint8_t> Bytes() const { return {chars_.data(), length_}; }

  // Appends one character; a full text stays as it is.
  constexpr BasicShortText& Append(uint8_t character) {
    if (length_ < MaxLength) chars_[length_++] = character;
    return *this;
  }
  template <std::size_t OtherMax>
  constexpr BasicShortText& Append(const BasicShortText<OtherMax>& other) {
    for (uint8_t character : other.Bytes()) Append(character);
    return *this;
  }
  // Removes the character at index (counted from 0); an index past the end removes nothing.
  constexpr void Erase(std::size_t index) {
    if (index >= length_) return;
    std::copy(chars_.begin() + index + 1, chars_.begin() + length_, chars_.begin() + index);
    --length_;
  }
  constexpr void Clear() { length_ = 0; }

  std::string Utf8() const { return Cp850ToUtf8(Bytes()); }

  template <std::size_t OtherMax>
  constexpr bool operator==(const BasicShortText<OtherMax>& other) const {
    const auto mine = Bytes();
    const auto theirs = other.Bytes();
    return std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end());
  }

 private:
  constexpr void AppendUtf8(std::string_view utf8) {
    std::size_t at = 0;
    while (at < utf8.size()) Append(Utf8CharToCp850(utf8, at));
  }

  uint8_t length_ = 0;
  std::array<uint8_t, MaxLength> chars_{};
};

using ShortText = BasicShortText<255>;

template <std::size_t A, std::size_t B>
constexpr BasicShortText<255> operator+(const BasicShortText<A>& left,
                                        const BasicShortText<B>& right) {
  BasicShortText<255> joined(left);
  joined.Append(right);
  return joined;
}
template <std::size_t B>
constexpr BasicShortText<255> operator+(const char* left, const BasicShortText<B>& right) {
  return ShortText(left) + right;
}
template <std::size_t A>
constexpr BasicShortText<255> operator+(const BasicShortText<A>& left, const char* right) {
  return left + ShortText(right);
}

// The decimal text of a number, with a "0" in front when it has one digit: 7 gives "07",
// 12 gives "12", 123 gives "123".
ShortText TwoDigitText(uint16_t number);
