// Cypress's ATA Command Block (CY7C68300, ATACB): sixteen bytes under a
// vendor signature. The register-select mask names the registers written;
// bit 0 of byte 2 reads the task file back instead of sending a command
// (eight bytes: Alternate Status, then Error to Status as at 1F1h-1F7h).
#include "ata/bridges/bridge_answer.h"
#include "ata/pass_through_protocol.h"

namespace {

constexpr int CdbLength = 16;
constexpr uint8_t Subcommand = 0x24;
// Byte 2: bit 7 for IDENTIFY DEVICE (and PACKET IDENTIFY), bit 0 to read
// the task file back.
constexpr uint8_t IdentifyFlag = 0x80;
constexpr uint8_t ReadTaskFile = 0x01;
// Byte 3: every register of the 28-bit task file but Device/Head, which the
// bridge sets itself (bit n for register n, bit 0 Device Control).
constexpr uint8_t RegisterSelect = 0xBE;
constexpr uint32_t RegisterBytes = 8;
constexpr int ReplyError = 1;
constexpr int ReplyStatus = 7;

int Build(const AtaTaskFile& command, AtaDataPhase phase, const BridgeSettings& bridge,
          uint8_t (&cdb)[PassThroughCdbBytes]) {
  for (uint8_t& b : cdb) b = 0;
  cdb[0] = bridge.CypressSignature;
  cdb[1] = Subcommand;
  cdb[2] = command.Command == command::IdentifyDevice ? IdentifyFlag : 0;
  cdb[3] = RegisterSelect;
  cdb[4] = IsSectorIn(phase) ? 1 : 0;
  cdb[5] = 0;  // Device Control
  cdb[6] = command.Features;
  cdb[7] = DataInCount(command, phase);
  cdb[8] = command.LbaLow;
  cdb[9] = command.LbaMid;
  cdb[10] = command.LbaHigh;
  cdb[11] = 0;  // Device/Head, left to the bridge by the mask
  cdb[12] = command.Command;
  return CdbLength;
}

int BuildRegisterRead(const BridgeSettings& bridge, uint8_t (&cdb)[PassThroughCdbBytes], uint32_t& replyBytes) {
  for (uint8_t& b : cdb) b = 0;
  cdb[0] = bridge.CypressSignature;
  cdb[1] = Subcommand;
  cdb[2] = ReadTaskFile;
  replyBytes = RegisterBytes;
  return CdbLength;
}

PassThroughOutcome Decode(const ScsiAnswer& answer, const uint8_t* registers, AtaDataPhase phase) {
  return OutcomeFromRegisterReply(answer, registers, ReplyStatus, ReplyError, phase);
}

}  // namespace

const PassThroughProtocol CypressPassThrough = {"usbcypress", Build, Decode, BuildRegisterRead};
