/*
 * Decides whether a kernel driver holds a range of I/O ports, and words the refusal. The ioports
 * file is asked first, and the PCI devices in sysfs only when it shows no claim; a source that
 * cannot answer ends the check with its own verdict, never as Free. Which of Device, Driver and
 * Module are filled in the result selects the wording, so the two public functions must agree on
 * what an empty field means.
 */
#include "platform/linux/machine/driver_guard.h"

#include "platform/linux/machine/ioports_guard.h"
#include "platform/linux/machine/pci_bound_drivers.h"
#include "platform/linux/machine/port_text.h"
#include "platform/outside_text.h"

namespace {

DriverGuardCheck Claimed(const PciBoundDriver& bound) {
  DriverGuardCheck check;
  check.Verdict = DriverGuardVerdict::Claimed;
  check.Device = bound.Device;
  check.Driver = bound.Driver;
  check.Module = bound.Module;
  return check;
}

DriverGuardCheck CannotTell(DriverGuardVerdict verdict, const std::string& path, const std::string& reason) {
  DriverGuardCheck check;
  check.Verdict = verdict;
  check.Path = path;
  check.Reason = reason;
  return check;
}

// A claim /proc/ioports shows: inside a PCI function's range it is that
// function's driver's, named by sysfs; otherwise, by the kernel's habit, a
// driver names its claims after its module.
DriverGuardCheck ClaimInIoports(const IoportsCheck& ioports, const std::string& devicesRoot) {
  PciBoundDriver bound;
  // Sysfs is preferred because it supplies driver and module separately, while ioports has a
  // single name for the claim.
  if (!ioports.Device.empty() && PciFunctionDriver(devicesRoot, ioports.Device, bound)) return Claimed(bound);
  // The claim carries a PCI address where a driver's name would stand. Driver and Module are left
  // empty so that the refusal does not present the address as something to unload.
  if (!ioports.Device.empty() && IsPciAddress(ioports.Driver)) return Claimed({ioports.Device, {}, {}});
  // Device is left empty even if ioports gave one, which selects the wording without a PCI device;
  // the one name serves as both driver and module.
  return Claimed({{}, ioports.Driver, ioports.Driver});
}

}  // namespace

DriverGuardCheck CheckDriverGuard(const DriverGuardPaths& paths, uint32_t first, uint32_t last) {
  const IoportsCheck ioports = CheckIoportsFile(paths.Ioports, first, last);
  switch (ioports.Verdict) {
    case IoportsVerdict::Unreadable:
      return CannotTell(DriverGuardVerdict::Unreadable, paths.Ioports, ioports.Reason + " (mount /proc)");
    case IoportsVerdict::Untrusted:
      return CannotTell(DriverGuardVerdict::Untrusted, paths.Ioports, "shows every address as 0000 to this user");
    case IoportsVerdict::Claimed: return ClaimInIoports(ioports, paths.PciDevices);
    case IoportsVerdict::Free: break;
  }
  // No claim in ioports does not settle it: a driver bound to a PCI device that sysfs ties to
  // these ports counts as a claim as well.
  const PciDriversCheck pci = CheckPciBoundDrivers(paths.PciDevices, first, last);
  switch (pci.Verdict) {
    case PciDriversVerdict::Bound: return Claimed(pci.Bound);
    case PciDriversVerdict::Unreadable:
      // The mount hint is added only when the devices folder itself failed; a failure at another
      // path keeps its plain reason.
      return CannotTell(DriverGuardVerdict::Unreadable,
                        pci.Path,
                        pci.Path == paths.PciDevices ? pci.Reason + " (mount /sys)" : pci.Reason);
    case PciDriversVerdict::Free: break;
  }
  DriverGuardCheck check;
  check.Verdict = DriverGuardVerdict::Free;
  return check;
}

// The names in these lines are the kernel's text (a module names itself),
// shown escaped as every message shows outside text.
std::string DriverGuardRefusalLine(const DriverGuardCheck& check, uint32_t first, uint32_t last) {
  const std::string ports = "I/O ports " + PortRangeText(first, last);
  const std::string cannotTell = "cannot tell whether a kernel driver holds " + ports + ": ";
  const std::string path = EscapedText(check.Path);
  switch (check.Verdict) {
    case DriverGuardVerdict::Free: return {};
    case DriverGuardVerdict::Untrusted: return cannotTell + path + " " + check.Reason + " (run as root)";
    case DriverGuardVerdict::Unreadable: return cannotTell + path + ": " + check.Reason;
    case DriverGuardVerdict::Claimed: break;
  }
  const std::string driver = EscapedText(check.Driver);
  const std::string module = EscapedText(check.Module);
  // The tests below go from Device to Driver to Module, and each relies on the one before: past
  // this point a device is known, and past the next a driver is too.
  if (check.Device.empty())
    return ports + " are in use by the kernel driver " + driver + ": unload it first (modprobe -r " + module + ")";
  const std::string device = ports + " belong to PCI device " + EscapedText(check.Device);
  if (check.Driver.empty())
    return device + ", claimed by a kernel driver that sysfs does not name: unload that driver first";
  const std::string bound = device + ", bound to the kernel driver " + driver;
  // Without a module name there is nothing to give modprobe, so the advice changes.
  if (check.Module.empty()) return bound + ", which is built into the kernel: start a kernel without it";
  return bound + ": unload it first (modprobe -r " + module + ")";
}
