/*
 * Turns the text of a sysfs resource file into a fixed array of BAR lines. ParseResourceNumber
 * takes one number off the front of the line it is given, so three calls in a row yield start, end
 * and flags.
 */
#include "platform/linux/machine/pci_resource.h"

#include <charconv>

namespace {

// One number of a resource line, "0x000000000000d000".
bool ParseResourceNumber(std::string_view& line, uint64_t& value) {
  size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  line.remove_prefix(start);
  // from_chars accepts no "0x" in base 16, so the prefix is removed by hand.
  if (line.substr(0, 2) != "0x") return false;
  line.remove_prefix(2);
  auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value, 16);
  if (error != std::errc() || end == line.data()) return false;
  line.remove_prefix(static_cast<size_t>(end - line.data()));
  return true;
}

}  // namespace

void ParsePciResourceBars(std::string_view resource, PciResourceLine (&bars)[PciBarCount]) {
  for (PciResourceLine& bar : bars) {
    bar = PciResourceLine{};
    // Continues instead of stopping, so the remaining bars are cleared too.
    if (resource.empty()) continue;
    size_t end = resource.find('\n');
    std::string_view line = resource.substr(0, end);
    resource.remove_prefix(end == std::string_view::npos ? resource.size() : end + 1);
    // Parsed into a local first, so a line that fails at its third number leaves no half-filled
    // bar. The line is already consumed, which keeps later BARs at their own index.
    PciResourceLine read;
    if (ParseResourceNumber(line, read.Start) && ParseResourceNumber(line, read.End) &&
        ParseResourceNumber(line, read.Flags))
      bar = read;
  }
}
