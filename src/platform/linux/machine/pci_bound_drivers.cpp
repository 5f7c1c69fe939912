#include "platform/linux/machine/pci_bound_drivers.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/linux/machine/ioports_guard.h"
#include "platform/linux/machine/whole_file.h"

namespace {

// The kernel's IORESOURCE_IO flag: the resource is in I/O port space.
constexpr uint64_t ResourceIo = 0x100;
// BARs 0 to 5 come first in the resource file.
constexpr int BarCount = 6;

// One number of a resource line, "0x000000000000d000".
bool ParseResourceNumber(std::string_view& line, uint64_t& value) {
  size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  line.remove_prefix(start);
  if (line.substr(0, 2) != "0x") return false;
  line.remove_prefix(2);
  auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value, 16);
  if (error != std::errc() || end == line.data()) return false;
  line.remove_prefix(static_cast<size_t>(end - line.data()));
  return true;
}

// The last part of the path a symbolic link points to: the name of the
// driver (.../drivers/virtio-pci) or of the module (.../module/virtio_pci).
bool LinkTargetName(const std::string& link, std::string& name) {
  char target[PATH_MAX];
  ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return false;
  std::string_view path(target, static_cast<size_t>(n));
  name = std::string(path.substr(path.rfind('/') + 1));
  return !name.empty();
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

bool ResourceHasIoBarOver(std::string_view resource, uint32_t first, uint32_t last) {
  for (int bar = 0; bar < BarCount && !resource.empty(); ++bar) {
    size_t end = resource.find('\n');
    std::string_view line = resource.substr(0, end);
    resource.remove_prefix(end == std::string_view::npos ? resource.size() : end + 1);
    uint64_t start = 0, stop = 0, flags = 0;
    if (!ParseResourceNumber(line, start) || !ParseResourceNumber(line, stop) || !ParseResourceNumber(line, flags))
      continue;
    // An unused BAR reads 0 0 0.
    if ((flags & ResourceIo) == 0 || stop < start) continue;
    if (start <= last && stop >= first) return true;
  }
  return false;
}

bool PciFunctionDriver(const std::string& devicesRoot, const std::string& device, PciBoundDriver& bound) {
  const std::string driverLink = devicesRoot + "/" + device + "/driver";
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
    check.Path = devicesRoot;
    check.Reason = std::strerror(errno);
    return check;
  }
  check.Verdict = PciDriversVerdict::Free;
  while (const dirent* entry = readdir(dir)) {
    const std::string device = entry->d_name;
    PciBoundDriver bound;
    if (!IsPciAddress(device) || !PciFunctionDriver(devicesRoot, device, bound)) continue;
    std::string resource;
    std::string path = devicesRoot;
    path.append("/").append(device).append("/resource");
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
