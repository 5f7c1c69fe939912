// Sunplus's pass-through (SPIF215, SPIF225): F8h, twelve bytes; 22h in byte
// 2 carries the command, 21h reads the drive's registers back afterwards
// (eight bytes). An ATA error comes back as MEDIUM ERROR with the registers
// still to be read; ILLEGAL REQUEST to the CDB is the bridge not taking it.
#include "ata/bridges/bridge_answer.h"
#include "ata/pass_through_protocol.h"

namespace {

constexpr uint8_t Opcode = 0xF8;
constexpr int CdbLength = 12;
constexpr uint8_t Command = 0x22;
constexpr uint8_t ReadRegisters = 0x21;
// Byte 3: no data 00h, from the device 10h; byte 4 the length in sectors.
constexpr uint8_t DataIn = 0x10;
constexpr uint32_t RegisterBytes = 8;
// The register reply: Error at 1, Status at 7.
constexpr int ReplyError = 1;
constexpr int ReplyStatus = 7;

int Build(const AtaTaskFile& command, AtaDataPhase phase, const BridgeSettings& /*bridge*/,
          uint8_t (&cdb)[PassThroughCdbBytes]) {
  for (uint8_t& b : cdb) b = 0;
  cdb[0] = Opcode;
  cdb[2] = Command;
  cdb[3] = IsSectorIn(phase) ? DataIn : 0;
  cdb[4] = IsSectorIn(phase) ? 1 : 0;
  cdb[5] = command.Features;
  cdb[6] = DataInCount(command, phase);
  cdb[7] = command.LbaLow;
  cdb[8] = command.LbaMid;
  cdb[9] = command.LbaHigh;
  cdb[10] = static_cast<uint8_t>(command.Device | DeviceSelectBase);
  cdb[11] = command.Command;
  return CdbLength;
}

int BuildRegisterRead(const BridgeSettings& /*bridge*/, uint8_t (&cdb)[PassThroughCdbBytes], uint32_t& replyBytes) {
  for (uint8_t& b : cdb) b = 0;
  cdb[0] = Opcode;
  cdb[2] = ReadRegisters;
  replyBytes = RegisterBytes;
  return CdbLength;
}

PassThroughOutcome Decode(const ScsiAnswer& answer, const uint8_t* registers, AtaDataPhase phase) {
  return OutcomeFromRegisterReply(answer, registers, ReplyStatus, ReplyError, phase);
}

}  // namespace

const PassThroughProtocol SunplusPassThrough = {"usbsunplus", Build, Decode, BuildRegisterRead};
