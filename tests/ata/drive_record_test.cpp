// The drive record's layout, the drive table, and the ATA layer's start-up.
#include <gtest/gtest.h>

#include <cstring>

#include "ata/drive_command.h"
#include "ata/drive_table.h"
#include "ata/identify.h"
#include "ata/smart.h"
#include "support/ata_fixture.h"

using DriveRecordTest = AtaFixture;

// Every field against a byte image built from the offset table: BasePort at
// 2, Unit at 4, Identify at 7, Thresholds at 525, SmartData at 1037,
// IdentifyWord47 at 1549, 1651 bytes in all, little-endian.
TEST_F(DriveRecordTest, LayoutMatchesAHandBuiltImage) {
  uint8_t image[1651] = {};
  image[2] = 0xF0;
  image[3] = 0x01;  // BasePort 1F0h
  image[4] = 0x01;  // Unit 1
  for (int i = 0; i < 512; ++i) {
    image[7 + i] = static_cast<uint8_t>(i);
    image[525 + i] = static_cast<uint8_t>(i * 3);
    image[1037 + i] = static_cast<uint8_t>(i * 7);
  }
  image[1549] = 0x10;
  image[1550] = 0x80;  // IdentifyWord47 8010h
  image[1650] = 0xEE;  // last reserved byte

  static_assert(sizeof(DriveRecord) == sizeof image);
  std::memcpy(&DriveRecord, image, sizeof image);
  EXPECT_EQ(+DriveRecord.BasePort, 0x1F0);
  EXPECT_EQ(DriveRecord.Unit, 1);
  EXPECT_EQ(DriveRecord.Identify.Word(1), 0x0302);
  EXPECT_EQ(DriveRecord.Thresholds.Bytes[511], static_cast<uint8_t>(511 * 3));
  EXPECT_EQ(DriveRecord.SmartData.Bytes[362], static_cast<uint8_t>(362 * 7));  // record offset 1399
  EXPECT_EQ(DriveRecord.SmartData.Bytes[367], static_cast<uint8_t>(367 * 7));  // record offset 1404
  EXPECT_EQ(+DriveRecord.IdentifyWord47, 0x8010);
  EXPECT_EQ(DriveRecord.Reserved1551[99], 0xEE);

  // And back: the fields written one by one give the same image.
  DriveRecordLayout built{};
  built.BasePort = 0x1F0;
  built.Unit = 1;
  std::memcpy(built.Identify.Bytes, image + 7, 512);
  std::memcpy(built.Thresholds.Bytes, image + 525, 512);
  std::memcpy(built.SmartData.Bytes, image + 1037, 512);
  built.IdentifyWord47 = 0x8010;
  built.Reserved1551[99] = 0xEE;
  EXPECT_EQ(std::memcmp(&built, image, sizeof image), 0);
}

// The program runs many times in one process: start-up clears what a
// previous run left, the port slots and the kernel way's slots, disks and
// current disk among it.
TEST_F(DriveRecordTest, StartupZeroesTheLayer) {
  const SimDriveSetup drive{.Model = "KERNEL DISK", .Serial = "K1"};
  SimAddKernelDisk("sda", SimKernelBus::Ata, &drive);
  SimAddKernelDisk("sdb", SimKernelBus::Usb, nullptr);
  SimAddDrive(0x1F0, 0);
  ScanDrives();
  ASSERT_EQ(DriveCount, 4);
  ASSERT_EQ(KernelDiskCount, 2);
  ASSERT_EQ(AddKernelSlot(1), 5);
  ASSERT_EQ(KernelSlotCount, 1);
  PointRecordAtSlot(5);
  std::memset(&DriveRecord, 0xFF, sizeof DriveRecord);
  std::memset(RawThresholds, 0xFF, sizeof RawThresholds);
  std::memset(RawSmartData, 0xFF, sizeof RawSmartData);
  LastStatus = LastError = 0xFF;
  AtaStartup();
  const auto* bytes = reinterpret_cast<const uint8_t*>(&DriveRecord);
  for (size_t i = 0; i < sizeof DriveRecord; ++i) ASSERT_EQ(bytes[i], 0) << "record byte " << i;
  for (int i = 0; i < 256; ++i) ASSERT_EQ(RawThresholds[i] | RawSmartData[i], 0);
  EXPECT_EQ(LastStatus | LastError, 0);
  EXPECT_EQ(DriveCount, 0);
  EXPECT_EQ(KernelSlotCount, 0);
  EXPECT_EQ(KernelDiskCount, 0);
  EXPECT_EQ(LastSlot(), 0);
  for (const DriveSlot& s : DriveTable) {
    EXPECT_EQ(s.Index | s.BasePort | s.Unit | s.ControlPort | s.KernelDiskNumber, 0) << "slot " << &s - DriveTable;
  }
  for (const KernelDisk& disk : KernelDiskTable) {
    const auto* kernelBytes = reinterpret_cast<const uint8_t*>(&disk);
    for (size_t i = 0; i < sizeof disk; ++i) {
      ASSERT_EQ(kernelBytes[i], 0) << "kernel disk " << &disk - KernelDiskTable << " byte " << i;
    }
  }
  // The way back to the ports: the next command goes to the record's port.
  DriveRecord.BasePort = 0x1F0;
  EXPECT_TRUE(SmartSetEnabled(true));
  EXPECT_TRUE(SimFindKernelDisk("sda")->Cdbs.empty()) << "the command went to the kernel disk";
  EXPECT_FALSE(SimFindDrive(0x1F0, 0)->Commands.empty());
}

using DriveTableTest = AtaFixture;

// Without a PCI BIOS: exactly the four legacy slots, listed without touching
// a port; slots 5 to 13 numbered but empty.
TEST_F(DriveTableTest, LegacySlotsWithoutPciBios) {
  SimAddDrive(0x100, 0);  // would answer, but is not probed without a PCI BIOS
  ScanDrives();
  EXPECT_EQ(DriveCount, 4);
  const DriveSlot legacy[4] = {{0, 0x1F0, 0, 0x3F6}, {1, 0x1F0, 1, 0x3F6}, {2, 0x170, 0, 0x376}, {3, 0x170, 1, 0x376}};
  for (int slot = 1; slot <= 13; ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    const DriveSlot& s = DriveTable[slot];
    const DriveSlot want = slot <= 4 ? legacy[slot - 1] : DriveSlot{static_cast<uint8_t>(slot - 1), 0, 0, 0};
    EXPECT_EQ(s.Index, want.Index);
    EXPECT_EQ(s.BasePort, want.BasePort);
    EXPECT_EQ(s.Unit, want.Unit);
    EXPECT_EQ(s.ControlPort, want.ControlPort);
  }
  EXPECT_TRUE(Log().empty());
}

// The probe over the table finds the drive at 1F0h master and no other, and
// its model and serial number read in order from the record.
TEST_F(DriveTableTest, ScanThenIdentifyFindsThePrimaryMaster) {
  SimAddDrive(0x1F0, 0, {.Model = "Maxtor 6Y080L0", .Serial = "Y2ABCDEF"});
  ScanDrives();
  std::vector<int> found;
  std::string model, serial;
  for (int slot = 1; slot <= DriveCount; ++slot) {
    DriveRecord.BasePort = DriveTable[slot].BasePort;
    DriveRecord.Unit = DriveTable[slot].Unit;
    if (!AtaIdentify(DriveRecord.BasePort, DriveRecord.Unit, DriveRecord.Identify)) continue;
    found.push_back(slot);
    serial.assign(reinterpret_cast<const char*>(DriveRecord.Identify.Bytes + 20), 20);
    model.assign(reinterpret_cast<const char*>(DriveRecord.Identify.Bytes + 54), 40);
  }
  EXPECT_EQ(found, std::vector<int>{1});
  EXPECT_EQ(model, "Maxtor 6Y080L0" + std::string(26, ' '));
  EXPECT_EQ(serial, "Y2ABCDEF" + std::string(12, ' '));
}
