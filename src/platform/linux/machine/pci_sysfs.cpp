#include "platform/linux/machine/pci_sysfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace {

constexpr uint8_t PciFunctionGroup = 0xB1;
constexpr uint8_t InstallationCheck = 0x01;
constexpr uint8_t ReadConfigByte = 0x08;
constexpr uint8_t ReadConfigWord = 0x09;
constexpr uint8_t ReadConfigDword = 0x0A;

constexpr uint8_t Successful = 0x00;
constexpr uint8_t FunctionNotSupported = 0x81;
constexpr uint8_t BadRegisterNumber = 0x87;

constexpr uint8_t MajorVersion = 0x02;  // interface level 2.10, BCD
constexpr uint8_t MinorVersion = 0x10;
constexpr uint8_t Mechanism = 0x01;     // configuration mechanism #1
constexpr uint32_t Signature = 0x20494350;  // "PCI "
constexpr uint32_t EntryPoint = 0;

constexpr int ConfigSpaceBytes = 256;

void SetAh(BiosRegisters& regs, uint8_t ah) { regs.eax = (regs.eax & 0xFFFF00FF) | (uint32_t{ah} << 8); }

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

void AnswerInstallationCheck(const std::string& root, BiosRegisters& regs) {
  DIR* dir = opendir(root.c_str());
  if (!dir) return;
  int lastBus = -1;
  while (const dirent* entry = readdir(dir)) {
    const int bus = BusOfDomain0Function(entry->d_name);
    if (bus > lastBus) lastBus = bus;
  }
  closedir(dir);
  if (lastBus < 0) return;
  SetAh(regs, Successful);
  regs.eax = (regs.eax & 0xFFFFFF00) | Mechanism;
  regs.ebx = (regs.ebx & 0xFFFF0000) | uint32_t{MajorVersion} << 8 | MinorVersion;
  regs.ecx = (regs.ecx & 0xFFFFFF00) | static_cast<uint32_t>(lastBus);
  regs.edx = Signature;
  regs.edi = EntryPoint;
}

void AnswerRead(const std::string& root, int width, BiosRegisters& regs) {
  const unsigned bus = (regs.ebx >> 8) & 0xFF;
  const unsigned devFn = regs.ebx & 0xFF;
  const unsigned reg = regs.edi & 0xFFFF;
  if (reg % width != 0 || reg + width > ConfigSpaceBytes) {
    SetAh(regs, BadRegisterNumber);
    return;
  }
  char name[16];
  std::snprintf(name, sizeof name, "0000:%02x:%02x.%x", bus, devFn >> 3, devFn & 7);
  const std::string folder = root + "/" + name;
  const uint32_t mask = width == 4 ? 0xFFFFFFFF : (uint32_t{1} << (8 * width)) - 1;
  const int fd = open((folder + "/config").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    struct stat st;
    if (errno == ENOENT && stat(folder.c_str(), &st) != 0) {
      // No such function: the bus reads all ones.
      regs.ecx |= mask;
      SetAh(regs, Successful);
    } else {
      SetAh(regs, BadRegisterNumber);
    }
    return;
  }
  uint8_t bytes[4] = {};
  const ssize_t got = pread(fd, bytes, static_cast<size_t>(width), static_cast<off_t>(reg));
  close(fd);
  if (got != width) {
    SetAh(regs, BadRegisterNumber);
    return;
  }
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes[i];
  regs.ecx = (regs.ecx & ~mask) | value;
  SetAh(regs, Successful);
}

}  // namespace

void SysfsPciCall(const std::string& devicesRoot, BiosRegisters& regs) {
  if (((regs.eax >> 8) & 0xFF) != PciFunctionGroup) return;
  switch (regs.eax & 0xFF) {
    case InstallationCheck: AnswerInstallationCheck(devicesRoot, regs); break;
    case ReadConfigByte: AnswerRead(devicesRoot, 1, regs); break;
    case ReadConfigWord: AnswerRead(devicesRoot, 2, regs); break;
    case ReadConfigDword: AnswerRead(devicesRoot, 4, regs); break;
    default: SetAh(regs, FunctionNotSupported); break;
  }
}
