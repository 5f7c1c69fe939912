/*
 * Tests the conversion of a text to a signed 32-bit number: blanks in front, an optional sign,
 * then decimal digits or a $ and hex digits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/number.h"

namespace {

// Decimal values must fit the signed range, while hex may use all 32 bits and wraps: $FFFFFFFF is
// -1 and -$FFFFFFFF is 1.
TEST(TextToNumber, ConvertsDecimalAndHexOrFails) {
  struct Case {
    std::string Text;
    bool Ok;
    // Compared only when Ok is true; the 0 in failing rows is a filler.
    int32_t Value;
  } cases[] = {
      {"12", true, 12},
      {"   12", true, 12},
      {"+12", true, 12},
      {"-12", true, -12},
      {"0", true, 0},
      {"-0", true, 0},
      {"000000000000012", true, 12},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"4294967296", false, 0},
      {"99999999999", false, 0},
      {"$0C", true, 12},
      {"$c", true, 12},
      {"$aBcD", true, 0xABCD},
      {"+$10", true, 16},
      {"-$10", true, -16},
      {"$7FFFFFFF", true, 2147483647},
      {"$80000000", true, INT32_MIN},
      {"$FFFFFFFF", true, -1},
      {"-$FFFFFFFF", true, 1},
      {"-$80000000", true, INT32_MIN},
      {"$0000000001", true, 1},
      {"$100000000", false, 0},
      {"", false, 0},
      {" ", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {"$", false, 0},
      {"-$", false, 0},
      {"x", false, 0},
      {"12 ", false, 0},
      {"1 2", false, 0},
      {"12x", false, 0},
      {"- 5", false, 0},
      {"+-5", false, 0},
      {"$-5", false, 0},
      {"$ 5", false, 0},
      {"$g", false, 0},
      {"0x10", false, 0},
      {"\t12", false, 0},
      {std::string("12\0", 3), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.Text + "\"");
    int32_t value = 0x5A5A5A5A;
    // The explicit length keeps the NUL in the last row, which makes it three characters and no
    // number.
    bool ok = TextToNumber(ShortString(c.Text.data(), c.Text.size()), value);
    EXPECT_EQ(ok, c.Ok);
    if (c.Ok) {
      EXPECT_EQ(value, c.Value);
    }
  }
}

}  // namespace
