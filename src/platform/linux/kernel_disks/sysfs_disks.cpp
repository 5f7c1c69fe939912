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
  if (name.size() < 3 || name.size() > KernelDiskNameLength || name.compare(0, 2, "sd") != 0) return false;
  return std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The kernel names its disks sda to sdz, then sdaa: shorter names first.
bool KernelOrder(const std::string& a, const std::string& b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool IsLibata(const std::string& device) {
  std::string vendor;
  if (!ReadWholeFile(device + "/vendor", vendor)) return false;
  if (!vendor.empty() && vendor.back() == '\n') vendor.pop_back();
  return vendor == LibataVendor && Exists(device + "/vpd_pg89");
}

bool IsOnUsb(const std::string& device) {
  char resolved[PATH_MAX];
  if (realpath(device.c_str(), resolved) == nullptr) return false;
  return std::strstr(resolved, UsbPathMark) != nullptr;
}

}  // namespace

int FindKernelDisksIn(const std::string& blockRoot, KernelDisk* disks, int limit) {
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
    std::string device = blockRoot;
    device.append("/").append(name).append("/device");
    KernelDiskBus bus;
    if (IsLibata(device)) {
      bus = KernelDiskBus::Ata;
    } else if (IsOnUsb(device)) {
      bus = KernelDiskBus::Usb;
    } else {
      continue;
    }
    KernelDisk& out = disks[count++];
    std::memset(out.Name, 0, sizeof out.Name);
    std::memcpy(out.Name, name.data(), name.size());
    out.Bus = bus;
  }
  return count;
}
