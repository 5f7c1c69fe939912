// Fuzzes the reading of the kernel's table of I/O port claims
// (/proc/ioports) with tables of any content and any range of ports.
// Properties: no crash or sanitizer report; whether the table can be
// trusted does not depend on the ports asked about; a range that holds a
// claimed one is claimed too; a driver entry over the ports is found
// whatever comes before it; the order of the lines does not matter; the
// refusal line is empty exactly when the ports are free.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/machine/ioports_guard.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

bool RangeMatters(IoportsVerdict v) { return v == IoportsVerdict::Free || v == IoportsVerdict::Claimed; }

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(value));
  return text;
}

std::string Reversed(std::string_view table) {
  std::vector<std::string_view> lines;
  while (!table.empty()) {
    size_t end = table.find('\n');
    lines.push_back(table.substr(0, end));
    table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
  }
  std::string out;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) out.append(*it).append("\n");
  return out;
}

}  // namespace

// Input: the first port (2 bytes), the number of ports after it (1 byte), a
// second range the same way (3 bytes); then the table's text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const uint32_t first = uint32_t{data[0]} | uint32_t{data[1]} << 8;
  const uint32_t last = first + data[2];
  const uint32_t first2 = uint32_t{data[3]} | uint32_t{data[4]} << 8;
  const uint32_t last2 = first2 + data[5];
  const std::string table(reinterpret_cast<const char*>(data + 6), size - 6);

  const IoportsCheck check = CheckIoportsTable(table, first, last);
  const IoportsCheck other = CheckIoportsTable(table, first2, last2);
  Check(RangeMatters(check.Verdict) == RangeMatters(other.Verdict));
  if (!RangeMatters(check.Verdict)) Check(check.Verdict == other.Verdict);

  if (check.Verdict == IoportsVerdict::Claimed || other.Verdict == IoportsVerdict::Claimed) {
    const IoportsCheck both = CheckIoportsTable(table, std::min(first, first2), std::max(last, last2));
    Check(both.Verdict == IoportsVerdict::Claimed);
  }

  Check(CheckIoportsTable(Reversed(table), first, last).Verdict == check.Verdict);

  // A driver over the ports, after whatever the table holds. Port 0 alone
  // would read as the 0000-0000 of an unprivileged reader.
  if (last > 0) {
    const std::string claimed = table + "\n" + Hex(first) + "-" + Hex(last) + " : fuzz_driver\n";
    Check(CheckIoportsTable(claimed, first, last).Verdict == IoportsVerdict::Claimed);
  }

  const std::string line = IoportsRefusalLine(check, first, last, "/proc/ioports");
  Check(line.empty() == (check.Verdict == IoportsVerdict::Free));
  return 0;
}
