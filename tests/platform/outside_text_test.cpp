// Outside text in messages: what reaches the terminal of every kind of byte.
#include <gtest/gtest.h>

#include <string>

#include "platform/outside_text.h"

namespace {

// Bytes that form no valid UTF-8 are escaped one by one as \xNN, even after a good start: E2 98
// cut short by z gives \xe2\x98z.
TEST(OutsideText, ControlsAndBrokenUtf8AreEscapedPrintableUtf8IsKept) {
  struct Case {
    const char* Name;
    // A std::string, as one case holds a NUL: it passes its length, 8, since a bare literal would
    // end there.
    std::string Text;
    std::string Escaped;
    // Only the quoted form escapes quotes and backslashes; EscapedText leaves both as they stand.
    std::string Quoted;
  } cases[] = {
      {"printable ASCII", "a.json", "a.json", "\"a.json\""},
      {"empty", "", "", "\"\""},
      {"ESC, NUL, tab, line feed and DEL",
       std::string("\x1b[2J\0\t\n\x7f", 8),
       R"(\x1b[2J\x00\x09\x0a\x7f)",
       R"("\x1b[2J\x00\x09\x0a\x7f")"},
      {"UTF-8 of two, three and four bytes",
       "\xc3\xa9\xe2\x98\xba\xf0\x9f\x92\xbe",
       "\xc3\xa9\xe2\x98\xba\xf0\x9f\x92\xbe",
       "\"\xc3\xa9\xe2\x98\xba\xf0\x9f\x92\xbe\""},
      {"C1 controls: CSI and NEL",
       "\xc2\x9b"
       "6n\xc2\x85",
       R"(\u009b6n\u0085)",
       R"("\u009b6n\u0085")"},
      {"U+00A0 is no control", "\xc2\xa0", "\xc2\xa0", "\"\xc2\xa0\""},
      {"a lone continuation byte and a byte no UTF-8 holds", "\x80x\xff", R"(\x80x\xff)", R"("\x80x\xff")"},
      {"an overlong slash", "\xc0\xaf", R"(\xc0\xaf)", R"("\xc0\xaf")"},
      {"a surrogate", "\xed\xa0\x80", R"(\xed\xa0\x80)", R"("\xed\xa0\x80")"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", R"(\xf4\x90\x80\x80)", R"("\xf4\x90\x80\x80")"},
      {"a sequence cut short at the end", "ok\xe2\x98", R"(ok\xe2\x98)", R"("ok\xe2\x98")"},
      {"a sequence cut short by ASCII", "\xe2\x98z", R"(\xe2\x98z)", R"("\xe2\x98z")"},
      {"quotes and backslashes", R"(it's "C:\x")", R"(it's "C:\x")", R"("it's \"C:\\x\"")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(EscapedText(c.Text), c.Escaped);
    EXPECT_EQ(QuotedText(c.Text), c.Quoted);
  }
}

}  // namespace
