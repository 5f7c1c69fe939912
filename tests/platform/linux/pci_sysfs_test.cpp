#include <gtest/gtest.h>

#include <filesystem>

#include "ata/drive_record.h"
#include "ata/drive_table.h"
#include "fake_sysfs.h"
#include "platform/linux/machine/pci_sysfs.h"

namespace {

namespace fs = std::filesystem;

BiosRegisters Call(const std::string& root, uint32_t eax, uint32_t ebx = 0, uint32_t edi = 0, uint32_t ecx = 0) {
  BiosRegisters regs;
  regs.eax = eax;
  regs.ebx = ebx;
  regs.ecx = ecx;
  regs.edi = edi;
  SysfsPciCall(root, regs);
  return regs;
}

TEST(PciSysfs, InstallationCheck) {
  FakeSysfs sysfs;
  BiosRegisters none = Call(sysfs.Root(), 0xB101, 0, 0, 0x12345678);
  EXPECT_EQ(none.eax, 0xB101u) << "nothing listed: handed back unchanged";
  EXPECT_EQ(none.ecx, 0x12345678u);
  EXPECT_EQ(Call(sysfs.Root() + "/missing", 0xB101).eax, 0xB101u);

  AddQemuPc(sysfs);
  // Buses behind a bridge count; other domains and other names do not.
  sysfs.Add("0000:02:00.0", Function(0x1af4, 0x1041, 0x02, 0x00));
  sysfs.Add("0001:07:00.0", Function(0x8086, 0x09AB, 0x01, 0x08));
  fs::create_directories(sysfs.Root() + "/0000:09:00");
  BiosRegisters regs = Call(sysfs.Root(), 0xFFFFB101, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
  EXPECT_EQ(regs.eax, 0xFFFF0001u);
  EXPECT_EQ(regs.ebx, 0xFFFF0210u);
  EXPECT_EQ(regs.ecx, 0xFFFFFF02u);
  EXPECT_EQ(regs.edx, 0x20494350u);
  EXPECT_EQ(regs.edi, 0u);

  EXPECT_EQ(Call(sysfs.Root(), 0xB102).eax, 0x8102u) << "other functions are not supported";
}

TEST(PciSysfs, ConfigurationReads) {
  FakeSysfs sysfs;
  AddQemuPc(sysfs);
  sysfs.Add("0000:00:07.0", Function(0x8086, 0x2922, 0x01, 0x06), 64);  // as a non-root reader sees it
  struct Case {
    const char* Name;
    uint16_t Ax;
    uint8_t bus, device, Function;
    uint16_t Reg;
    uint8_t Ah;
    uint32_t Ecx;  // going in: A5A5A5A5h
  };
  const Case cases[] = {
      {"word: vendor ID", 0xB109, 0, 1, 1, 0x00, 0x00, 0xA5A58086},
      {"word: device ID", 0xB109, 0, 1, 1, 0x02, 0x00, 0xA5A57010},
      {"byte: prog-if", 0xB108, 0, 1, 1, 0x09, 0x00, 0xA5A5A580},
      {"byte: header type of a multi-function device", 0xB108, 0, 1, 0, 0x0E, 0x00, 0xA5A5A580},
      {"dword: I/O BAR4", 0xB10A, 0, 1, 1, 0x20, 0x00, 0x0000C041},
      {"absent function: all ones", 0xB109, 0, 1, 2, 0x00, 0x00, 0xA5A5FFFF},
      {"absent bus: all ones", 0xB10A, 7, 0, 0, 0x00, 0x00, 0xFFFFFFFF},
      {"last dword of a 64-byte file", 0xB10A, 0, 7, 0, 0x3C, 0x00, 0x00000000},
      {"beyond a 64-byte file", 0xB10A, 0, 7, 0, 0x40, 0x87, 0xA5A5A5A5},
      {"beyond configuration space", 0xB109, 0, 0, 0, 0x100, 0x87, 0xA5A5A5A5},
      {"unaligned word", 0xB109, 0, 0, 0, 0x01, 0x87, 0xA5A5A5A5},
      {"unaligned dword", 0xB10A, 0, 0, 0, 0x02, 0x87, 0xA5A5A5A5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const uint32_t bx = uint32_t{c.bus} << 8 | MakeDevFn(c.device, c.Function);
    BiosRegisters regs = Call(sysfs.Root(), c.Ax, bx, c.Reg, 0xA5A5A5A5);
    EXPECT_EQ(regs.eax, uint32_t{c.Ah} << 8 | (c.Ax & 0xFF));
    EXPECT_EQ(regs.ecx, c.Ecx);
  }
}

TEST(PciSysfs, ConfigFileThatCannotBeRead) {
  FakeSysfs sysfs;
  fs::create_directories(sysfs.Root() + "/0000:00:04.0");  // listed, but no config file
  BiosRegisters regs = Call(sysfs.Root(), 0xB109, MakeDevFn(4, 0), 0x00);
  EXPECT_EQ(regs.eax, 0x8709u);
}

// The sizes of a function's BARs, from the kernel's resource file: end -
// start + 1 of the first six lines, 0 for an unused one.
TEST(PciSysfs, BarSizesFromResources) {
  FakeSysfs sysfs;
  AddQemuPc(sysfs);
  uint32_t sizes[PciBarCount];
  ASSERT_TRUE(SysfsPciBarSizes(sysfs.Root(), 0, MakeDevFn(5, 0), sizes));
  EXPECT_EQ(std::vector<uint32_t>(std::begin(sizes), std::end(sizes)),
            (std::vector<uint32_t>{256, 0x4000, 0, 0x40000, 0, 0}));
  ASSERT_TRUE(SysfsPciBarSizes(sysfs.Root(), 0, MakeDevFn(1, 1), sizes));
  EXPECT_EQ(std::vector<uint32_t>(std::begin(sizes), std::end(sizes)), (std::vector<uint32_t>{8, 1, 8, 1, 16, 0}));
  sysfs.RemoveResource("0000:00:06.0");
  EXPECT_FALSE(SysfsPciBarSizes(sysfs.Root(), 0, MakeDevFn(6, 0), sizes));
  EXPECT_EQ(std::vector<uint32_t>(std::begin(sizes), std::end(sizes)), (std::vector<uint32_t>(6, 0)));
  sysfs.MakeResourceUnreadable("0000:00:05.0");
  EXPECT_FALSE(SysfsPciBarSizes(sysfs.Root(), 0, MakeDevFn(5, 0), sizes));
}

// The driver a function is bound to, by the name of its driver link: a
// module's or a built-in one's; none for a function without the link or
// one not listed.
TEST(PciSysfs, BoundDriverNames) {
  FakeSysfs sysfs;
  AddQemuPc(sysfs);
  sysfs.Bind("0000:00:05.0", "megaraid_sas", "megaraid_sas");
  sysfs.Bind("0000:00:06.0", "virtio-pci", "");
  char name[PciDriverNameLength + 1];
  ASSERT_TRUE(SysfsPciDriverName(sysfs.Root(), 0, MakeDevFn(5, 0), name));
  EXPECT_STREQ(name, "megaraid_sas");
  ASSERT_TRUE(SysfsPciDriverName(sysfs.Root(), 0, MakeDevFn(6, 0), name));
  EXPECT_STREQ(name, "virtio-pci");
  EXPECT_FALSE(SysfsPciDriverName(sysfs.Root(), 0, MakeDevFn(1, 1), name));
  EXPECT_STREQ(name, "");
  EXPECT_FALSE(SysfsPciDriverName(sysfs.Root(), 3, MakeDevFn(0, 0), name));
}

// The whole PCI layer and discovery over the QEMU tree: every function is
// recorded, the IDE controller (subclass 01h) gives no slots, and neither
// do the RAID adapter's 256-byte and the virtio block device's 64-byte I/O
// BARs: they are no task file. An ATA RAID chip with 8- and 4-byte BARs
// added to the tree gives its two channels.
TEST(PciSysfs, ScanOfQemuPc) {
  FakeSysfs sysfs;
  AddQemuPc(sysfs);
  FreshPciMachine();
  AtaStartup();
  const std::string root = sysfs.Root();
  Machine.Pci.Answer = [root](BiosRegisters& regs) { SysfsPciCall(root, regs); };
  Machine.Pci.AnswerBarSizes = [root](uint8_t bus, uint8_t devFn, uint32_t(&sizes)[PciBarCount]) {
    return SysfsPciBarSizes(root, bus, devFn, sizes);
  };
  ScanDrives();
  EXPECT_EQ(RecordedFunctions(),
            (std::vector<Found>{{0x8086, 0x1237, 0},
                                {0x8086, 0x7000, 0},
                                {0x8086, 0x7010, 1},
                                {0x8086, 0x7113, 3},
                                {0x1234, 0x1111, 0},
                                {0x8086, 0x100E, 0},
                                {0x1000, 0x0079, 0},
                                {0x1AF4, 0x1001, 0}}));
  const PciDevice& ide = PciDeviceTable[3];
  EXPECT_EQ(ide.ClassCode, 0x01);
  EXPECT_EQ(ide.SubClass, 0x01);
  EXPECT_EQ(ide.ProgIf, 0x80);
  EXPECT_EQ(ide.Bar[4], 0xC041u);
  EXPECT_EQ(PciDeviceTable[2].HeaderType, 0x80);
  EXPECT_EQ(PciDeviceTable[4].IrqLine, 9);
  for (uint32_t bar : PciDeviceTable[5].Bar) EXPECT_EQ(bar, 0u) << "VGA: memory BARs only";
  EXPECT_EQ(PciDeviceTable[6].Bar[0], 0u);
  EXPECT_EQ(PciDeviceTable[6].Bar[1], 0xC001u);
  EXPECT_EQ(PciDeviceTable[6].IrqLine, 11);
  EXPECT_EQ(PciDeviceTable[7].BarSize[0], 256u);
  EXPECT_EQ(PciDeviceTable[8].BarSize[0], 64u);
  EXPECT_EQ(DriveCount, 4);

  sysfs.Add("0000:00:07.0",
            Function(0x1095, 0x3112, 0x01, 0x04).Bar(0, 0xD201).Bar(1, 0xD209).Bar(2, 0xD211).Bar(3, 0xD219),
            256,
            {{0xD200, 0xD207, IoBarFlags},
             {0xD208, 0xD20B, IoBarFlags},
             {0xD210, 0xD217, IoBarFlags},
             {0xD218, 0xD21B, IoBarFlags}});
  PciStartup();
  AtaStartup();
  ScanDrives();
  ASSERT_EQ(DriveCount, 8);
  const uint16_t bases[] = {0xD200, 0xD200, 0xD210, 0xD210};
  for (int slot = 5; slot <= 8; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(DriveTable[slot].BasePort, bases[slot - 5]);
    EXPECT_EQ(DriveTable[slot].Unit, (slot - 5) % 2);
    EXPECT_EQ(DriveTable[slot].ControlPort, bases[slot - 5] + 0x0A);
  }
}

}  // namespace
