#pragma once
// A sysfs of our own for the Linux backends that read the PCI functions: a
// devices folder with one folder per function (its config file, its
// resource file), and the drivers and modules folders that a bound
// function's driver link leads to, laid out as under /sys.
#include <cstdint>
#include <string>
#include <vector>

#include "support/pci_machine.h"

// One line of a function's resource file: start, end and the kernel's
// resource flags. Linux shows an I/O BAR with 40101h, a memory BAR with
// 40200h (64-bit 140204h, prefetchable 14220Ch), a legacy IDE range with 110h.
struct FakeResource {
  uint64_t Start = 0;
  uint64_t End = 0;
  uint64_t Flags = 0;
};
constexpr uint64_t IoBarFlags = 0x40101;
constexpr uint64_t MemoryBarFlags = 0x40200;
constexpr uint64_t LegacyIdeFlags = 0x110;

class FakeSysfs {
 public:
  FakeSysfs();
  ~FakeSysfs();
  // The devices folder, as /sys/bus/pci/devices.
  const std::string& Root() const { return devices_; }

  // A function with the first `bytes` bytes of its configuration space and
  // its resources, one per line from BAR 0 on (the lines not given are the
  // zeros of an unused resource, up to the ROM's).
  void Add(const std::string& name, const SimPciFunction& f, size_t bytes = 256,
           const std::vector<FakeResource>& resources = {});
  // A function with its resource file as written, or without one.
  void WriteResource(const std::string& name, const std::string& text);
  void RemoveResource(const std::string& name);
  // Puts a folder where the resource file is: it opens, but reading it fails.
  void MakeResourceUnreadable(const std::string& name);
  // Binds the function to driver. A loadable module is named by module;
  // with module empty the driver is built into the kernel, with
  // builtInModuleFolder a built-in one that takes parameters (the kernel
  // gives it a module folder too, without initstate).
  void Bind(const std::string& name, const std::string& driver, const std::string& module,
            bool builtInModuleFolder = false);

 private:
  std::string top_, devices_;
};

SimPciFunction Function(uint16_t vendorId, uint16_t deviceId, uint8_t classCode, uint8_t subClass, uint8_t progIf = 0,
                        uint8_t headerType = 0);

// What QEMU's PC (i440FX, PIIX3) shows under /sys/bus/pci/devices, no driver
// bound, with a MegaRAID SAS 2108 (megasas-gen2, RAID class 01h/04h) at
// 00:05.0 and a transitional virtio block device given class 0180h at
// 00:06.0, each with an I/O BAR: D000h-D0FFh and D100h-D13Fh.
void AddQemuPc(FakeSysfs& sysfs);
