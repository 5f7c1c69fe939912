// SmartCommand and the SMART operations on the current drive.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "ata/smart.h"
#include "support/ata_fixture.h"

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
  bool Result;
  int32_t Ticks;  // from the completion wait's start to its end; -1: not checked
  bool DataRead;
};

// A command's end as the drive shows it: a time-out at 16 x factor + 1
// ticks, ERR seen while busy, or completion however the drive ended it.
TEST_F(SmartCommands, CompletionOutcomes) {
  const FaultCase cases[] = {
      {"enable, drive hangs: gives up after 81 ticks",
       SimAtaCommand::SmartEnable,
       SimFaultResult::Busy,
       [] { return SmartSetEnabled(true); },
       false,
       81,
       false},
      {"auto off-line, drive hangs: 161 ticks",
       SimAtaCommand::AutoOffline,
       SimFaultResult::Busy,
       [] { return SmartSetAutoOffline(true); },
       false,
       161,
       false},
      {"read data, BSY for 200 ticks: 161 ticks, no data read",
       SimAtaCommand::SmartReadData,
       SimFaultResult::Timeout,
       [] { return SmartReadData(); },
       false,
       161,
       false},
      {"read thresholds, BSY with ERR: fails at once, no data read",
       SimAtaCommand::SmartReadThresholds,
       SimFaultResult::Error,
       [] { return SmartReadThresholds(); },
       false,
       0,
       false},
      {"read data aborted (51h): 256 words read anyway, true",
       SimAtaCommand::SmartReadData,
       SimFaultResult::Abort,
       [] { return SmartReadData(); },
       true,
       0,
       true},
      {"auto off-line aborted: completed, true",
       SimAtaCommand::AutoOffline,
       SimFaultResult::Abort,
       [] { return SmartSetAutoOffline(true); },
       true,
       0,
       false},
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
    EXPECT_EQ(c.Op(), c.Result);
    // Readings 0 and 1 start the two phases of the readiness test, 2 the
    // completion wait.
    const std::vector<uint32_t>& r = Machine.Clock.Readings;
    if (c.Ticks > 0) {
      EXPECT_EQ(static_cast<int32_t>(r.back() - r[2]), c.Ticks);
    }
    size_t words = 0;
    for (const PortAccess& a : Log()) words += a.Width == 16;
    EXPECT_EQ(words, c.DataRead ? 256u : 0u);
    if (!c.Result) {
      EXPECT_EQ(Log().back().Port, 0x1F1);  // one Error read ends a failed wait
      EXPECT_EQ(DriveRecord.SmartData.Bytes[0], 0x5A);
      EXPECT_EQ(DriveRecord.Thresholds.Bytes[0], 0x5A);
      EXPECT_EQ(reinterpret_cast<uint8_t*>(RawSmartData)[0], 0x5A);
    }
    if (c.Fault == SimFaultResult::Abort && c.DataRead) {
      for (uint8_t b : DriveRecord.SmartData.Bytes) ASSERT_EQ(b, 0);
    }
    if (c.Command == SimAtaCommand::AutoOffline) {
      EXPECT_FALSE(d.AutoOfflineEnabled());
    }
    if (c.Fault == SimFaultResult::Error) {
      EXPECT_EQ(LastError, 0x04);
    }
  }
}

// ENABLE, then thresholds, then data, in this order; both blocks copied.
TEST_F(SmartCommands, ReadAllSendsEnableThresholdsData) {
  SimDrive& d = SimAddDrive(0x1F0, 0, {.SmartEnabled = false});
  UseDrive(0x1F0, 0);
  EXPECT_TRUE(SmartReadAll());
  EXPECT_EQ(d.Commands, (std::vector<uint8_t>{0xB0, 0xB0, 0xB0}));
  std::vector<uint8_t> features;
  for (const PortAccess& a : Log()) {
    if (a.Direction == PortDirection::Write && a.Port == 0x1F1) features.push_back(static_cast<uint8_t>(a.Value));
  }
  EXPECT_EQ(features, (std::vector<uint8_t>{0xD8, 0xD1, 0xD0}));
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
