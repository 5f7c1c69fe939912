#pragma once
// A fresh simulated PC and a zeroed ATA layer for each test, and the port
// log as the tests read it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ata/drive_record.h"
#include "platform/sim/model/sim_machine.h"
#include "support/port_accesses.h"
#include "support/port_rules.h"

class AtaFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SimReset();
    AtaStartup();
  }
  // The program never touches register 3, a control block, or a register
  // the wrong way, whatever a test does to it.
  void TearDown() override { EXPECT_EQ(DescribeViolations(PortViolations()), ""); }
};

inline const std::vector<PortAccess>& Log() { return Machine.Ports.Accesses; }

// The accesses from index `from` on are exactly `expected` (ticks aside).
inline ::testing::AssertionResult LogIs(const std::vector<PortAccess>& expected, size_t from = 0) {
  const std::vector<PortAccess>& log = Log();
  bool same = log.size() - from == expected.size();
  for (size_t i = 0; same && i < expected.size(); ++i) same = SameAccess(log[from + i], expected[i]);
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected:\n"
                                       << DescribePortLog(expected) << "actual:\n"
                                       << DescribePortLog(log, from);
}

// A run of the same access.
inline std::vector<PortAccess> Repeat(const PortAccess& access, size_t count) {
  return std::vector<PortAccess>(count, access);
}

inline std::vector<PortAccess> operator+(std::vector<PortAccess> a, const std::vector<PortAccess>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline size_t CountWrites() {
  size_t n = 0;
  for (const PortAccess& a : Log()) n += a.Direction == PortDirection::Write;
  return n;
}

// Ticks between the first and the last reading a call took.
inline int32_t ReadingSpan() {
  const std::vector<uint32_t>& r = Machine.Clock.Readings;
  return r.empty() ? 0 : static_cast<int32_t>(r.back() - r.front());
}

// A drive stuck busy since before the test began.
inline void Hang(SimDrive& d) {
  d.Phase = SimDrivePhase::Hung;
  d.Status = 0x80;
}

inline void UseDrive(uint16_t base, uint8_t unit) {
  DriveRecord.BasePort = base;
  DriveRecord.Unit = unit;
}

// The words a drive delivers for a sector, as a log of Data reads.
inline std::vector<PortAccess> SectorReads(uint16_t base, const std::array<uint8_t, 512>& sector) {
  std::vector<PortAccess> reads;
  for (int i = 0; i < 256; ++i) {
    reads.push_back(LogReadWord(base, static_cast<uint16_t>(sector[2 * i] | sector[2 * i + 1] << 8)));
  }
  return reads;
}
