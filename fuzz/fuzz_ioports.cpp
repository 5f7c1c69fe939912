// Fuzzes the reading of the kernel's table of I/O port claims
// (/proc/ioports), and of a PCI function's resource file in sysfs, with
// texts of any content and any range of ports.
// Properties: no crash or sanitizer report; whether the table can be
// trusted does not depend on the ports asked about; a range that holds a
// claimed one is claimed too; a driver entry over the ports is found
// whatever comes before it, and so is an entry of any name nested in a PCI
// function's entry, which names that function when the rest is free; a range that holds one over
// which the resource text has an I/O BAR has it too, and an I/O BAR over
// the ports as the first line is found whatever follows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/linux/machine/ioports_guard.h"
#include "platform/linux/machine/pci_bound_drivers.h"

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

  // A driver over the ports, after whatever the table holds. Port 0 alone
  // would read as the 0000-0000 of an unprivileged reader.
  if (last > 0) {
    const std::string range = Hex(first) + "-" + Hex(last);
    const std::string claimed = table + "\n" + range + " : fuzz_driver\n";
    Check(CheckIoportsTable(claimed, first, last).Verdict == IoportsVerdict::Claimed);
    // Any name inside a function's entry, the table's first line taken as one.
    const std::string name = table.substr(0, table.find('\n'));
    const IoportsCheck nested =
        CheckIoportsTable(table + "\n" + range + " : 0000:00:1f.2\n  " + range + " : " + name + "\n", first, last);
    Check(nested.Verdict == IoportsVerdict::Claimed);
    if (check.Verdict == IoportsVerdict::Free) Check(nested.Device == "0000:00:1f.2");
  }

  const bool bar = ResourceHasIoBarOver(table, first, last);
  if (bar) Check(ResourceHasIoBarOver(table, std::min(first, first2), std::max(last, last2)));
  const std::string ioBar = "0x" + Hex(first) + " 0x" + Hex(last) + " 0x40101\n";
  Check(ResourceHasIoBarOver(ioBar + table, first, last));
  return 0;
}
