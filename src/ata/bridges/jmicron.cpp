// JMicron's pass-through (JM20329, JM20336, JM20337 and their kin): DFh,
// twelve bytes, the registers one byte each. The drive's registers never
// come back: GOOD stands for a command that ended ready and without error,
// CHECK CONDITION for one the drive refused, but ILLEGAL REQUEST to the CDB
// itself, which is the bridge not taking the command.
#include "ata/bridges/bridge_answer.h"
#include "ata/bridges/jmicron_ports.h"
#include "ata/pass_through_protocol.h"

namespace {

constexpr uint8_t Opcode = 0xDF;
constexpr int CdbLength = 12;
// Byte 1: the direction; from the device (and no data) 10h, to it 00h.
constexpr uint8_t DirectionIn = 0x10;
// Byte 10: the device register, the bridge's port in bit 4 (A0h port 0,
// B0h port 1).
constexpr uint8_t Port1 = 0x10;
// usbjmicron,p (Prolific PL3507): two more bytes after the twelve.
constexpr uint8_t ProlificTail[2] = {0x06, 0x7B};

int Build(const AtaTaskFile& command, AtaDataPhase phase, const BridgeSettings& bridge,
          uint8_t (&cdb)[PassThroughCdbBytes]) {
  for (uint8_t& b : cdb) b = 0;
  cdb[0] = Opcode;
  cdb[1] = DirectionIn;
  PutBigEndian16(cdb + 3, IsSectorIn(phase) ? AtaSectorBytes : 0);
  cdb[5] = command.Features;
  cdb[6] = DataInCount(command, phase);
  cdb[7] = command.LbaLow;
  cdb[8] = command.LbaMid;
  cdb[9] = command.LbaHigh;
  cdb[10] = static_cast<uint8_t>(command.Device | DeviceSelectBase | (bridge.JMicronPort != 0 ? Port1 : 0));
  cdb[11] = command.Command;
  if (!bridge.JMicronProlificForm) return CdbLength;
  cdb[12] = ProlificTail[0];
  cdb[13] = ProlificTail[1];
  return CdbLength + 2;
}

PassThroughOutcome Decode(const ScsiAnswer& answer, const uint8_t* /*registers*/, AtaDataPhase phase) {
  if (answer.Status == scsi::Good) return OutcomeWithRegisters(answer, AtaGoodStatus, 0, phase);
  if (answer.Status != scsi::CheckConditionStatus || CommandNotTaken(answer)) return {};
  // As a drive that aborts ends: 51h, ABRT.
  return OutcomeWithRegisters(answer, AtaGoodStatus | status::Err, error::Abrt, phase);
}

// Register reads: bytes 6 and 7 the address, the command FDh in byte 11.
constexpr uint8_t ReadRegisterCommand = 0xFD;
constexpr uint8_t DrivePort0 = 0x04;
constexpr uint8_t DrivePort1 = 0x40;

}  // namespace

int BuildJMicronRegisterRead(uint16_t address, uint8_t (&cdb)[PassThroughCdbBytes]) {
  for (uint8_t& b : cdb) b = 0;
  cdb[0] = Opcode;
  cdb[1] = DirectionIn;
  PutBigEndian16(cdb + 3, JMicronRegisterBytes);
  PutBigEndian16(cdb + 6, address);
  cdb[11] = ReadRegisterCommand;
  return CdbLength;
}

JMicronPorts JMicronPortsFrom(uint8_t registerValue) {
  return {(registerValue & DrivePort0) != 0, (registerValue & DrivePort1) != 0};
}

const PassThroughProtocol JMicronPassThrough = {"usbjmicron", Build, Decode, nullptr};
