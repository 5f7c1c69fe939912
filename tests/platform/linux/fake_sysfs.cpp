/*
 * Builds a throwaway copy of the sysfs PCI tree under /tmp, which lives as long as the FakeSysfs
 * object that made it. Add comes first for a function: it makes the folder that the resource calls
 * and Bind then write into. Bind extends the tree with driver and module folders and ties them to
 * the function by links, so a reader can walk from device to driver to module. AddQemuPc fills
 * such a tree with a sample PC through Add alone, its functions described with the Function
 * helper.
 */
#include "fake_sysfs.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// BARs 0 to 5 and the ROM.
constexpr size_t ResourceLines = 7;

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

FakeSysfs::FakeSysfs() {
  char pattern[] = "/tmp/kestrow-sysfs-XXXXXX";
  top_ = mkdtemp(pattern);
  devices_ = top_ + "/bus/pci/devices";
  fs::create_directories(devices_);
}

FakeSysfs::~FakeSysfs() { fs::remove_all(top_); }

void FakeSysfs::Add(const std::string& name, const SimPciFunction& f, size_t bytes,
                    const std::vector<FakeResource>& resources) {
  fs::create_directories(devices_ + "/" + name);
  std::ofstream out(devices_ + "/" + name + "/config", std::ios::binary);
  out.write(reinterpret_cast<const char*>(f.Config.data()), static_cast<std::streamsize>(bytes));
  std::string text;
  // Runs to the longer of the two: five resources give five lines and two of zeros, eight would
  // all be written.
  for (size_t i = 0; i < ResourceLines || i < resources.size(); ++i) {
    const FakeResource r = i < resources.size() ? resources[i] : FakeResource{};
    char line[80];
    std::snprintf(line, sizeof line, "0x%016" PRIx64 " 0x%016" PRIx64 " 0x%016" PRIx64 "\n", r.Start, r.End, r.Flags);
    text += line;
  }
  WriteResource(name, text);
}

void FakeSysfs::WriteResource(const std::string& name, const std::string& text) {
  WriteText(devices_ + "/" + name + "/resource", text);
}

void FakeSysfs::RemoveResource(const std::string& name) { fs::remove(devices_ + "/" + name + "/resource"); }

void FakeSysfs::MakeResourceUnreadable(const std::string& name) {
  // create_directory cannot put a folder where a regular file stands, so the file goes first.
  RemoveResource(name);
  fs::create_directory(devices_ + "/" + name + "/resource");
}

void FakeSysfs::Bind(const std::string& name, const std::string& driver, const std::string& module,
                     bool builtInModuleFolder) {
  const std::string driverFolder = top_ + "/bus/pci/drivers/" + driver;
  fs::create_directories(driverFolder);
  fs::create_symlink(driverFolder, devices_ + "/" + name + "/driver");
  const std::string moduleName = module.empty() ? driver : module;
  // Without a module name only a built-in driver with a module folder goes on; that folder then
  // takes the driver's name.
  if (module.empty() && !builtInModuleFolder) return;
  const std::string moduleFolder = top_ + "/module/" + moduleName;
  fs::create_directories(moduleFolder + "/parameters");
  if (!module.empty()) WriteText(moduleFolder + "/initstate", "live\n");
  // Two functions may share a driver. The second Bind finds the module link in place, and the
  // error code takes that failure where the other overload would throw; the first link stays.
  std::error_code exists;
  fs::create_symlink(moduleFolder, driverFolder + "/module", exists);
}

SimPciFunction Function(uint16_t vendorId, uint16_t deviceId, uint8_t classCode, uint8_t subClass, uint8_t progIf,
                        uint8_t headerType) {
  SimPciFunction f;
  f.Identity(vendorId, deviceId).Class(classCode, subClass, progIf).HeaderType(headerType);
  return f;
}

void AddQemuPc(FakeSysfs& sysfs) {
  sysfs.Add("0000:00:00.0", Function(0x8086, 0x1237, 0x06, 0x00));
  // Header type 80h marks the device as multi-function, as its functions 1 and 3 below require.
  sysfs.Add("0000:00:01.0", Function(0x8086, 0x7000, 0x06, 0x01, 0x00, 0x80));
  // The IDE function in legacy mode: the kernel gives it the legacy
  // channels as its first four resources.
  sysfs.Add("0000:00:01.1",
            Function(0x8086, 0x7010, 0x01, 0x01, 0x80).Bar(4, 0xC041),
            256,
            {{0x1F0, 0x1F7, LegacyIdeFlags},
             {0x3F6, 0x3F6, LegacyIdeFlags},
             {0x170, 0x177, LegacyIdeFlags},
             {0x376, 0x376, LegacyIdeFlags},
             {0xC040, 0xC04F, IoBarFlags}});
  sysfs.Add("0000:00:01.3", Function(0x8086, 0x7113, 0x06, 0x80).Irq(9));
  sysfs.Add("0000:00:02.0",
            Function(0x1234, 0x1111, 0x03, 0x00).Bar(0, 0xFD000008).Bar(2, 0xFEBF0000),
            256,
            {{0xFD000000, 0xFDFFFFFF, 0x14220C}, {}, {0xFEBF0000, 0xFEBF0FFF, MemoryBarFlags}});
  sysfs.Add("0000:00:03.0",
            Function(0x8086, 0x100E, 0x02, 0x00).Bar(0, 0xFEBC0000).Bar(1, 0xC001).Irq(11),
            256,
            {{0xFEBC0000, 0xFEBDFFFF, MemoryBarFlags}, {0xC000, 0xC03F, IoBarFlags}});
  // BAR 1 is 64-bit (low bits 4h) and takes two slots, so an empty entry stands for BAR 2 and BAR
  // 3 comes fourth.
  sysfs.Add("0000:00:05.0",
            Function(0x1000, 0x0079, 0x01, 0x04).Bar(0, 0xD001).Bar(1, 0xFEBF4004).Bar(3, 0xFEBC0004).Irq(10),
            256,
            {{0xD000, 0xD0FF, IoBarFlags}, {0xFEBF4000, 0xFEBF7FFF, 0x140204}, {}, {0xFEB80000, 0xFEBBFFFF, 0x140204}});
  sysfs.Add("0000:00:06.0",
            Function(0x1AF4, 0x1001, 0x01, 0x80).Bar(0, 0xD101).Bar(1, 0xFEBF8000).Bar(4, 0xFE00000C).Irq(11),
            256,
            {{0xD100, 0xD13F, IoBarFlags},
             {0xFEBF8000, 0xFEBF8FFF, MemoryBarFlags},
             {},
             {},
             {0xFE000000, 0xFE003FFF, 0x14220C}});
}
