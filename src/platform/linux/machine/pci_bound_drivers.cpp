/*
 * Looks through the sysfs list of PCI functions for one that has a driver and an I/O BAR over the
 * given ports. CheckPciBoundDrivers asks PciFunctionDriver first, so a resource file is read only
 * for a function with a driver, and then lets ResourceHasIoBarOver compare the BARs. The walk
 * stops at the first overlap or unreadable resource file, so directory order decides which
 * function is reported.
 */
#include "platform/linux/machine/pci_bound_drivers.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/machine/ioports_guard.h"
#include "platform/linux/machine/pci_resource.h"
#include "platform/linux/machine/whole_file.h"

namespace {

// The last part of the path a symbolic link points to: the name of the
// driver (.../drivers/virtio-pci) or of the module (.../module/virtio_pci).
bool LinkTargetName(const std::string& link, std::string& name) {
  char target[PATH_MAX];
  // readlink adds no terminating zero, so the view is built from the returned length.
  ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return false;
  std::string_view path(target, static_cast<size_t>(n));
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole target is the name.
  name = std::string(path.substr(path.rfind('/') + 1));
  return !name.empty();
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

bool ResourceHasIoBarOver(std::string_view resource, uint32_t first, uint32_t last) {
  PciResourceLine bars[PciBarCount];
  ParsePciResourceBars(resource, bars);
  for (const PciResourceLine& bar : bars) {
    // An unused BAR reads 0 0 0.
    if ((bar.Flags & PciResourceIo) == 0 || bar.End < bar.Start) continue;
    // Inclusive at both ends: a BAR at D000h-D007h overlaps D007h-D00Eh but not D008h-D00Fh.
    if (bar.Start <= last && bar.End >= first) return true;
  }
  return false;
}

bool PciFunctionDriver(const std::string& devicesRoot, const std::string& device, PciBoundDriver& bound) {
  const std::string driverLink = devicesRoot + "/" + device + "/driver";
  // Reset before the lookup, so a false result leaves the device name and no driver from an
  // earlier call.
  bound = PciBoundDriver{device, {}, {}};
  if (!LinkTargetName(driverLink, bound.Driver)) return false;
  // A built-in driver may have a module folder too (when it takes
  // parameters), but only a loaded module has an initstate.
  std::string module;
  if (LinkTargetName(driverLink + "/module", module) && Exists(driverLink + "/module/initstate")) bound.Module = module;
  return true;
}

PciDriversCheck CheckPciBoundDrivers(const std::string& devicesRoot, uint32_t first, uint32_t last) {
  PciDriversCheck check;
  DIR* dir = opendir(devicesRoot.c_str());
  if (!dir) {
    // The verdict is still the default, Unreadable.
    check.Path = devicesRoot;
    check.Reason = std::strerror(errno);
    return check;
  }
  check.Verdict = PciDriversVerdict::Free;
  while (const dirent* entry = readdir(dir)) {
    const std::string device = entry->d_name;
    PciBoundDriver bound;
    // The name test also drops "." and "..".
    if (!IsPciAddress(device) || !PciFunctionDriver(devicesRoot, device, bound)) continue;
    std::string resource;
    std::string path = devicesRoot;
    path.append("/").append(device).append("/resource");
    // The function has a driver but its ports are unknown, so going on could end in a false Free.
    if (!ReadWholeFile(path, resource)) {
      check.Verdict = PciDriversVerdict::Unreadable;
      check.Path = path;
      check.Reason = std::strerror(errno);
      break;
    }
    if (ResourceHasIoBarOver(resource, first, last)) {
      check.Verdict = PciDriversVerdict::Bound;
      check.Bound = bound;
      break;
    }
  }
  closedir(dir);
  return check;
}
