/*
 * Turns the database text into entries in a single pass, pulling tokens only as they are needed.
 * ParseDriveDatabase runs a Lexer over the text and, at each opening brace, lets ReadEntry collect
 * the fields through ReadField. Only the Lexer knows the position and the line count, so each
 * reader must leave it just past the token it accepted last. The first error travels up as a
 * Failure and ends the parse, and the entries read before it are dropped.
 */
#include "ata/drive_database.h"

#include <array>
#include <optional>

namespace {

constexpr std::string_view UsbFamilyMark = "USB:";
constexpr int EntryFields = 5;
constexpr std::array<const char*, EntryFields> FieldNames = {"first", "second", "third", "fourth", "fifth"};

enum class Token { LeftBrace, RightBrace, Comma, String, End, Bad };

// The text cut into tokens, the line counted as it goes.
class Lexer {
 public:
  // Only a view is kept, so the caller's text must outlive the lexer.
  explicit Lexer(std::string_view text) : text_(text) {}

  Token Next() {
    SkipBlanks();
    if (at_ == text_.size()) return Token::End;
    // Set before the token is read, so a string continued over several lines keeps the line it
    // began on. At the end of the text it is left alone, so a missing token is reported at the
    // last one found.
    tokenLine_ = line_;
    const char c = text_[at_++];
    switch (c) {
      case '{': return Token::LeftBrace;
      case '}': return Token::RightBrace;
      case ',': return Token::Comma;
      case '"': return ReadString();
      default: error_ = Unexpected(c); return Token::Bad;
    }
  }

  // The string a Token::String brought, or what a Token::Bad found.
  const std::string& Text() const { return string_; }
  const std::string& Error() const { return error_; }
  int Line() const { return line_; }
  int TokenLine() const { return tokenLine_; }

 private:
  void SkipBlanks() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == ' ' || c == '\t') {
        ++at_;
      } else if (c == '\n') {
        ++at_;
        ++line_;
      } else if (text_.compare(at_, 2, "//") == 0) {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
      } else if (text_.compare(at_, 2, "/*") == 0) {
        SkipBlockComment();
      } else {
        return;
      }
    }
  }

  void SkipBlockComment() {
    at_ += 2;
    while (at_ < text_.size()) {
      if (text_.compare(at_, 2, "*/") == 0) {
        at_ += 2;
        return;
      }
      if (text_[at_++] == '\n') ++line_;
    }
  }

  Token ReadString() {
    string_.clear();
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return Token::String;
      // This line feed is consumed but not counted, so Line() still gives the line on which the
      // string broke off.
      if (c == '\n') break;
      if (c != '\\') {
        string_.push_back(c);
        continue;
      }
      if (at_ == text_.size()) break;
      const char escaped = text_[at_++];
      if (escaped == '\\' || escaped == '"') {
        string_.push_back(escaped);
      } else if (escaped == 'n') {
        string_.push_back('\n');
      } else if (escaped == '\n') {
        // The line feed adds nothing to the string but must be counted, or later errors would name
        // too low a line.
        ++line_;
      } else {
        error_ =
            std::string("the escape \\") + Shown(escaped) + " is not one the database knows; write \\\\, \\\" or \\n";
        return Token::Bad;
      }
    }
    error_ = "a string has no closing \" on its line";
    return Token::Bad;
  }

  // A byte as a message may show it: printable ASCII as it is, else in hex.
  static std::string Shown(char c) {
    // Plain char may be signed; without the cast a byte above 7Fh could give a negative index into
    // Digits.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x21 && byte < 0x7F) return std::string(1, c);
    static constexpr char Digits[] = "0123456789ABCDEF";
    return std::string("x") + Digits[byte >> 4] + Digits[byte & 0x0F];
  }

  static std::string Unexpected(char c) {
    if (c == '\r') return "a carriage return stands between the tokens; save the file with Unix line ends";
    const auto byte = static_cast<unsigned char>(c);
    // Shown gives such a byte as x and two digits, and substr(1) drops the x: byte 0Bh becomes
    // "x0B", then "the byte 0Bh".
    const std::string shown =
        byte >= 0x21 && byte < 0x7F ? std::string("'") + c + "'" : "the byte " + Shown(c).substr(1) + "h";
    return shown + " stands where a '{', '}', ',' or a string was expected";
  }

  std::string_view text_;
  size_t at_ = 0;
  int line_ = 1;
  int tokenLine_ = 1;
  std::string string_;
  std::string error_;
};

// An error on its way up to the parser; an empty optional in its place means success.
struct Failure {
  std::string What;
  int Line;
};

// One field: one string literal or several side by side, joined. `next`
// is the token after it.
std::optional<Failure> ReadField(Lexer& lexer, int field, std::string& value, Token& next) {
  Token token = lexer.Next();
  if (token == Token::Bad) return Failure{lexer.Error(), lexer.Line()};
  if (token != Token::String)
    return Failure{std::string("the entry's ") + FieldNames[field] + " string is missing", lexer.TokenLine()};
  while (token == Token::String) {
    // Appends, so value must come in empty: "AB" "CD" yields ABCD.
    value += lexer.Text();
    token = lexer.Next();
  }
  // Line() rather than TokenLine(), since a continued string can fail several lines below its
  // start.
  if (token == Token::Bad) return Failure{lexer.Error(), lexer.Line()};
  next = token;
  return std::nullopt;
}

// `{ "FAMILY", "MODEL", "FIRMWARE", "WARNING", "PRESETS" }`, its { read.
std::optional<Failure> ReadEntry(Lexer& lexer, DriveDatabaseEntry& entry) {
  // The order here is the order of the strings in the text, and i also picks the name from
  // FieldNames.
  std::string* const fields[EntryFields] = {
      &entry.Family, &entry.Model, &entry.Firmware, &entry.Warning, &entry.Presets};
  for (int i = 0; i < EntryFields; ++i) {
    Token next = Token::End;
    if (auto failure = ReadField(lexer, i, *fields[i], next)) return failure;
    const bool last = i == EntryFields - 1;
    if (!last && next != Token::Comma)
      return Failure{std::string("a ',' was expected after the entry's ") + FieldNames[i] + " string",
                     lexer.TokenLine()};
    if (last && next != Token::RightBrace)
      return Failure{"a '}' was expected after the entry's fifth string; an entry has five", lexer.TokenLine()};
  }
  return std::nullopt;
}

}  // namespace

bool IsUsbEntry(const DriveDatabaseEntry& entry) {
  // A family shorter than the mark is compared as far as it goes and so differs, with no length
  // check needed.
  return entry.Family.compare(0, UsbFamilyMark.size(), UsbFamilyMark) == 0;
}

DriveDatabaseParse ParseDriveDatabase(std::string_view text) {
  DriveDatabaseParse parse;
  Lexer lexer(text);
  const auto fail = [&parse](const Failure& failure) {
    parse.Entries.clear();
    parse.Error = failure.What;
    parse.ErrorLine = failure.Line;
    return parse;
  };
  for (;;) {
    Token token = lexer.Next();
    // Reached for a text without entries and also after a trailing comma; both are accepted.
    if (token == Token::End) return parse;
    if (token == Token::Bad) return fail({lexer.Error(), lexer.Line()});
    if (token != Token::LeftBrace) return fail({"a '{' was expected: each entry starts with one", lexer.TokenLine()});
    // A new entry for each pass, because ReadField appends to the fields and the previous one was
    // moved from.
    DriveDatabaseEntry entry;
    entry.Line = lexer.TokenLine();
    if (auto failure = ReadEntry(lexer, entry)) return fail(*failure);
    parse.Entries.push_back(std::move(entry));
    token = lexer.Next();
    if (token == Token::End) return parse;
    if (token == Token::Bad) return fail({lexer.Error(), lexer.Line()});
    if (token != Token::Comma) return fail({"a ',' was expected between two entries", lexer.TokenLine()});
  }
}
