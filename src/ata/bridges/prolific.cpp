// Prolific's pass-through (PL2571, PL2773, PL3507's own form): D8h, sixteen
// bytes with the signature 06h 7Bh in bytes 4 and 5; D7h reads the drive's
// registers back afterwards (sixteen bytes, a register in every other byte).
#include "ata/bridges/bridge_answer.h"
#include "ata/pass_through_protocol.h"

namespace {

constexpr uint8_t Opcode = 0xD8;
constexpr uint8_t ReadRegistersOpcode = 0xD7;
constexpr int CdbLength = 16;
// Byte 1: from the device and no data 15h, to the device 05h.
constexpr uint8_t DirectionIn = 0x15;
constexpr uint8_t Signature[2] = {0x06, 0x7B};
constexpr uint32_t RegisterBytes = 16;
constexpr int ReplyStatus = 0;
constexpr int ReplyError = 1;

void PutSignature(uint8_t (&cdb)[PassThroughCdbBytes]) {
  cdb[4] = Signature[0];
  cdb[5] = Signature[1];
}

int Build(const AtaTaskFile& command, AtaDataPhase phase, const BridgeSettings& /*bridge*/,
          uint8_t (&cdb)[PassThroughCdbBytes]) {
  for (uint8_t& b : cdb) b = 0;
  cdb[0] = Opcode;
  cdb[1] = DirectionIn;
  cdb[3] = command.Features;
  PutSignature(cdb);
  PutBigEndian32(cdb + 6, IsSectorIn(phase) ? AtaSectorBytes : 0);
  cdb[10] = DataInCount(command, phase);
  cdb[11] = command.LbaLow;
  cdb[12] = command.LbaMid;
  cdb[13] = command.LbaHigh;
  cdb[14] = static_cast<uint8_t>(command.Device | DeviceSelectBase);
  cdb[15] = command.Command;
  return CdbLength;
}

int BuildRegisterRead(const BridgeSettings& /*bridge*/, uint8_t (&cdb)[PassThroughCdbBytes], uint32_t& replyBytes) {
  for (uint8_t& b : cdb) b = 0;
  cdb[0] = ReadRegistersOpcode;
  PutSignature(cdb);
  replyBytes = RegisterBytes;
  return CdbLength;
}

PassThroughOutcome Decode(const ScsiAnswer& answer, const uint8_t* registers, AtaDataPhase phase) {
  return OutcomeFromRegisterReply(answer, registers, ReplyStatus, ReplyError, phase);
}

}  // namespace

const PassThroughProtocol ProlificPassThrough = {"usbprolific", Build, Decode, BuildRegisterRead};
