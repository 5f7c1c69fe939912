#include "platform/linux/kernel_disks/sysfs_disks.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/linux/machine/whole_file.h"

namespace {

// libata's SCSI vendor field: "ATA" padded to 8 characters.
constexpr const char* LibataVendor = "ATA     ";
constexpr const char* UsbPathMark = "/usb";

bool IsSdName(const std::string& name) {
  // The length cap matters beyond this test: the name is later copied into KernelDisk::Name with
  // no further check. Partitions such as sda1 fail on the digit.
  if (name.size() < 3 || name.size() > KernelDiskNameLength || name.compare(0, 2, "sd") != 0) return false;
  return std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The kernel names its disks sda to sdz, then sdaa: shorter names first.
bool KernelOrder(const std::string& a, const std::string& b) {
  // Plain string order would put sdaa before sdb; comparing lengths first puts sdb ahead.
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool IsLibata(const std::string& device) {
  std::string vendor;
  if (!ReadWholeFile(device + "/vendor", vendor)) return false;
  if (!vendor.empty() && vendor.back() == '\n') vendor.pop_back();
  // The vendor text alone is not enough: the ATA Information page must be there too.
  return vendor == LibataVendor && Exists(device + "/vpd_pg89");
}

std::string ResolvedPath(const std::string& device) {
  char resolved[PATH_MAX];
  // An empty path matches neither the USB mark nor a PCI folder, so a libata disk whose link fails
  // to resolve is still listed, with OnPci false.
  if (realpath(device.c_str(), resolved) == nullptr) return {};
  return resolved;
}

bool IsOnUsb(const std::string& resolved) { return resolved.find(UsbPathMark) != std::string::npos; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A PCI function of domain 0 as sysfs names its folder, "0000:00:1f.2".
bool ParsePciFolder(const std::string& name, uint8_t& bus, uint8_t& devFn) {
  if (name.size() != 12 || name.compare(0, 5, "0000:") != 0 || name[7] != ':' || name[10] != '.') return false;
  const int digits[] = {HexValue(name[5]), HexValue(name[6]), HexValue(name[8]), HexValue(name[9]), HexValue(name[11])};
  for (int d : digits)
    if (d < 0) return false;
  const int device = digits[2] * 16 + digits[3];
  if (device > 31 || digits[4] > 7) return false;
  bus = static_cast<uint8_t>(digits[0] * 16 + digits[1]);
  // Device in the upper five bits, function in the lower three: 0000:00:1f.2 gives bus 0 and 31 *
  // 8 + 2 = 250.
  devFn = static_cast<uint8_t>(device * 8 + digits[4]);
  return true;
}

// The PCI function nearest the disk on its device path: the controller
// its port or host hangs on, or the USB host controller.
void FindPciFunction(const std::string& resolved, KernelDisk& disk) {
  disk.OnPci = false;
  size_t start = 0;
  while (start < resolved.size()) {
    size_t end = resolved.find('/', start);
    if (end == std::string::npos) end = resolved.size();
    uint8_t bus = 0;
    uint8_t devFn = 0;
    // No break after a match: the path runs from the root towards the disk, so a later match
    // overwrites bridges found earlier and the last one is the nearest.
    if (ParsePciFolder(resolved.substr(start, end - start), bus, devFn)) {
      disk.OnPci = true;
      disk.PciBus = bus;
      disk.PciDevFn = devFn;
    }
    start = end + 1;
  }
}

// A USB ID file's four hexadecimal digits and its line feed ("152d\n").
bool ReadUsbIdFile(const std::string& path, uint16_t& value) {
  std::string text;
  if (!ReadWholeFile(path, text)) return false;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (text.empty() || text.size() > 4) return false;
  unsigned sum = 0;
  for (char c : text) {
    const int digit = HexValue(c);
    if (digit < 0) return false;
    sum = sum * 16 + static_cast<unsigned>(digit);
  }
  value = static_cast<uint16_t>(sum);
  return true;
}

// The USB device a disk belongs to: the nearest folder above the disk's
// device with an idVendor (.../usb2/2-1 above 2-1:1.0/host6/...), as
// smartctl finds it, no further up than it looks.
void FindUsbId(const std::string& resolved, KernelDisk& disk) {
  constexpr int UsbDeviceMaxLevels = 10;
  std::string folder = resolved;
  for (int level = 0; level < UsbDeviceMaxLevels; ++level) {
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos || slash == 0) return;
    folder.resize(slash);
    if (!Exists(folder + "/idVendor")) continue;
    disk.UsbIdKnown = ReadUsbIdFile(folder + "/idVendor", disk.UsbVendor) &&
                      ReadUsbIdFile(folder + "/idProduct", disk.UsbProduct) &&
                      ReadUsbIdFile(folder + "/bcdDevice", disk.UsbRevision);
    return;
  }
}

// The device numbers ("8:17") that mounts come from: the third field of
// each line of /proc/self/mountinfo.
std::vector<std::string> MountedDeviceNumbers(const std::string& mountInfo) {
  std::vector<std::string> numbers;
  size_t line = 0;
  while (line < mountInfo.size()) {
    size_t end = mountInfo.find('\n', line);
    if (end == std::string::npos) end = mountInfo.size();
    const size_t first = mountInfo.find(' ', line);
    const size_t second = first < end ? mountInfo.find(' ', first + 1) : std::string::npos;
    const size_t third = second < end ? mountInfo.find(' ', second + 1) : std::string::npos;
    if (third < end) numbers.push_back(mountInfo.substr(second + 1, third - second - 1));
    line = end + 1;
  }
  return numbers;
}

std::string DeviceNumber(const std::string& folder) {
  std::string text;
  if (!ReadWholeFile(folder + "/dev", text)) return {};
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Whether the disk at diskFolder, or a partition of it (its sub-folders
// sda1, sda2, ...), is the source of one of the mounts.
bool AnyMounted(const std::string& diskFolder, const std::string& name, const std::vector<std::string>& mounted) {
  const auto isMounted = [&mounted](const std::string& number) {
    return !number.empty() && std::find(mounted.begin(), mounted.end(), number) != mounted.end();
  };
  if (isMounted(DeviceNumber(diskFolder))) return true;
  bool found = false;
  if (DIR* dir = opendir(diskFolder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string part = entry->d_name;
      std::string partFolder = diskFolder;
      partFolder.append("/").append(part);
      if (part.size() > name.size() && part.compare(0, name.size(), name) == 0 && isMounted(DeviceNumber(partFolder))) {
        found = true;
        break;
      }
    }
    closedir(dir);
  }
  return found;
}

}  // namespace

int FindKernelDisksIn(const std::string& blockRoot, const std::optional<std::string>& mountInfo, KernelDisk* disks,
                      int limit) {
  const std::vector<std::string> mounted = mountInfo ? MountedDeviceNumbers(*mountInfo) : std::vector<std::string>{};
  std::vector<std::string> names;
  if (DIR* dir = opendir(blockRoot.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      if (IsSdName(entry->d_name)) names.emplace_back(entry->d_name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end(), KernelOrder);
  int count = 0;
  for (const std::string& name : names) {
    if (count == limit) break;
    std::string diskFolder = blockRoot;
    diskFolder.append("/").append(name);
    const std::string device = diskFolder + "/device";
    const std::string resolved = ResolvedPath(device);
    KernelDiskBus bus;
    if (IsLibata(device)) {
      bus = KernelDiskBus::Ata;
    } else if (IsOnUsb(resolved)) {
      bus = KernelDiskBus::Usb;
    } else {
      continue;
    }
    KernelDisk& out = disks[count++];
    out = KernelDisk{};
    std::memcpy(out.Name, name.data(), name.size());
    out.Bus = bus;
    FindPciFunction(resolved, out);
    if (bus == KernelDiskBus::Usb) {
      FindUsbId(resolved, out);
      out.Mounted = !mountInfo || AnyMounted(diskFolder, name, mounted);
    }
  }
  return count;
}
