// The simulated drive, channel, clock and port log that every ATA test
// stands on: a drive that broke these rules would let the layer pass
// without waiting, selecting or reading as real hardware needs.
#include <gtest/gtest.h>

#include "platform/ports.h"
#include "platform/ticks.h"
#include "support/ata_fixture.h"

namespace {

constexpr uint16_t B = 0x1F0;

uint8_t Status() { return PortReadByte(B + 7); }
uint8_t Error() { return PortReadByte(B + 1); }

void Smart(uint8_t sub, int count = -1, uint8_t low = 0x4F) {
  if (count >= 0) PortWriteByte(B + 2, static_cast<uint8_t>(count));
  PortWriteByte(B + 1, sub);
  PortWriteByte(B + 4, low);
  PortWriteByte(B + 5, 0xC2);
  PortWriteByte(B + 7, 0xB0);
}

void Drain() {
  for (int i = 0; i < 256; ++i) PortReadWord(B);
}

void RunFor(uint32_t ticks) {
  for (uint32_t i = 0; i < ticks * SimFinePerTick; ++i) PortReadByte(B + 7);
}

}  // namespace

using SimDriveTest = AtaFixture;

// Data only under DRQ, the bus floating (FFFFh) otherwise; the selected
// device by bit 4 of Device/Head; an empty position reads 00h and takes no
// command; no channel floats at FFh.
TEST_F(SimDriveTest, DataPhaseSelectionAndEmptyPositions) {
  const SimDrive& d = SimAddDrive(B, 0);
  EXPECT_EQ(PortReadWord(B), 0xFFFF);  // no DRQ, no data
  PortWriteByte(B + 7, 0xEC);
  EXPECT_EQ(Status(), 0x58);
  EXPECT_EQ(PortReadWord(B), d.Identify[0]);
  for (int i = 1; i < 256; ++i) PortReadWord(B);
  EXPECT_EQ(Status(), 0x50);
  EXPECT_EQ(PortReadWord(B), 0xFFFF);

  PortWriteByte(B + 6, 0xB0);  // the slave: not there
  EXPECT_EQ(Status(), 0x00);
  PortWriteByte(B + 7, 0xEC);
  PortWriteByte(B + 6, 0xA0);
  EXPECT_EQ(Status(), 0x50);
  EXPECT_EQ(d.Count(SimAtaCommand::Identify), 1u);

  EXPECT_EQ(PortReadByte(0x177), 0xFF);
  EXPECT_EQ(PortReadWord(0x170), 0xFFFF);
}

// BSY for the drive's latency; a command written meanwhile is dropped.
TEST_F(SimDriveTest, BusyLatencyAndCommandsWhileBusy) {
  SimDrive& d = SimAddDrive(B, 0, {.BusyTicks = 3});
  SimClockSet(100);
  PortWriteByte(B + 7, 0xEC);
  PortWriteByte(B + 7, 0xEC);  // dropped: BSY
  while (Status() & 0x80) {}
  EXPECT_EQ(Log().back().Tick, 103u);  // the first read after three ticks
  EXPECT_EQ(Log()[Log().size() - 2].Tick, 102u);
  EXPECT_EQ(Status(), 0x58);
  PortWriteByte(B + 7, 0xEC);  // dropped: DRQ
  EXPECT_EQ(d.Count(SimAtaCommand::Identify), 1u);
  EXPECT_EQ(d.Dropped, 2u);
}

// While the selected drive is BSY or DRQ, writes to registers 1 to 6 are
// lost, Device/Head included: a hung master cannot be left for its slave.
// Once the drive is idle they latch again.
TEST_F(SimDriveTest, RegisterWritesLostWhileBusyOrDrq) {
  SimDrive& master = SimAddDrive(B, 0);
  const SimDrive& slave = SimAddDrive(B, 1);
  SimChannel& ch = Machine.Ata.Channels.at(B);
  PortWriteByte(B + 7, 0xEC);  // DRQ: IDENTIFY data waiting
  PortWriteByte(B + 1, 0xD0);
  PortWriteByte(B + 6, 0xB0);
  EXPECT_EQ(ch.Features, 0x00);
  EXPECT_EQ(Status(), 0x58) << "still the master";
  Drain();
  PortWriteByte(B + 1, 0xD0);
  EXPECT_EQ(ch.Features, 0xD0);

  Hang(master);
  PortWriteByte(B + 6, 0xB0);
  PortWriteByte(B + 7, 0xEC);
  EXPECT_EQ(Status(), 0x80);
  EXPECT_EQ(ch.DeviceHead, 0x00);
  EXPECT_EQ(slave.Count(SimAtaCommand::Identify), 0u);
  EXPECT_EQ(master.Dropped, 1u);
}

// A drive busy from power-on: BSY until its time is up, writes and commands
// lost meanwhile, then ready with the power-on diagnostics code (01h).
TEST_F(SimDriveTest, BusyAtStart) {
  const SimDrive& d = SimAddDrive(B, 0, {.BusyAtStartTicks = 2});
  PortWriteByte(B + 6, 0xB0);
  PortWriteByte(B + 7, 0xEC);
  while (Status() & 0x80) {}
  EXPECT_EQ(Log().back().Tick, 2u);
  EXPECT_EQ(Log()[Log().size() - 2].Tick, 1u);
  EXPECT_EQ(Log().back().Value, 0x50);
  EXPECT_EQ(Error(), 0x01);
  EXPECT_EQ(d.Dropped, 1u);
  EXPECT_EQ(Machine.Ata.Channels.at(B).DeviceHead, 0x00);
}

// IDX (02h) in every n-th Status read of the drive, whatever else it shows;
// Error reads do not count.
TEST_F(SimDriveTest, IndexPulse) {
  SimAddDrive(B, 0, {.IndexPulseEvery = 3});
  std::vector<uint8_t> seen;
  for (int i = 0; i < 4; ++i) seen.push_back(Status());
  Error();
  PortWriteByte(B + 7, 0xEC);
  for (int i = 0; i < 4; ++i) seen.push_back(Status());
  EXPECT_EQ(seen, (std::vector<uint8_t>{0x50, 0x50, 0x52, 0x50, 0x58, 0x5A, 0x58, 0x58}));
  Drain();
}

// A board that pulls the data lines down reads 7Fh where nothing drives
// them: a port without a channel, and Data without DRQ.
TEST_F(SimDriveTest, FloatingBusValue) {
  SimAddDrive(B, 0);
  Machine.Ata.FloatingBus = 0x7F;
  EXPECT_EQ(PortReadByte(0x177), 0x7F);
  EXPECT_EQ(PortReadWord(0x170), 0x7F7F);
  EXPECT_EQ(PortReadWord(B), 0x7F7F);
  EXPECT_EQ(Status(), 0x50);
}

// With SMART off every subcommand but ENABLE is refused (51h, 04h); without
// the signature SMART is refused; the automatic off-line switch needs the
// capability and F8h or 00h.
TEST_F(SimDriveTest, SmartRulesOfTheDrive) {
  struct Case {
    const char* Name;
    SimDriveSetup Setup;
    uint8_t Sub;
    int Count;
    uint8_t Low;
    uint8_t Status;
    bool AutoAfter;
  };
  const Case cases[] = {
      {"SMART off: READ DATA refused", {.SmartEnabled = false}, 0xD0, -1, 0x4F, 0x51, false},
      {"SMART off: READ THRESHOLDS refused", {.SmartEnabled = false}, 0xD1, -1, 0x4F, 0x51, false},
      {"SMART off: DISABLE refused", {.SmartEnabled = false}, 0xD9, -1, 0x4F, 0x51, false},
      {"SMART off: auto off-line refused", {.SmartEnabled = false}, 0xDB, 0xF8, 0x4F, 0x51, false},
      {"SMART off: ENABLE taken", {.SmartEnabled = false}, 0xD8, -1, 0x4F, 0x50, false},
      {"no signature: refused", {}, 0xD8, -1, 0x00, 0x51, false},
      {"unknown subcommand: refused", {}, 0xDA, -1, 0x4F, 0x51, false},
      {"F8h sets byte 362 bit 7", {}, 0xDB, 0xF8, 0x4F, 0x50, true},
      {"00h clears it", {.AutoOfflineEnabled = true}, 0xDB, 0x00, 0x4F, 0x50, false},
      {"other sector count: refused, bit kept", {.AutoOfflineEnabled = true}, 0xDB, 0x01, 0x4F, 0x51, true},
      {"not capable: refused, bit kept", {.AutoOfflineCapable = false}, 0xDB, 0xF8, 0x4F, 0x51, false},
      {"ignore fault: completes, bit kept",
       {.Faults = {{SimAtaCommand::AutoOffline, SimFaultResult::Ignore}}},
       0xDB,
       0xF8,
       0x4F,
       0x50,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SimReset();
    SimDrive& d = SimAddDrive(B, 0, c.Setup);
    Smart(c.Sub, c.Count, c.Low);
    EXPECT_EQ(Status(), c.Status);
    EXPECT_EQ(Error(), c.Status == 0x51 ? 0x04 : 0x00);
    EXPECT_EQ(d.AutoOfflineEnabled(), c.AutoAfter);
    uint8_t sum = 0;
    for (uint8_t b : d.SmartData) sum = static_cast<uint8_t>(sum + b);
    EXPECT_EQ(sum, 0) << "SMART data checksum";
  }
}

// Faults strike from the n-th to the until-th time a command reaches the
// drive; IDENTIFY counts every IDENTIFY.
TEST_F(SimDriveTest, FaultsByCountAndKind) {
  SimDrive& d = SimAddDrive(B, 0, {.Faults = {{SimAtaCommand::Identify, SimFaultResult::Abort, 2, 3}}});
  std::vector<uint8_t> seen;
  for (int i = 0; i < 4; ++i) {
    PortWriteByte(B + 7, 0xEC);
    seen.push_back(Status());
    if (seen.back() == 0x58) Drain();
  }
  EXPECT_EQ(seen, (std::vector<uint8_t>{0x58, 0x51, 0x51, 0x58}));
  EXPECT_EQ(d.Count(SimAtaCommand::Identify), 4u);

  SimReset();
  SimDrive& t = SimAddDrive(B,
                            0,
                            {.SmartEnabled = false,
                             .Faults = {{SimAtaCommand::SmartEnable, SimFaultResult::Timeout, 1, 1},
                                        {SimAtaCommand::SmartEnable, SimFaultResult::Error, 2, 2},
                                        {SimAtaCommand::SmartEnable, SimFaultResult::Vanish, 3}}});
  Smart(0xD8);
  RunFor(199);
  EXPECT_EQ(Status(), 0x80);
  RunFor(1);
  EXPECT_EQ(Status(), 0x50);  // ended without effect
  EXPECT_FALSE(t.SmartEnabled);
  Smart(0xD8);
  EXPECT_EQ(Status(), 0x81);
  RunFor(1);
  EXPECT_EQ(Status(), 0x50);
  EXPECT_EQ(Error(), 0x04);
  EXPECT_FALSE(t.SmartEnabled);
  Smart(0xD8);
  EXPECT_TRUE(t.Vanished);
  EXPECT_EQ(Status(), 0x00);
  PortWriteByte(B + 7, 0xEC);
  EXPECT_EQ(Status(), 0x00);
  EXPECT_EQ(t.Count(SimAtaCommand::Identify), 0u);
}

TEST_F(SimDriveTest, BusyFaultHangsForGood) {
  SimAddDrive(B, 0, {.Faults = {{SimAtaCommand::SmartReadData, SimFaultResult::Busy}}});
  Smart(0xD0);
  RunFor(5000);
  EXPECT_EQ(Status(), 0x80);
}

using SimClockTest = AtaFixture;

// The virtual clock: 1/16 tick per port access, settable to any start, and
// wrapping at 2^32; forced readings come first. Real time goes on from the
// virtual reading.
TEST_F(SimClockTest, VirtualWrapForcedAndRealTime) {
  SimClockSet(0xFFFFFFFFu);
  EXPECT_EQ(TickCount(), 0xFFFFFFFFu);
  for (int i = 0; i < 16; ++i) PortReadByte(0x177);
  EXPECT_EQ(TickCount(), 0u);
  Machine.Clock.ForcedReadings = {7, 9};
  EXPECT_EQ(TickCount(), 7u);
  EXPECT_EQ(TickCount(), 9u);
  EXPECT_EQ(TickCount(), 0u);
  EXPECT_EQ(Machine.Clock.Readings, (std::vector<uint32_t>{0xFFFFFFFFu, 0, 7, 9, 0}));

  SimClockSet(1000);
  SimClockUseRealTime();
  const uint32_t t = TickCount();
  EXPECT_GE(t, 1000u);
  EXPECT_LE(t, 1001u);
}

using PortLogTest = AtaFixture;

TEST_F(PortLogTest, LineFormats) {
  const PortAccess w{PortDirection::Write, 8, 0x1F6, 0xA0, 1042};
  const PortAccess r{PortDirection::Read, 8, 0x1F7, 0x58, 1042};
  const PortAccess rw{PortDirection::Read, 16, 0x1F0, 0x4D51, 1043};
  EXPECT_EQ(FormatPortAccess(w), "W 01F6 A0 1042");
  EXPECT_EQ(FormatPortAccess(r), "R 01F7 58 1042");
  EXPECT_EQ(FormatPortAccess(rw), "R16 01F0 4D51 1043");
  EXPECT_EQ(DescribePortAccess(w), "W 1F6 Device/Head A0");
  EXPECT_EQ(DescribePortAccess(r), "R 1F7 Status 58");
  EXPECT_EQ(DescribePortAccess(rw), "R16 1F0 Data 4D51");
  EXPECT_EQ(DescribePortAccess({PortDirection::Write, 8, 0x171, 0xD0, 0}), "W 171 Features D0");
}

// Every access is logged with the tick it happened at; register 3, the
// control block and wrong-way accesses are recorded as violations.
TEST_F(PortLogTest, AccessesAndViolations) {
  SimAddDrive(B, 0);
  SimClockSet(1042);
  std::vector<std::string> lines;
  Machine.Ports.Sink = [&](const PortAccess& a) { lines.push_back(FormatPortAccess(a)); };
  PortWriteByte(0x1F6, 0xA0);
  PortReadByte(0x1F7);
  EXPECT_EQ(lines, (std::vector<std::string>{"W 01F6 A0 1042", "R 01F7 50 1042"}));
  EXPECT_EQ(Log().size(), 2u);
  EXPECT_TRUE(PortViolations().empty());

  PortWriteByte(0x1F3, 0);     // register 3
  PortReadByte(0x173);         // register 3 on a floating channel
  PortReadByte(0x3F6);         // the control block
  PortWriteByte(0x10E, 0x04);  // the control block at 100h
  PortWriteByte(0x1F0, 0);     // Data is never written
  PortReadByte(0x1F2);         // Sector Count is only written
  PortReadWord(0x1F7);         // only Data is 16 bits wide
  EXPECT_EQ(PortViolations().size(), 7u);
  Machine.Ports.Accesses.clear();
}

// The program may probe the legacy blocks, the one at 100h and the channels
// of the PCI controllers it takes slots from, whether or not a drive is
// there; any other port is a violation.
TEST_F(PortLogTest, OnlyTheBlocksTheProgramMayProbe) {
  // A RAID controller at C000h/C010h, nothing simulated behind it; an IDE
  // controller at B000h; a RAID controller whose BARs read all ones.
  Machine.Pci.At(0, 4, 0).Identity(0x1095, 0x3114).Class(0x01, 0x04).Bar(0, 0xC001).Bar(2, 0xC011);
  Machine.Pci.At(0, 5, 0).Identity(0x8086, 0x7010).Class(0x01, 0x01).Bar(0, 0xB001);
  Machine.Pci.At(0, 6, 0).Identity(0x1095, 0x3112).Class(0x01, 0x04).Bar(0, 0xFFFFFFFF).Bar(2, 0x0001);
  // A RAID controller whose BAR1 is a 64-bit memory BAR: BAR2 (381h) is its
  // upper half, no command block.
  Machine.Pci.At(0, 7, 0).Identity(0x1000, 0x0079).Class(0x01, 0x04).Bar(1, 0x0000000C).Bar(2, 0x00000381);
  // A RAID adapter with a 256-byte I/O BAR, and an ATA controller whose
  // control BAR decodes 8 ports: neither is a task file's layout.
  Machine.Pci.At(0, 8, 0).Identity(0x1000, 0x005B).Class(0x01, 0x04).Bar(0, 0xD001).BarSize(0, 256);
  Machine.Pci.At(0, 9, 0).Identity(0x1095, 0x3512).Class(0x01, 0x05).Bar(0, 0xD101).Bar(1, 0xD201).BarSize(1, 8);
  for (uint16_t port : {0x1F7, 0x177, 0x107, 0xC007, 0xC011, 0xC017}) {
    SCOPED_TRACE(port);
    EXPECT_EQ(PortReadByte(port), 0xFF);
    EXPECT_TRUE(PortViolations().empty()) << DescribeViolations(PortViolations());
  }
  for (uint16_t port : {0x0004,
                        0x0005,
                        0x0006,
                        0x0007,
                        0x01EF,
                        0x01F8,
                        0x00F8,
                        0xB007,
                        0xC008,
                        0xFFFE,
                        0x0386,
                        0x0387,
                        0xD007,
                        0xD107}) {
    SCOPED_TRACE(port);
    Machine.Ports.Accesses.clear();
    PortReadByte(port);
    const std::vector<PortViolation> violations = PortViolations();
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_EQ(violations[0].Reason, "no command block the program may probe holds this port");
  }
  Machine.Ports.Accesses.clear();
  PortWriteByte(0x0006, 0xA0);
  EXPECT_EQ(PortViolations().size(), 1u);
  Machine.Ports.Accesses.clear();
}
