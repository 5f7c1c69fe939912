// The USB bridges' own pass-through protocols and SAT's 12-byte form: the
// CDB of each command the program sends, the register read where the
// protocol has one, and what each kind of answer means. The layouts are
// those smartctl sends (its usbjmicron, usbsunplus, usbcypress,
// usbprolific and sat,12 device types).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ata/pass_through_protocol.h"
#include "support/hex_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

const AtaTaskFile Identify{0, 0, 0, 0, 0, 0xA0, 0xEC, 0};
const AtaTaskFile ReadData{0xD0, 0, 0, 0x4F, 0xC2, 0xA0, 0xB0, 0};
const AtaTaskFile OfflineOn{0xDB, 0xF8, 0, 0x4F, 0xC2, 0xA0, 0xB0, 0};

std::string Cdb(const PassThroughProtocol& protocol, const AtaTaskFile& command, AtaDataPhase phase,
                const BridgeSettings& bridge = {}) {
  uint8_t cdb[PassThroughCdbBytes];
  const int length = protocol.BuildCdb(command, phase, bridge, cdb);
  return HexBytes(cdb, static_cast<size_t>(length));
}

}  // namespace

TEST(BridgeProtocols, EachCommandsCdb) {
  BridgeSettings port1;
  port1.JMicronPort = 1;
  BridgeSettings pl3507;
  pl3507.JMicronProlificForm = true;
  BridgeSettings cypress2a;
  cypress2a.CypressSignature = 0x2A;
  const struct {
    const char* Name;
    std::string Got;
    const char* Cdb;
  } cases[] = {
      {"SAT-12 IDENTIFY",
       Cdb(SatPassThrough12, Identify, AtaDataPhase::SectorIn),
       "A1 08 0E 00 01 00 00 00 A0 EC 00 00"},
      {"SAT-12 READ DATA",
       Cdb(SatPassThrough12, ReadData, AtaDataPhase::SectorIn),
       "A1 08 0E D0 01 00 4F C2 A0 B0 00 00"},
      {"SAT-12 off-line on",
       Cdb(SatPassThrough12, OfflineOn, AtaDataPhase::None),
       "A1 06 20 DB F8 00 4F C2 A0 B0 00 00"},
      {"SAT-16 IDENTIFY",
       Cdb(SatPassThrough16, Identify, AtaDataPhase::SectorIn),
       "85 08 0E 00 00 00 01 00 00 00 00 00 00 A0 EC 00"},
      {"JMicron IDENTIFY, port 0",
       Cdb(JMicronPassThrough, Identify, AtaDataPhase::SectorIn),
       "DF 10 00 02 00 00 01 00 00 00 A0 EC"},
      {"JMicron READ DATA, port 1",
       Cdb(JMicronPassThrough, ReadData, AtaDataPhase::SectorIn, port1),
       "DF 10 00 02 00 D0 01 00 4F C2 B0 B0"},
      {"JMicron off-line on",
       Cdb(JMicronPassThrough, OfflineOn, AtaDataPhase::None),
       "DF 10 00 00 00 DB F8 00 4F C2 A0 B0"},
      {"JMicron in the PL3507 form",
       Cdb(JMicronPassThrough, OfflineOn, AtaDataPhase::None, pl3507),
       "DF 10 00 00 00 DB F8 00 4F C2 A0 B0 06 7B"},
      {"Sunplus IDENTIFY",
       Cdb(SunplusPassThrough, Identify, AtaDataPhase::SectorIn),
       "F8 00 22 10 01 00 01 00 00 00 A0 EC"},
      {"Sunplus off-line on",
       Cdb(SunplusPassThrough, OfflineOn, AtaDataPhase::None),
       "F8 00 22 00 00 DB F8 00 4F C2 A0 B0"},
      {"Cypress IDENTIFY",
       Cdb(CypressPassThrough, Identify, AtaDataPhase::SectorIn),
       "24 24 80 BE 01 00 00 01 00 00 00 00 EC 00 00 00"},
      {"Cypress READ DATA, signature 2Ah",
       Cdb(CypressPassThrough, ReadData, AtaDataPhase::SectorIn, cypress2a),
       "2A 24 00 BE 01 00 D0 01 00 4F C2 00 B0 00 00 00"},
      {"Cypress off-line on",
       Cdb(CypressPassThrough, OfflineOn, AtaDataPhase::None),
       "24 24 00 BE 00 00 DB F8 00 4F C2 00 B0 00 00 00"},
      {"Prolific IDENTIFY",
       Cdb(ProlificPassThrough, Identify, AtaDataPhase::SectorIn),
       "D8 15 00 00 06 7B 00 00 02 00 01 00 00 00 A0 EC"},
      {"Prolific off-line on",
       Cdb(ProlificPassThrough, OfflineOn, AtaDataPhase::None),
       "D8 15 00 DB 06 7B 00 00 00 00 F8 00 4F C2 A0 B0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Got, c.Cdb);
  }
}

// The command that reads the registers back, where a protocol has one, and
// the bytes it brings.
TEST(BridgeProtocols, RegisterReads) {
  const struct {
    const char* Name;
    const PassThroughProtocol& Protocol;
    const char* Cdb;
    uint32_t ReplyBytes;
  } cases[] = {
      {"Sunplus", SunplusPassThrough, "F8 00 21 00 00 00 00 00 00 00 00 00", 8},
      {"Cypress", CypressPassThrough, "24 24 01 00 00 00 00 00 00 00 00 00 00 00 00 00", 8},
      {"Prolific", ProlificPassThrough, "D7 00 00 00 06 7B 00 00 00 00 00 00 00 00 00 00", 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_NE(c.Protocol.BuildRegisterRead, nullptr);
    uint8_t cdb[PassThroughCdbBytes];
    uint32_t replyBytes = 0;
    const int length = c.Protocol.BuildRegisterRead(BridgeSettings{}, cdb, replyBytes);
    EXPECT_EQ(HexBytes(cdb, static_cast<size_t>(length)), c.Cdb);
    EXPECT_EQ(replyBytes, c.ReplyBytes);
  }
  EXPECT_EQ(SatPassThrough16.BuildRegisterRead, nullptr);
  EXPECT_EQ(SatPassThrough12.BuildRegisterRead, nullptr);
  EXPECT_EQ(JMicronPassThrough.BuildRegisterRead, nullptr);
}

// What each answer says: the drive's registers as the port way's waits
// leave them, a refusal by the drive, or the bridge not taking the command.
TEST(BridgeProtocols, WhatEachAnswerMeans) {
  const Bytes illegalOpcode = {0x70, 0, 0x05, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x20, 0x00};
  const Bytes mediumError = {0x70, 0, 0x03, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x11, 0x00};
  const Bytes sunplusAbort = {0x00, 0x04, 0x00, 0x00, 0x4F, 0xC2, 0xA0, 0x51};
  const Bytes sunplusGood = {0x00, 0x00, 0x00, 0x00, 0x4F, 0xC2, 0xA0, 0x50};
  const Bytes cypressGood = {0x50, 0x00, 0x00, 0x00, 0x4F, 0xC2, 0xA0, 0x50};
  const Bytes prolificAbort = {0x51, 0x04, 0, 0, 0, 0, 0x4F, 0, 0xC2, 0, 0xA0, 0, 0, 0, 0, 0};
  const struct {
    const char* Name;
    const PassThroughProtocol& Protocol;
    uint8_t ScsiStatus;
    Bytes Sense;
    int32_t Residual;
    const Bytes* Registers;
    AtaDataPhase Phase;
    bool Answered;
    uint8_t Status, Error;
    bool DataComplete;
  } cases[] = {
      {"JMicron GOOD: ready, no error",
       JMicronPassThrough,
       0x00,
       {},
       0,
       nullptr,
       AtaDataPhase::SectorIn,
       true,
       0x50,
       0x00,
       true},
      {"JMicron GOOD, nothing moved",
       JMicronPassThrough,
       0x00,
       {},
       512,
       nullptr,
       AtaDataPhase::SectorIn,
       true,
       0x50,
       0x00,
       false},
      {"JMicron CHECK CONDITION: the drive refused",
       JMicronPassThrough,
       0x02,
       mediumError,
       0,
       nullptr,
       AtaDataPhase::None,
       true,
       0x51,
       0x04,
       false},
      {"JMicron ILLEGAL REQUEST: the bridge took no such command",
       JMicronPassThrough,
       0x02,
       illegalOpcode,
       0,
       nullptr,
       AtaDataPhase::None,
       false,
       0x00,
       0x00,
       false},
      {"Sunplus GOOD with its registers",
       SunplusPassThrough,
       0x00,
       {},
       0,
       &sunplusGood,
       AtaDataPhase::SectorIn,
       true,
       0x50,
       0x00,
       true},
      {"Sunplus MEDIUM ERROR: the drive's abort in its registers",
       SunplusPassThrough,
       0x02,
       mediumError,
       0,
       &sunplusAbort,
       AtaDataPhase::None,
       true,
       0x51,
       0x04,
       false},
      {"Sunplus without registers",
       SunplusPassThrough,
       0x00,
       {},
       0,
       nullptr,
       AtaDataPhase::None,
       false,
       0x00,
       0x00,
       false},
      {"Sunplus ILLEGAL REQUEST",
       SunplusPassThrough,
       0x02,
       illegalOpcode,
       0,
       &sunplusGood,
       AtaDataPhase::None,
       false,
       0x00,
       0x00,
       false},
      {"Cypress GOOD with the task file",
       CypressPassThrough,
       0x00,
       {},
       0,
       &cypressGood,
       AtaDataPhase::SectorIn,
       true,
       0x50,
       0x00,
       true},
      {"Prolific: the drive's abort in the register reply",
       ProlificPassThrough,
       0x02,
       mediumError,
       0,
       &prolificAbort,
       AtaDataPhase::None,
       true,
       0x51,
       0x04,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const ScsiAnswer answer{c.ScsiStatus, c.Sense.data(), static_cast<int>(c.Sense.size()), c.Residual};
    const PassThroughOutcome got = c.Protocol.Decode(answer, c.Registers ? c.Registers->data() : nullptr, c.Phase);
    EXPECT_EQ(got.Answered, c.Answered);
    EXPECT_EQ(got.Status, c.Status);
    EXPECT_EQ(got.Error, c.Error);
    EXPECT_EQ(got.DataComplete, c.DataComplete);
  }
}
