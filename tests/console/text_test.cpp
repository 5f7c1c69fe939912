/*
 * Compares the text helpers, which write decimal and hex numbers and strip blanks, with tables of
 * expected strings.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/text.h"

namespace {

// Copies by Length, so NUL bytes inside the text take part in the comparison.
std::string Str(const ShortString& text) { return std::string(reinterpret_cast<const char*>(text.Chars), text.Length); }

TEST(TextHelpers, DecimalText) {
  // INT32_MIN has no positive counterpart in 32 bits, so it catches a conversion that simply
  // negates first.
  const std::pair<int32_t, std::string> cases[] = {
      {0, "0"},
      {1, "1"},
      {-1, "-1"},
      {10, "10"},
      {-305, "-305"},
      {2147483647, "2147483647"},
      {INT32_MIN, "-2147483648"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(Str(DecimalText(value)), text);
  }
}

TEST(TextHelpers, HexWord) {
  // Four upper-case digits with leading zeros kept.
  const std::pair<uint16_t, std::string> cases[] = {
      {0x0000, "0000"},
      {0x01F0, "01F0"},
      {0x0170, "0170"},
      {0x03F6, "03F6"},
      {0xABCD, "ABCD"},
      {0xFFFF, "FFFF"},
      {0x1234, "1234"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(Str(HexWord(value)), text);
  }
}

TEST(TextHelpers, TrimBlanks) {
  // 2 blanks, 27 characters of name and 11 blanks make 40, the size of the ATA model field. The
  // double blank inside the name must survive.
  const std::string model = "  QUANTUM FIREBALLP  LM30.0AT" + std::string(11, ' ');
  ASSERT_EQ(model.size(), 40u);
  // Only blanks are stripped: a tab or NUL at either end stays and shields the blanks behind it.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {" ", ""},
      {"  ", ""},
      {std::string(40, ' '), ""},
      {model, "QUANTUM FIREBALLP  LM30.0AT"},
      {"ABC", "ABC"},
      {"x", "x"},
      {" x ", "x"},
      {"\tA B\t", "\tA B\t"},
      {std::string("\0 A \0", 5), std::string("\0 A \0", 5)},
      {std::string(" \0 ", 3), std::string("\0", 1)},
      {std::string(255, 'z'), std::string(255, 'z')},
  };
  for (const auto& [text, trimmed] : cases) {
    SCOPED_TRACE("\"" + text + "\"");
    EXPECT_EQ(Str(TrimBlanks(ShortString(text.data(), text.size()))), trimmed);
  }
}

}  // namespace
