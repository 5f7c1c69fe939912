// SmartCommand and the SMART operations on the current drive.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "ata/smart.h"
#include "support/ata_fixture.h"
#include "support/drive_commands.h"

namespace {

// The readiness test as a ready drive answers it: BSY clear, DRDY set.
std::vector<PortAccess> Ready(uint16_t base) { return {LogRead(base + 7, 0x50), LogRead(base + 7, 0x50)}; }

std::vector<PortAccess> Registers(uint16_t base, uint8_t unit, uint8_t sub, int count) {
  std::vector<PortAccess> w{LogWrite(base + 1, sub)};
  if (count != NoSectorCount) w.push_back(LogWrite(base + 2, static_cast<uint8_t>(count)));
  return w + std::vector<PortAccess>{LogWrite(base + 4, 0x4F),
                                     LogWrite(base + 5, 0xC2),
                                     LogWrite(base + 6, unit ? 0xB0 : 0xA0),
                                     LogWrite(base + 7, 0xB0)};
}

struct OpCase {
  const char* Name;
  uint16_t Base;
  uint8_t Unit;
  std::function<bool()> Op;
  uint8_t Sub;
  int Count;
  uint8_t DoneStatus;  // the one status read of the completion wait
  std::function<void(const SimDrive&)> Effect;
};

}  // namespace

using SmartCommands = AtaFixture;

// Each operation on a ready drive: readiness, the registers in their order
// (Sector Count only for the automatic off-line switch, never register 3),
// the completion wait, and for the reads 256 Data reads copied into the record.
TEST_F(SmartCommands, PortSequenceOfEachOperation) {
  const OpCase cases[] = {
      {"SmartSetEnabled(true)",
       0x1F0,
       0,
       [] { return SmartSetEnabled(true); },
       0xD8,
       NoSectorCount,
       0x50,
       [](const SimDrive& d) { EXPECT_TRUE(d.SmartEnabled); }},
      {"SmartSetEnabled(false)",
       0x1F0,
       1,
       [] { return SmartSetEnabled(false); },
       0xD9,
       NoSectorCount,
       0x50,
       [](const SimDrive& d) { EXPECT_FALSE(d.SmartEnabled); }},
      {"SmartSetAutoOffline(true)",
       0x1F0,
       0,
       [] { return SmartSetAutoOffline(true); },
       0xDB,
       0xF8,
       0x50,
       [](const SimDrive& d) { EXPECT_TRUE(d.AutoOfflineEnabled()); }},
      {"SmartSetAutoOffline(false) on the slave",
       0x170,
       1,
       [] { return SmartSetAutoOffline(false); },
       0xDB,
       0x00,
       0x50,
       [](const SimDrive& d) { EXPECT_FALSE(d.AutoOfflineEnabled()); }},
      {"SmartReadThresholds",
       0x170,
       0,
       [] { return SmartReadThresholds(); },
       0xD1,
       NoSectorCount,
       0x58,
       [](const SimDrive& d) {
         EXPECT_EQ(std::memcmp(DriveRecord.Thresholds.Bytes, d.Thresholds.data(), 512), 0);
         EXPECT_EQ(std::memcmp(RawThresholds, d.Thresholds.data(), 512), 0);
       }},
      {"SmartReadData",
       0x1F0,
       1,
       [] { return SmartReadData(); },
       0xD0,
       NoSectorCount,
       0x58,
       [](const SimDrive& d) {
         EXPECT_EQ(std::memcmp(DriveRecord.SmartData.Bytes, d.SmartData.data(), 512), 0);
         EXPECT_EQ(std::memcmp(RawSmartData, d.SmartData.data(), 512), 0);
       }},
  };
  for (const OpCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SimReset();
    AtaStartup();
    SimDrive& d = SimAddDrive(c.Base, c.Unit, {.AutoOfflineEnabled = c.Count == 0});
    Machine.Ata.Channels.at(c.Base).DeviceHead = c.Unit ? 0xB0 : 0xA0;  // selected last, as by AtaIdentify
    UseDrive(c.Base, c.Unit);
    LastError = 0x77;
    EXPECT_TRUE(c.Op());
    std::vector<PortAccess> expected = Ready(c.Base) + Registers(c.Base, c.Unit, c.Sub, c.Count);
    expected.push_back(LogRead(c.Base + 7, c.DoneStatus));
    if (c.DoneStatus == 0x58) expected = expected + SectorReads(c.Base, c.Sub == 0xD1 ? d.Thresholds : d.SmartData);
    EXPECT_TRUE(LogIs(expected));
    EXPECT_EQ(LastError, 0);
    c.Effect(d);
  }
}

// Readiness fails (a drive stuck busy, a position reading 00h, a floating
// bus): no register is written and the command is not sent.
TEST_F(SmartCommands, NothingWrittenWhenNotReady) {
  const std::function<bool()> ops[] = {[] { return SmartSetEnabled(true); },
                                       [] { return SmartSetAutoOffline(true); },
                                       [] { return SmartReadThresholds(); },
                                       [] { return SmartReadData(); }};
  for (int machine = 0; machine < 3; ++machine) {
    for (const auto& op : ops) {
      SCOPED_TRACE(machine == 0 ? "busy drive" : machine == 1 ? "empty position" : "floating bus");
      SimReset();
      AtaStartup();
      if (machine == 0) Hang(SimAddDrive(0x1F0, 0));
      if (machine == 1) SimAddChannel(0x1F0);
      UseDrive(0x1F0, 0);
      std::memset(&DriveRecord.SmartData, 0x5A, 512);
      std::memset(&DriveRecord.Thresholds, 0x5A, 512);
      EXPECT_FALSE(op());
      EXPECT_EQ(CountWrites(), 0u);
      for (const PortAccess& a : Log()) EXPECT_NE(a.Width, 16);
      EXPECT_EQ(DriveRecord.SmartData.Bytes[0], 0x5A);
      EXPECT_EQ(DriveRecord.Thresholds.Bytes[511], 0x5A);
    }
  }
}

// The readiness test comes before the device is selected: it reads the
// device of the channel that was selected last.
TEST_F(SmartCommands, ReadinessReadsTheDeviceSelectedLast) {
  Hang(SimAddDrive(0x1F0, 0));
  SimDrive& slave = SimAddDrive(0x1F0, 1);
  UseDrive(0x1F0, 1);  // the slave is ready, but the master was selected last
  EXPECT_FALSE(SmartSetEnabled(false));
  EXPECT_EQ(CountWrites(), 0u);
  EXPECT_TRUE(slave.SmartEnabled);
}

struct FaultCase {
  const char* Name;
  SimAtaCommand Command;
  SimFaultResult Fault;
  std::function<bool()> Op;
  int32_t Ticks;  // from the completion wait's start to its end; 0: not checked
};

// A completion wait that fails: a time-out at 16 x factor + 1 ticks, or
// ERR seen while busy. No data are read and nothing is copied.
TEST_F(SmartCommands, CompletionOutcomes) {
  const FaultCase cases[] = {
      {"enable, drive hangs: gives up after 81 ticks",
       SimAtaCommand::SmartEnable,
       SimFaultResult::Busy,
       [] { return SmartSetEnabled(true); },
       81},
      {"auto off-line, drive hangs: 161 ticks",
       SimAtaCommand::AutoOffline,
       SimFaultResult::Busy,
       [] { return SmartSetAutoOffline(true); },
       161},
      {"read data, BSY for 200 ticks: 161 ticks, no data read",
       SimAtaCommand::SmartReadData,
       SimFaultResult::Timeout,
       [] { return SmartReadData(); },
       161},
      {"read thresholds, BSY with ERR: fails at once, no data read",
       SimAtaCommand::SmartReadThresholds,
       SimFaultResult::Error,
       [] { return SmartReadThresholds(); },
       0},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SimReset();
    AtaStartup();
    SimDrive& d = SimAddDrive(0x1F0, 0, {.Faults = {{c.Command, c.Fault}}});
    UseDrive(0x1F0, 0);
    std::memset(&DriveRecord.SmartData, 0x5A, 512);
    std::memset(&DriveRecord.Thresholds, 0x5A, 512);
    std::memset(RawSmartData, 0x5A, 512);
    EXPECT_FALSE(c.Op());
    // Readings 0 and 1 start the two phases of the readiness test, 2 the
    // completion wait.
    const std::vector<uint32_t>& r = Machine.Clock.Readings;
    if (c.Ticks > 0) {
      EXPECT_EQ(static_cast<int32_t>(r.back() - r[2]), c.Ticks);
    }
    size_t words = 0;
    for (const PortAccess& a : Log()) words += a.Width == 16;
    EXPECT_EQ(words, 0u);
    EXPECT_EQ(Log().back().Port, 0x1F1);  // one Error read ends a failed wait
    EXPECT_EQ(DriveRecord.SmartData.Bytes[0], 0x5A);
    EXPECT_EQ(DriveRecord.Thresholds.Bytes[0], 0x5A);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(RawSmartData)[0], 0x5A);
    if (c.Command == SimAtaCommand::AutoOffline) {
      EXPECT_FALSE(d.AutoOfflineEnabled());
    }
    if (c.Fault == SimFaultResult::Error) {
      EXPECT_EQ(LastError, 0x04);
    }
  }
}

struct VerdictCase {
  const char* Name;
  std::function<bool()> Op;
  std::vector<SimFault> Faults;
  bool Forced;     // Ending forced on the completion wait's one read
  uint8_t Ending;  // the status read that ends the wait
  bool Result;
  bool DataRead;
};

// A command that completed is a success only when the status that ended the
// wait shows DRDY set and ERR clear, and for READ DATA DRQ set as well; the
// obsolete IDX bit is no part of it. READ ATTRIBUTE THRESHOLDS counts as read
// whatever the drive says, but reads the Data register only under DRQ.
TEST_F(SmartCommands, TheDrivesVerdict) {
  const auto enable = [] { return SmartSetEnabled(true); };
  const auto autoOffline = [] { return SmartSetAutoOffline(true); };
  const auto readData = [] { return SmartReadData(); };
  const auto readThresholds = [] { return SmartReadThresholds(); };
  const VerdictCase cases[] = {
      {"ENABLE refused (51h)",
       enable,
       {{SimAtaCommand::SmartEnable, SimFaultResult::Abort}},
       false,
       0x51,
       false,
       false},
      {"ENABLE with IDX (52h)", enable, {}, true, 0x52, true, false},
      {"auto off-line refused (51h)",
       autoOffline,
       {{SimAtaCommand::AutoOffline, SimFaultResult::Abort}},
       false,
       0x51,
       false,
       false},
      {"auto off-line, drive not ready (10h)", autoOffline, {}, true, 0x10, false, false},
      {"READ DATA refused (51h)",
       readData,
       {{SimAtaCommand::SmartReadData, SimFaultResult::Abort}},
       false,
       0x51,
       false,
       false},
      {"READ DATA, drive gone with the command (00h)",
       readData,
       {{SimAtaCommand::SmartReadData, SimFaultResult::Vanish}},
       false,
       0x00,
       false,
       false},
      {"READ DATA without DRQ (50h)", readData, {}, true, 0x50, false, false},
      {"READ DATA with DRQ and ERR (59h)", readData, {}, true, 0x59, false, false},
      {"READ DATA with IDX beside DRQ (5Ah)", readData, {}, true, 0x5A, true, true},
      {"thresholds refused (51h): read, no word taken",
       readThresholds,
       {{SimAtaCommand::SmartReadThresholds, SimFaultResult::Abort}},
       false,
       0x51,
       true,
       false},
      {"thresholds with DRQ and ERR (59h): read, words taken", readThresholds, {}, true, 0x59, true, true},
  };
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SimReset();
    AtaStartup();
    SimAddDrive(0x1F0, 0, {.Faults = c.Faults});
    UseDrive(0x1F0, 0);
    // The readiness test's two reads, then the one that ends the wait.
    if (c.Forced) Machine.Ata.Channels.at(0x1F0).ForcedStatus = {0x50, 0x50, c.Ending};
    std::memset(&DriveRecord.SmartData, 0x5A, 512);
    std::memset(&DriveRecord.Thresholds, 0x5A, 512);
    std::memset(RawSmartData, 0x5A, 512);
    std::memset(RawThresholds, 0x5A, 512);
    EXPECT_EQ(c.Op(), c.Result);
    // The wait itself succeeded on its first read: no Error read, and that
    // status read is the last access unless the data followed.
    const size_t words = c.DataRead ? 256 : 0;
    const size_t n = Log().size();
    ASSERT_GE(n, words + 2);
    EXPECT_TRUE(SameAccess(Log()[n - words - 2], LogWrite(0x1F7, 0xB0))) << DescribePortLog(Log(), n - words - 2);
    EXPECT_TRUE(SameAccess(Log()[n - words - 1], LogRead(0x1F7, c.Ending))) << DescribePortLog(Log(), n - words - 2);
    for (size_t i = Log().size() - words; i < Log().size(); ++i) EXPECT_EQ(Log()[i].Width, 16);
    if (!c.DataRead) {
      EXPECT_EQ(DriveRecord.SmartData.Bytes[0], 0x5A);
      EXPECT_EQ(DriveRecord.Thresholds.Bytes[0], 0x5A);
      EXPECT_EQ(reinterpret_cast<uint8_t*>(RawSmartData)[511], 0x5A);
      EXPECT_EQ(reinterpret_cast<uint8_t*>(RawThresholds)[511], 0x5A);
    }
  }
}

// Whether a refusal is seen by the first or the second status read of a
// pass, the command has failed: at once, by the verdict (51h on the first
// read); after some BSY time, by the wait itself (ERR on the second read).
TEST_F(SmartCommands, RefusalAfterBusyTimeFailsWhicheverReadSeesIt) {
  struct Case {
    uint32_t BusyTicks;
    bool WaitFails;  // ERR seen on the second read of a pass
  } cases[] = {{0, false}, {1, true}, {3, true}};
  for (const Case& c : cases) {
    for (SimAtaCommand command : {SimAtaCommand::SmartEnable, SimAtaCommand::SmartReadData}) {
      SCOPED_TRACE(testing::Message() << c.BusyTicks << " busy ticks, "
                                      << (command == SimAtaCommand::SmartEnable ? "ENABLE" : "READ DATA"));
      SimReset();
      AtaStartup();
      SimAddDrive(0x1F0, 0, {.BusyTicks = c.BusyTicks, .Faults = {{command, SimFaultResult::Abort}}});
      UseDrive(0x1F0, 0);
      EXPECT_FALSE(command == SimAtaCommand::SmartEnable ? SmartSetEnabled(true) : SmartReadData());
      EXPECT_EQ(Log().back().Port, c.WaitFails ? 0x1F1 : 0x1F7) << DescribePortLog(Log());
      for (const PortAccess& a : Log()) EXPECT_NE(a.Width, 16);
    }
  }
}

// ENABLE, then thresholds, then data, in this order; both blocks copied.
TEST_F(SmartCommands, ReadAllSendsEnableThresholdsData) {
  SimDrive& d = SimAddDrive(0x1F0, 0, {.SmartEnabled = false});
  UseDrive(0x1F0, 0);
  EXPECT_TRUE(SmartReadAll());
  EXPECT_EQ(d.Commands, (DriveCommands{taken::SmartEnable, taken::ReadThresholds, taken::ReadData}));
  EXPECT_TRUE(d.SmartEnabled);
  EXPECT_EQ(std::memcmp(DriveRecord.Thresholds.Bytes, d.Thresholds.data(), 512), 0);
  EXPECT_EQ(std::memcmp(DriveRecord.SmartData.Bytes, d.SmartData.data(), 512), 0);
}

// A failed enable does not stop the reads; a failed thresholds read stops
// before READ DATA is sent, and SmartData keeps what it held.
TEST_F(SmartCommands, ReadAllAfterFailures) {
  {
    SCOPED_TRACE("enable fails (ERR while busy)");
    SimDrive& d = SimAddDrive(0x1F0, 0, {.Faults = {{SimAtaCommand::SmartEnable, SimFaultResult::Error}}});
    UseDrive(0x1F0, 0);
    EXPECT_TRUE(SmartReadAll());
    EXPECT_EQ(d.Count(SimAtaCommand::SmartReadThresholds), 1u);
    EXPECT_EQ(d.Count(SimAtaCommand::SmartReadData), 1u);
  }
  {
    SCOPED_TRACE("thresholds fail");
    SimReset();
    AtaStartup();
    SimDrive& d = SimAddDrive(0x1F0, 0, {.Faults = {{SimAtaCommand::SmartReadThresholds, SimFaultResult::Error}}});
    UseDrive(0x1F0, 0);
    std::memset(&DriveRecord.SmartData, 0x5A, 512);
    EXPECT_FALSE(SmartReadAll());
    EXPECT_EQ(d.Count(SimAtaCommand::SmartReadData), 0u);
    for (const PortAccess& a : Log()) EXPECT_FALSE(a.Direction == PortDirection::Write && a.Value == 0xD0);
    for (uint8_t b : DriveRecord.SmartData.Bytes) ASSERT_EQ(b, 0x5A);
  }
}
