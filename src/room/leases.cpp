#include "room/leases.h"

#include <algorithm>

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Six pairs of hex digits between colons.
bool IsMac(std::string_view field) {
  constexpr size_t MacLength = 17;
  if (field.size() != MacLength) return false;
  for (size_t i = 0; i < MacLength; ++i)
    if (i % 3 == 2 ? field[i] != ':' : !IsHexDigit(field[i])) return false;
  return true;
}

// Four numbers from 0 to 255 between dots.
bool IsIpv4(std::string_view field) {
  int parts = 0;
  size_t i = 0;
  while (i <= field.size()) {
    size_t end = field.find('.', i);
    if (end == std::string_view::npos) end = field.size();
    const std::string_view part = field.substr(i, end - i);
    if (part.empty() || part.size() > 3 ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    if (std::stoi(std::string(part)) > 255) return false;
    ++parts;
    i = end + 1;
  }
  return parts == 4;
}

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

Lease ReadLine(std::string_view line) {
  Lease lease;
  for (size_t i = 0; i < line.size();) {
    while (i < line.size() && IsSeparator(line[i])) ++i;
    size_t end = i;
    while (end < line.size() && !IsSeparator(line[end])) ++end;
    const std::string_view field = line.substr(i, end - i);
    if (lease.Mac.empty() && IsMac(field)) lease.Mac = LowerCaseMac(field);
    if (lease.Ip.empty() && IsIpv4(field)) lease.Ip = field;
    i = end;
  }
  return lease;
}

}  // namespace

std::string LowerCaseMac(std::string_view mac) {
  std::string lower(mac);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return lower;
}

std::vector<Lease> ReadLeases(std::string_view text) {
  std::vector<Lease> leases;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    Lease lease = ReadLine(text.substr(start, end - start));
    const auto same = [&lease](const Lease& known) { return known.Mac == lease.Mac; };
    if (!lease.Mac.empty() && std::none_of(leases.begin(), leases.end(), same)) leases.push_back(std::move(lease));
    start = end + 1;
  }
  return leases;
}
