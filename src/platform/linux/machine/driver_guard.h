#pragma once
// Whether a kernel driver holds a command block, from both places Linux
// tells it: the port ranges drivers have claimed (/proc/ioports) and the
// PCI functions drivers are bound to (sysfs), since a bound driver may use
// an I/O BAR it never claimed. A block that either shows in use is refused,
// and so is one whose state cannot be told.
#include <cstdint>
#include <string>

struct DriverGuardPaths {
  std::string Ioports;     // "/proc/ioports"
  std::string PciDevices;  // "/sys/bus/pci/devices"
};

enum class DriverGuardVerdict {
  Free,        // no driver holds any of the ports
  Claimed,     // a driver does
  Untrusted,   // /proc/ioports shows every address as 0000 to this reader
  Unreadable,  // /proc/ioports or sysfs could not be read
};

struct DriverGuardCheck {
  DriverGuardVerdict Verdict = DriverGuardVerdict::Unreadable;
  // Claimed: the PCI function the ports belong to (empty when the claim lies
  // in no PCI function's range), the driver (empty when no driver is bound to
  // that function and the claim's name is only its address), and the module
  // to unload (empty when the driver is built into the kernel).
  std::string Device;
  std::string Driver;
  std::string Module;
  // Untrusted, Unreadable: the file, and what went wrong with it.
  std::string Path;
  std::string Reason;
};

DriverGuardCheck CheckDriverGuard(const DriverGuardPaths& paths, uint32_t first, uint32_t last);

// What ends the program when the check does not say Free, e.g. "I/O ports
// D000h-D007h belong to PCI device 0000:00:05.0, ..."; the program's name
// goes in front.
std::string DriverGuardRefusalLine(const DriverGuardCheck& check, uint32_t first, uint32_t last);
