/*
 * Decides from the text of the kernel's port table whether a claim overlaps a port range.
 * CheckIoportsFile loads the text and passes it to CheckIoportsTable, which parses it line by line
 * and rebuilds the nesting from the indentation, because what an entry means depends on what
 * encloses it. Names are then judged by IsPciAddress and IsNoDriver. The verdict waits for the end
 * of the table, since masked addresses show only when no line has a nonzero one.
 */
#include "platform/linux/machine/ioports_guard.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/linux/machine/whole_file.h"

namespace {

// Name is a view into the table text, so an entry must not outlive that text.
struct IoportsEntry {
  size_t Depth = 0;  // levels of nesting: two blanks each
  uint32_t First = 0;
  uint32_t Last = 0;
  std::string_view Name;
};

// The limit of eight digits keeps the value within 32 bits. A bad digit after good ones leaves a
// partial value behind, so value counts only when the result is true.
bool ParseHex(std::string_view text, uint32_t& value) {
  if (text.empty() || text.size() > 8) return false;
  value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return true;
}

// One line of the table: optional indentation (two blanks per level of
// nesting), "first-last : name".
bool ParseLine(std::string_view line, IoportsEntry& entry) {
  size_t pos = line.find_first_not_of(' ');
  if (pos == std::string_view::npos) return false;
  // Two blanks in front give depth 1; an odd count rounds down.
  entry.Depth = pos / 2;
  line.remove_prefix(pos);
  size_t dash = line.find('-');
  // The blanks around the colon matter: a name such as "0000:00:1f.2" has colons of its own. A
  // dash found only after the separator belongs to the name, so such a line has no range.
  size_t colon = line.find(" : ");
  if (dash == std::string_view::npos || colon == std::string_view::npos || dash > colon) return false;
  if (!ParseHex(line.substr(0, dash), entry.First)) return false;
  if (!ParseHex(line.substr(dash + 1, colon - dash - 1), entry.Last)) return false;
  entry.Name = line.substr(colon + 3);
  while (!entry.Name.empty() && (entry.Name.back() == '\r' || entry.Name.back() == ' ')) entry.Name.remove_suffix(1);
  return true;
}

// The cast below is needed because isxdigit is undefined for negative char values.
bool IsHexDigits(std::string_view text, size_t minCount, size_t maxCount) {
  if (text.size() < minCount || text.size() > maxCount) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Entries that are no driver's claim: bus windows, unclaimed PCI BARs, and
// the ranges the platform reserves for the PC's fixed devices at boot.
bool IsNoDriver(std::string_view name) {
  if (IsPciAddress(name)) return true;
  // These are followed by a variable part, so the start of the name is enough. The names in the
  // second list must match whole, so a longer name that merely begins with "timer0" still counts
  // as a driver.
  static constexpr std::array<std::string_view, 4> prefixes = {"PCI Bus", "PCI CardBus", "pnp ", "ACPI "};
  for (std::string_view p : prefixes)
    if (StartsWith(name, p)) return true;
  static constexpr std::array<std::string_view, 12> platform = {"reserved",
                                                                "dma1",
                                                                "dma2",
                                                                "dma page reg",
                                                                "pic1",
                                                                "pic2",
                                                                "timer0",
                                                                "timer1",
                                                                "fpu",
                                                                "keyboard",
                                                                "PCI conf1",
                                                                "vga+"};
  for (std::string_view p : platform)
    if (name == p) return true;
  return false;
}

}  // namespace

// The PCI core registers each BAR under the function's address; a driver
// that claims it shows as an entry nested inside.
bool IsPciAddress(std::string_view name) {
  // In "0000:00:1f.2" c1 is 4, c2 is 7 and dot is 10, and the size 12 equals dot + 2, which leaves
  // one function digit. Rejecting a dot before c2 keeps the length dot - c2 - 1 from wrapping
  // around.
  size_t c1 = name.find(':');
  if (c1 == std::string_view::npos) return false;
  size_t c2 = name.find(':', c1 + 1);
  size_t dot = name.find('.', c1 + 1);
  if (c2 == std::string_view::npos || dot == std::string_view::npos || dot < c2) return false;
  return IsHexDigits(name.substr(0, c1), 4, 8) && IsHexDigits(name.substr(c1 + 1, c2 - c1 - 1), 2, 2) &&
         IsHexDigits(name.substr(c2 + 1, dot - c2 - 1), 2, 2) && name.size() == dot + 2 && name[dot + 1] >= '0' &&
         name[dot + 1] <= '7';
}

IoportsCheck CheckIoportsTable(std::string_view table, uint32_t first, uint32_t last) {
  IoportsCheck check;
  bool anyEntry = false;
  bool anyAddress = false;
  bool claimed = false;
  // The entries that enclose the current one, outermost first.
  std::vector<IoportsEntry> enclosing;
  while (!table.empty()) {
    size_t end = table.find('\n');
    std::string_view line = table.substr(0, end);
    // A last line without a newline is still handled: substr takes the rest and the table becomes
    // empty, which ends the loop.
    table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
    IoportsEntry entry;
    // A line that does not parse leaves the nesting as it was and does not count as an entry.
    if (!ParseLine(line, entry)) continue;
    anyEntry = true;
    if (entry.First != 0 || entry.Last != 0) anyAddress = true;
    while (!enclosing.empty() && enclosing.back().Depth >= entry.Depth) enclosing.pop_back();
    // Entries at the same or a deeper level are gone from the stack by now, so what remains
    // encloses this one. The innermost PCI function wins: for "ahci" at depth 2 under
    // "0000:01:00.0" under "PCI Bus 0000:01", function becomes "0000:01:00.0".
    std::string_view function;
    for (const IoportsEntry& outer : enclosing)
      if (IsPciAddress(outer.Name)) function = outer.Name;
    // Both ends are inclusive: for ports 1F0h-1F7h an entry 01f7-01f8 overlaps and 01f8-01ff does
    // not. The first match is kept, but the loop goes on because anyAddress may still change.
    if (!claimed && entry.First <= last && entry.Last >= first && (!function.empty() || !IsNoDriver(entry.Name))) {
      claimed = true;
      check.Driver = std::string(entry.Name);
      check.Device = std::string(function);
    }
    // Pushed even when it is no claim or lies elsewhere, since deeper lines need it to find their
    // function.
    enclosing.push_back(entry);
  }
  if (!anyEntry) {
    check.Verdict = IoportsVerdict::Unreadable;
    check.Reason = "it lists no port ranges";
  } else if (!anyAddress) {
    // A reader without CAP_SYS_ADMIN sees every range as 0000-0000; any
    // "claim" it found may be a false match and the real ones are hidden.
    check.Verdict = IoportsVerdict::Untrusted;
    // A masked 0000-0000 entry overlaps when first is 0, so names may have been recorded.
    check.Driver.clear();
    check.Device.clear();
  } else {
    check.Verdict = claimed ? IoportsVerdict::Claimed : IoportsVerdict::Free;
  }
  return check;
}

IoportsCheck CheckIoportsFile(const std::string& path, uint32_t first, uint32_t last) {
  std::string text;
  if (!ReadWholeFile(path, text)) {
    IoportsCheck check;
    check.Verdict = IoportsVerdict::Unreadable;
    check.Reason = std::strerror(errno);
    return check;
  }
  // The result holds its own copies of the names, so text may go out of scope here.
  return CheckIoportsTable(text, first, last);
}
