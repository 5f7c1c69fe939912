#pragma once
// Which kernel driver is bound to a PCI function whose I/O BAR overlaps a
// command block, read from sysfs: /sys/bus/pci/devices/*/driver names the
// driver, its resource file the function's BARs. A driver need not request
// the I/O BAR it uses, or any: megaraid_sas and the modern virtio-pci
// transport work through a function whose I/O BAR /proc/ioports shows with
// no claim under it, while the device's registers there are live.
#include <cstdint>
#include <string>
#include <string_view>

// The driver that holds a PCI function.
struct PciBoundDriver {
  std::string Device;  // the function's address, "0000:00:05.0"
  std::string Driver;  // the driver's name, "virtio-pci"
  std::string Module;  // the loaded module that holds it, "virtio_pci"; empty when it is built into the kernel
};

// Whether a function's resource text (one line per resource, "start end
// flags" in hexadecimal, the six BARs first) gives it an I/O BAR that
// overlaps the ports first..last. The lines after the BARs (the ROM, a
// bridge's windows onto the buses behind it) are not the function's own
// registers and are not looked at.
bool ResourceHasIoBarOver(std::string_view resource, uint32_t first, uint32_t last);

// Fills bound with the driver of the function named device under
// devicesRoot; false when no driver is bound to it.
bool PciFunctionDriver(const std::string& devicesRoot, const std::string& device, PciBoundDriver& bound);

enum class PciDriversVerdict {
  Free,        // no function with a bound driver has an I/O BAR over the ports
  Bound,       // one has
  Unreadable,  // the functions or a bound function's resources could not be read
};

struct PciDriversCheck {
  PciDriversVerdict Verdict = PciDriversVerdict::Unreadable;
  PciBoundDriver Bound;  // Bound: the first such function and its driver
  std::string Path;      // Unreadable: what could not be read,
  std::string Reason;    //   and why
};

// Checks the ports first..last against every function listed under
// devicesRoot (normally /sys/bus/pci/devices).
PciDriversCheck CheckPciBoundDrivers(const std::string& devicesRoot, uint32_t first, uint32_t last);
