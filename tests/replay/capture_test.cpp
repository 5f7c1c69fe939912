// The capture, in-process on the simulated PC (live build). The
// kestrow-capture-sim program around it is tried in tests/programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ata/capture/capture.h"
#include "platform/sim/machine_file/machine_file.h"
#include "platform/sim/model/sim_channels.h"
#include "platform/sim/model/sim_machine.h"
#include "support/drive_commands.h"
#include "support/port_rules.h"

namespace {

// The tests put drives into the simulated PC, call CaptureDrives and look at what it leaves in
// global state: the captured and left-out drives with their counts, the records found by base
// port, and the log of port accesses. The simulated drives serve as the reference, both for the
// bytes stored and for the commands they received. Since this state is shared by the whole
// process, a test must begin with SimReset, directly or through DefaultMachine.
std::vector<uint8_t> Bytes(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  return std::vector<uint8_t>(b, b + n);
}

// Takes exactly n bytes and does not stop at a blank or a zero, so an expected IDENTIFY string
// must be padded or the length cut to fit.
std::string Text(const uint8_t* bytes, size_t n) { return std::string(reinterpret_cast<const char*>(bytes), n); }

void DefaultMachine() {
  SimReset();
  std::string error;
  ASSERT_TRUE(LoadMachineText(DefaultMachineText, error)) << error;
}

TEST(Capture, StoresEachChannelsMasterAtTheRecordOfItsBasePort) {
  DefaultMachine();
  CaptureDrives();

  ASSERT_EQ(CapturedCount, 2);
  // A record's index is its base port, so the highest one decides the count: 1F0h is 496, and
  // records 0 to 496 make 497.
  EXPECT_EQ(CaptureRecordCount(), 497u);
  struct Row {
    uint16_t Base;
    uint8_t Unit;
    const char* Model;
    const char* Serial;
  };
  const Row rows[] = {{0x1F0, 0, "KESTROW SIMULATED DISK 1", "SIM0001"},
                      {0x170, 0, "KESTROW SIMULATED OLD DISK", "SIM0003"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Model);
    const DriveRecordLayout* r = CaptureRecord(row.Base);
    ASSERT_NE(r, nullptr);
    const SimDrive* drive = SimFindDrive(row.Base, row.Unit);
    // The unary plus hands the macro a promoted copy of the value instead of a reference to the
    // record's field.
    EXPECT_EQ(+r->BasePort, row.Base);
    EXPECT_EQ(r->Unit, row.Unit);
    std::string model = row.Model, serial = row.Serial;
    // IDENTIFY strings fill their field with blanks, so the expected text is widened to the
    // field's length.
    model.resize(IdentifyModelLength, ' ');
    serial.resize(IdentifySerialLength, ' ');
    EXPECT_EQ(Text(r->Identify.Bytes + IdentifyModelOffset, IdentifyModelLength), model);
    EXPECT_EQ(Text(r->Identify.Bytes + IdentifySerialOffset, IdentifySerialLength), serial);
    EXPECT_EQ(+r->IdentifyWord47, drive->Identify[47]);
    EXPECT_EQ(Bytes(r->Thresholds.Bytes, 512), Bytes(drive->Thresholds.data(), 512));
    EXPECT_EQ(Bytes(r->SmartData.Bytes, 512), Bytes(drive->SmartData.data(), 512));
    // Reserved bytes as a live run leaves them.
    EXPECT_EQ(Bytes(r->Reserved0, 2), std::vector<uint8_t>(2, 0));
    EXPECT_EQ(Bytes(r->Reserved519, 6), std::vector<uint8_t>(6, 0));
    EXPECT_EQ(Bytes(r->Reserved1551, 100), std::vector<uint8_t>(100, 0));
  }
  // The indexes between the two base ports must read as having no record, not as a record of
  // zeros.
  for (uint32_t k = 0; k < 497; ++k) {
    if (k != 0x1F0 && k != 0x170) {
      ASSERT_EQ(CaptureRecord(k), nullptr) << k;
    }
  }
}

// A base port has room for one record, and the master at 1F0h takes it. The slave is kept in a
// list of its own so that it can be named.
TEST(Capture, NamesTheDrivesTheFileCannotHold) {
  DefaultMachine();
  CaptureDrives();
  ASSERT_EQ(LeftOutCount, 1);
  EXPECT_EQ(+LeftOutDrives[0].BasePort, 0x1F0);
  EXPECT_EQ(+LeftOutDrives[0].Unit, 1);
  EXPECT_EQ(Text(LeftOutDrives[0].Identify.Bytes + IdentifyModelOffset, 24), "KESTROW SIMULATED DISK 2");
  EXPECT_EQ(CaptureRecord(0x1F0)->Unit, 0);
}

TEST(Capture, SendsOnlyIdentifyAndSmartEnableAndReads) {
  DefaultMachine();
  CaptureDrives();
  struct Row {
    uint16_t Base;
    uint8_t Unit;
    DriveCommands Commands;
  };
  // The primary's slave is only identified, to be named as left out: its
  // master took the channel's record.
  const DriveCommands asked = {taken::Identify, taken::SmartEnable, taken::ReadThresholds, taken::ReadData};
  const Row rows[] = {{0x1F0, 0, asked}, {0x1F0, 1, {taken::Identify}}, {0x170, 0, asked}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.Base << "/" << int(row.Unit));
    const SimDrive* d = SimFindDrive(row.Base, row.Unit);
    EXPECT_EQ(d->Commands, row.Commands);
    // The slave's row is complete with the list of commands; the counts show that each SMART
    // command went out just once to a captured drive.
    if (row.Commands == asked) {
      EXPECT_EQ(d->Count(SimAtaCommand::SmartEnable), 1u);
      EXPECT_EQ(d->Count(SimAtaCommand::SmartReadThresholds), 1u);
      EXPECT_EQ(d->Count(SimAtaCommand::SmartReadData), 1u);
    }
  }
  // Every register write: device selects, the SMART signature, the three
  // subcommands, the two commands; never the Sector Count.
  for (const PortAccess& a : Machine.Ports.Accesses) {
    if (a.Direction != PortDirection::Write) continue;
    SCOPED_TRACE(DescribePortAccess(a));
    // The low three bits give the register on either channel: 1F6h and 176h both yield 6. The
    // Sector Count is register 2 and so ends in the default branch.
    switch (a.Port & 7) {
      case 1: EXPECT_TRUE(a.Value == 0xD8 || a.Value == 0xD1 || a.Value == 0xD0); break;
      case 4: EXPECT_EQ(a.Value, 0x4F); break;
      case 5: EXPECT_EQ(a.Value, 0xC2); break;
      case 6: EXPECT_TRUE(a.Value == 0xA0 || a.Value == 0xB0); break;
      case 7: EXPECT_TRUE(a.Value == 0xEC || a.Value == 0xB0); break;
      default: ADD_FAILURE() << "write to a register the capture never writes";
    }
  }
  EXPECT_EQ(DescribeViolations(PortViolations()), "");
}

TEST(Capture, TakesTheSlaveWhenTheMasterIsSilentAndTheExtraPosition) {
  SimReset();
  SimDriveSetup slave;
  slave.Model = "ONLY A SLAVE";
  SimAddDrive(0x170, 1, slave);
  SimDriveSetup extra;
  extra.Model = "AT 100H";
  SimAddDrive(0x100, 0, extra);
  Machine.Pci.Bios.Present = true;  // discovery then probes 100h
  CaptureDrives();

  ASSERT_EQ(CapturedCount, 2);
  // The highest base port is now 170h, so the count is 170h + 1 = 171h, or 369. The record at 100h
  // lies below it and adds nothing.
  EXPECT_EQ(CaptureRecordCount(), 0x171u);
  ASSERT_NE(CaptureRecord(0x170), nullptr);
  EXPECT_EQ(CaptureRecord(0x170)->Unit, 1);
  EXPECT_EQ(Text(CaptureRecord(0x170)->Identify.Bytes + IdentifyModelOffset, 12), "ONLY A SLAVE");
  ASSERT_NE(CaptureRecord(0x100), nullptr);
  EXPECT_EQ(Text(CaptureRecord(0x100)->Identify.Bytes + IdentifyModelOffset, 7), "AT 100H");
  EXPECT_EQ(CaptureRecord(0x1F0), nullptr);
}

// Each record starts from zeros: a block one drive could not deliver is not
// the block the drive before it left in the DriveRecord.
TEST(Capture, ABlockThatCouldNotBeReadIsZeros) {
  SimReset();
  SimAddDrive(0x1F0, 0);
  SimDriveSetup failing;
  // The fault sits on the second channel on purpose: the first drive has by then left its
  // thresholds in DriveRecord, where they could leak into this record.
  failing.Faults = {{SimAtaCommand::SmartReadThresholds, SimFaultResult::Error, 1, 0}};
  SimAddDrive(0x170, 0, failing);
  CaptureDrives();

  ASSERT_EQ(CapturedCount, 2);
  EXPECT_TRUE(CapturedDrives[0].ThresholdsRead);
  EXPECT_FALSE(CapturedDrives[1].ThresholdsRead);
  EXPECT_TRUE(CapturedDrives[1].DataRead);  // the data are still asked for
  EXPECT_EQ(Bytes(CaptureRecord(0x170)->Thresholds.Bytes, 512), std::vector<uint8_t>(512, 0));
  EXPECT_EQ(Bytes(CaptureRecord(0x170)->SmartData.Bytes, 512), Bytes(SimFindDrive(0x170, 0)->SmartData.data(), 512));
}

TEST(Capture, NoDriveNoRecords) {
  SimReset();
  CaptureDrives();
  EXPECT_EQ(CapturedCount, 0);
  EXPECT_EQ(LeftOutCount, 0);
  // With no drive there is no highest base port, and the count is 0, not 1.
  EXPECT_EQ(CaptureRecordCount(), 0u);
}

}  // namespace
