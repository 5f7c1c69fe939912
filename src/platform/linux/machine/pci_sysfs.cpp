#include "platform/linux/machine/pci_sysfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/linux/machine/pci_bound_drivers.h"
#include "platform/linux/machine/pci_resource.h"
#include "platform/linux/machine/whole_file.h"
#include "platform/pci_bios_protocol.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "0000:BB:DD.F": the bus of a function of domain 0, or -1 for any other name.
int BusOfDomain0Function(const char* name) {
  const char* pattern = "0000:xx:xx.x";
  for (int i = 0; i < 12; ++i) {
    if (name[i] == '\0') return -1;
    if (pattern[i] == 'x' ? HexDigit(name[i]) < 0 : name[i] != pattern[i]) return -1;
  }
  if (name[12] != '\0') return -1;
  const int device = HexDigit(name[8]) * 16 + HexDigit(name[9]);
  const int function = HexDigit(name[11]);
  if (device > 31 || function > 7) return -1;
  return HexDigit(name[5]) * 16 + HexDigit(name[6]);
}

// The name of the function at bus/devFn of domain 0, "0000:00:1f.2".
std::string FunctionName(uint8_t bus, uint8_t devFn) {
  char name[16];
  std::snprintf(name, sizeof name, "0000:%02x:%02x.%x", bus, devFn >> 3, devFn & 7);
  return name;
}

// The folder of the function at bus/devFn of domain 0.
std::string FunctionFolder(const std::string& root, uint8_t bus, uint8_t devFn) {
  return root + "/" + FunctionName(bus, devFn);
}

// Domain 0 of the kernel's PCI view: one folder per function.
class SysfsConfigSource : public PciConfigSource {
 public:
  explicit SysfsConfigSource(const std::string& root) : root_(root) {}

  bool InstallationCheck(uint8_t& status, PciBiosIdentity& identity) override {
    DIR* dir = opendir(root_.c_str());
    if (!dir) return false;
    int lastBus = -1;
    while (const dirent* entry = readdir(dir)) {
      const int bus = BusOfDomain0Function(entry->d_name);
      if (bus > lastBus) lastBus = bus;
    }
    closedir(dir);
    if (lastBus < 0) return false;
    status = pcibios::Successful;
    identity.EntryPoint = 0;  // there is no protected-mode entry point
    identity.LastBus = static_cast<uint8_t>(lastBus);
    return true;
  }

  uint8_t ReadConfig(uint8_t bus, uint8_t devFn, uint8_t reg, int width, uint32_t& value, uint32_t&) override {
    const std::string folder = FunctionFolder(root_, bus, devFn);
    const int fd = open((folder + "/config").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      struct stat st;
      if (errno == ENOENT && stat(folder.c_str(), &st) != 0) {
        // No such function: the bus reads all ones.
        value = 0xFFFFFFFF;
        return pcibios::Successful;
      }
      return pcibios::BadRegisterNumber;
    }
    uint8_t bytes[4] = {};
    const ssize_t got = pread(fd, bytes, static_cast<size_t>(width), static_cast<off_t>(reg));
    close(fd);
    // Unprivileged readers see only the first 64 bytes of the file.
    if (got != width) return pcibios::BadRegisterNumber;
    value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return pcibios::Successful;
  }

 private:
  const std::string& root_;
};

}  // namespace

void SysfsPciCall(const std::string& devicesRoot, BiosRegisters& regs) {
  SysfsConfigSource source(devicesRoot);
  PciBiosAnswer(source, regs);
}

bool SysfsPciBarSizes(const std::string& devicesRoot, uint8_t bus, uint8_t devFn, uint32_t (&sizes)[PciBarCount]) {
  for (uint32_t& size : sizes) size = 0;
  std::string resource;
  if (!ReadWholeFile(FunctionFolder(devicesRoot, bus, devFn) + "/resource", resource)) return false;
  PciResourceLine bars[PciBarCount];
  ParsePciResourceBars(resource, bars);
  for (int i = 0; i < PciBarCount; ++i) {
    // No BAR decodes 4 GB or more of addresses the program could use.
    const uint64_t size = bars[i].Size();
    sizes[i] = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
  }
  return true;
}

bool SysfsPciDriverName(const std::string& devicesRoot, uint8_t bus, uint8_t devFn,
                        char (&name)[PciDriverNameLength + 1]) {
  std::memset(name, 0, sizeof name);
  PciBoundDriver bound;
  if (!PciFunctionDriver(devicesRoot, FunctionName(bus, devFn), bound)) return false;
  std::strncpy(name, bound.Driver.c_str(), PciDriverNameLength);
  return true;
}
