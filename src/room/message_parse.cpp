#include "room/message_parse.h"

#include <map>

#include "room/quoted_value.h"

namespace {

// The tag busybox's `logger -t kestrow` gives every message.
constexpr std::string_view Tag = "kestrow";
// Well above the count of messages a run sends (at most 99 drives listed,
// and the closing message), and small enough that a forged count cannot
// make a report of millions of missing messages.
constexpr int NumberLimit = 999;
constexpr int ExitCodeLimit = 255;

using Fields = std::map<std::string, std::string, std::less<>>;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether text matches pattern, where '9' stands for a digit, 'A' for an
// upper-case and 'a' for a lower-case letter and '_' for a blank or a digit.
bool Matches(std::string_view text, std::string_view pattern) {
  if (text.size() != pattern.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i], p = pattern[i];
    const bool ok = p == '9'   ? IsDigit(c)
                    : p == 'A' ? c >= 'A' && c <= 'Z'
                    : p == 'a' ? c >= 'a' && c <= 'z'
                    : p == '_' ? c == ' ' || IsDigit(c)
                               : c == p;
    if (!ok) return false;
  }
  return true;
}

// "2026-12-25T13:30:43", then an optional fraction, then "Z" or "+01:00".
bool IsRfc3339Stamp(std::string_view stamp) {
  if (stamp.size() < 20 || !Matches(stamp.substr(0, 19), "9999-99-99T99:99:99")) return false;
  std::string_view rest = stamp.substr(19);
  if (rest[0] == '.') {
    size_t digits = 1;
    while (digits < rest.size() && IsDigit(rest[digits])) ++digits;
    if (digits == 1) return false;
    rest.remove_prefix(digits);
  }
  return rest == "Z" || Matches(rest, "+99:99") || Matches(rest, "-99:99");
}

// Takes the time stamp in front of rest, and the blank after it.
bool TakeStamp(std::string_view& rest, std::string& time) {
  // "Dec 25 13:30:43" or "Dec  5 13:30:43"
  constexpr size_t TraditionalLength = 15;
  if (rest.size() > TraditionalLength && rest[TraditionalLength] == ' ' &&
      Matches(rest.substr(0, TraditionalLength), "Aaa _9 99:99:99")) {
    time = rest.substr(0, TraditionalLength);
    rest.remove_prefix(TraditionalLength + 1);
    return true;
  }
  const size_t blank = rest.find(' ');
  if (blank == std::string_view::npos || !IsRfc3339Stamp(rest.substr(0, blank))) return false;
  time = rest.substr(0, blank);
  rest.remove_prefix(blank + 1);
  return true;
}

// Takes "kestrow:" or "kestrow[PID]:" in front of rest.
bool TakeTag(std::string_view& rest) {
  if (rest.substr(0, Tag.size()) != Tag) return false;
  size_t at = Tag.size();
  if (at < rest.size() && rest[at] == '[') {
    const size_t close = rest.find(']', at);
    if (close == std::string_view::npos || close == at + 1) return false;
    for (size_t i = at + 1; i < close; ++i)
      if (!IsDigit(rest[i])) return false;
    at = close + 1;
  }
  if (at == rest.size() || rest[at] != ':') return false;
  rest.remove_prefix(at + 1);
  return true;
}

bool IsKeyByte(char c) { return (c >= 'a' && c <= 'z') || IsDigit(c) || c == '_'; }
bool IsPlainValueByte(char c) { return c > 0x20 && c < 0x7F && c != '"'; }

// The value at text[i], quoted or plain, into value; i moves past it.
// False with error when it does not read.
bool TakeValue(std::string_view text, size_t& i, const std::string& key, std::string& value, std::string& error) {
  if (i < text.size() && text[i] == '"') {
    std::string why;
    const size_t length = DecodeQuotedValue(text.substr(i + 1), value, why);
    if (length == 0) {
      error = "the value of " + key;
      error.append(": ").append(why);
      return false;
    }
    i += 1 + length;
  } else {
    const size_t valueStart = i;
    while (i < text.size() && IsPlainValueByte(text[i])) ++i;
    value = text.substr(valueStart, i - valueStart);
  }
  if (i < text.size() && text[i] != ' ') {
    error = "the value of " + key + " runs into other text";
    return false;
  }
  return true;
}

// The key=value fields of text from byte start on, blank-separated, into
// fields; false with error for anything else.
bool ParseFields(std::string_view text, size_t start, Fields& fields, std::string& error) {
  size_t i = start;
  while (true) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i == text.size()) return true;
    const size_t keyStart = i;
    while (i < text.size() && IsKeyByte(text[i])) ++i;
    const std::string key(text.substr(keyStart, i - keyStart));
    if (key.empty() || i == text.size() || text[i] != '=') {
      error = "not a key=value field at byte " + std::to_string(keyStart + 1) + " of the line";
      return false;
    }
    ++i;
    std::string value;
    if (!TakeValue(text, i, key, value, error)) return false;
    if (!fields.emplace(key, std::move(value)).second) {
      error = "the field " + key + " stands twice";
      return false;
    }
  }
}

// A decimal number from 0 to limit, digits only.
bool ReadNumber(std::string_view text, int limit, int& number) {
  if (text.empty() || text.size() > 5) return false;
  number = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    number = number * 10 + (c - '0');
  }
  return number <= limit;
}

std::string Take(const Fields& fields, std::string_view key) {
  auto found = fields.find(key);
  return found == fields.end() ? std::string() : found->second;
}

bool ReadCount(const Fields& fields, std::string_view key, int limit, int& number, std::string& error) {
  auto found = fields.find(key);
  if (found == fields.end()) {
    error = "the closing message has no " + std::string(key) + "=";
    return false;
  }
  if (!ReadNumber(found->second, limit, number)) {
    error = std::string(key) + "= is not a number from 0 to " + std::to_string(limit);
    return false;
  }
  return true;
}

bool ReadNumbering(const Fields& fields, RoomMessage& message, std::string& error) {
  const std::string msg = Take(fields, "msg");
  const size_t slash = msg.find('/');
  if (msg.empty()) {
    error = "no msg=n/N field";
    return false;
  }
  if (slash == std::string::npos || !ReadNumber(std::string_view(msg).substr(0, slash), NumberLimit, message.Number) ||
      !ReadNumber(std::string_view(msg).substr(slash + 1), NumberLimit, message.Total) || message.Number == 0 ||
      message.Number > message.Total) {
    error = "msg= is not n/N with 1 <= n <= N <= " + std::to_string(NumberLimit);
    return false;
  }
  return true;
}

bool ReadClosing(const Fields& fields, RoomMessage& message, std::string& error) {
  if (Take(fields, "run") != "end") {
    error = "run= is not run=end";
    return false;
  }
  if (message.Number != message.Total) {
    error = "the closing message is not the run's last (msg=N/N)";
    return false;
  }
  ClosingFields closing;
  if (!ReadCount(fields, "listed", NumberLimit, closing.Listed, error) ||
      !ReadCount(fields, "worked", NumberLimit, closing.Worked, error) ||
      !ReadCount(fields, "exit", ExitCodeLimit, closing.ExitCode, error))
    return false;
  closing.Unreached = Take(fields, "unreached");
  message.Closing = closing;
  return true;
}

bool ReadDrive(const Fields& fields, RoomMessage& message, std::string& error) {
  DriveFields& drive = message.Drive;
  drive.Address = Take(fields, "drive");
  drive.Outcome = Take(fields, "outcome");
  if (drive.Address.empty() || drive.Outcome.empty()) {
    error = "neither run=end nor a drive's drive= and outcome=";
    return false;
  }
  if (message.Number == message.Total) {
    error = "a drive's message numbered as the closing one (msg=N/N)";
    return false;
  }
  drive.Model = Take(fields, "model");
  drive.Serial = Take(fields, "serial");
  drive.Before = Take(fields, "before");
  drive.After = Take(fields, "after");
  drive.State = Take(fields, "state");
  return true;
}

ParsedLine Refused(std::string error) { return ParsedLine{std::nullopt, std::move(error)}; }

}  // namespace

ParsedLine ParseRoomLine(std::string_view line) {
  RoomMessage message;
  std::string_view rest = line;
  if (!TakeStamp(rest, message.Time))
    return Refused("no time stamp at the start (\"Dec 25 13:30:43\" or \"2026-12-25T13:30:43Z\")");
  const size_t blank = rest.find(' ');
  if (blank == 0 || blank == std::string_view::npos) return Refused("no host after the time stamp");
  message.Host = rest.substr(0, blank);
  rest.remove_prefix(blank + 1);
  if (!TakeTag(rest)) return Refused("not a message of kestrow (no \"kestrow:\" after the host)");

  Fields fields;
  std::string error;
  if (!ParseFields(line, line.size() - rest.size(), fields, error)) return Refused(error);
  message.Pc = {Take(fields, "mac"), Take(fields, "ip"), Take(fields, "dmi_serial"), Take(fields, "dmi_uuid")};
  if (!ReadNumbering(fields, message, error)) return Refused(error);
  const bool read = fields.count("run") ? ReadClosing(fields, message, error) : ReadDrive(fields, message, error);
  if (!read) return Refused(error);
  return ParsedLine{std::move(message), ""};
}
