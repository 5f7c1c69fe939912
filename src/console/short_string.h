#pragma once
// A text of at most 255 code-page-437 characters with its length beside it,
// held by value. Joining texts cuts the result at 255 characters.
#include <cstdint>
#include <cstring>
#include <string_view>

struct ShortString {
  static constexpr int Capacity = 255;

  uint8_t Length = 0;
  uint8_t Chars[Capacity] = {};

  ShortString() = default;
  // From a NUL-terminated literal; bytes past 255 are cut.
  ShortString(const char* text) { Append(text, std::strlen(text)); }
  ShortString(const char* text, size_t count) { Append(text, count); }

  static ShortString Of(uint8_t ch) { return ShortString(reinterpret_cast<const char*>(&ch), 1); }

  uint8_t operator[](int index) const { return Chars[index]; }
  std::string_view View() const { return {reinterpret_cast<const char*>(Chars), Length}; }

  void Append(const void* bytes, size_t count) {
    size_t room = Capacity - Length;
    size_t take = count < room ? count : room;
    std::memcpy(Chars + Length, bytes, take);
    Length = static_cast<uint8_t>(Length + take);
  }
  ShortString& operator+=(const ShortString& other) {
    Append(other.Chars, other.Length);
    return *this;
  }
  friend ShortString operator+(ShortString left, const ShortString& right) {
    left += right;
    return left;
  }
  friend bool operator==(const ShortString& a, const ShortString& b) {
    return a.Length == b.Length && std::memcmp(a.Chars, b.Chars, a.Length) == 0;
  }
};
