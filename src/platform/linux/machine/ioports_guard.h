#pragma once
// Whether a kernel driver holds any port of an ATA command block, read from
// the kernel's table of I/O port claims (/proc/ioports). The kernel's
// ioperm() does not check this: a driver in the middle of a transfer on the
// same task file would have its register writes interleaved with ours.
//
// An entry nested inside a PCI function's entry (a BAR of that function) is
// a driver's claim whatever its name: a driver names its regions as it
// likes, and several name them by the function's address. Any other entry
// names a driver unless it is a bare PCI address (a BAR nobody has claimed),
// a bus window ("PCI Bus 0000:00") or a reservation the platform makes at
// boot (dma1, pic1, timer0, "pnp 00:01", "ACPI ...", "reserved").
#include <cstdint>
#include <string>
#include <string_view>

enum class IoportsVerdict {
  Free,        // no driver holds any of the ports
  Claimed,     // a driver holds at least one of them
  Untrusted,   // every address reads 0000: the reader may not see them
  Unreadable,  // the table could not be read or holds no entry
};

struct IoportsCheck {
  IoportsVerdict Verdict = IoportsVerdict::Unreadable;
  std::string Driver;  // Claimed: the name of the first claim that overlaps
  std::string Device;  // Claimed: the PCI function whose entry holds that claim, if any
  std::string Reason;  // Unreadable: what went wrong
};

// Checks the ports first..last (inclusive) against the text of the table.
IoportsCheck CheckIoportsTable(std::string_view table, uint32_t first, uint32_t last);

// Reads the table at path (normally "/proc/ioports") and checks it.
IoportsCheck CheckIoportsFile(const std::string& path, uint32_t first, uint32_t last);

// "0000:00:1f.2": the name of a PCI function (domain, bus, device, function).
bool IsPciAddress(std::string_view name);
