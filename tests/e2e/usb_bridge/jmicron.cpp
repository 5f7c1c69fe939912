// JMicron's pass-through (DFh, 12 bytes), and the Prolific PL3507's form
// of it (14 bytes, 06h 7Bh appended): [1] 10h data-in or non-data, 00h
// data-out; [3..4] the transfer length; [5..11] features, count, LBA low,
// mid, high, device (A0h port 0, B0h port 1) and command. Command FDh reads
// the bridge's own registers instead ([6..7] the address): 720Fh tells
// which port has a drive (04h: port 0, 40h: port 1); a command to the
// other port is aborted, as no drive answers it. No registers come back with a
// command: GOOD when the drive ended it without ERR, else CHECK CONDITION;
// but SMART RETURN STATUS, non-data on the drive, is asked for with one
// byte in, which is the LBA High register the drive left (C2h: good, 2Ch:
// threshold exceeded).
#include <string>

#include "log.h"
#include "pass_through.h"

namespace {

constexpr uint8_t Opcode = 0xDF, ReadBridgeRegister = 0xFD;
constexpr uint8_t DataInOrNone = 0x10, DataOut = 0x00;
constexpr uint8_t TailFirst = 0x06, TailSecond = 0x7B;
constexpr uint16_t PortsRegister = 0x720F;
constexpr uint8_t DriveOnPort0 = 0x04, DriveOnPort1 = 0x40;
constexpr uint8_t PortBit = 0x10;

class JMicronPassThrough : public PassThrough {
 public:
  JMicronPassThrough(bool prolificTail, int drivePort) : tail_(prolificTail), drivePort_(drivePort) {}
  bool Claims(const Bytes& cdb) const override { return !cdb.empty() && cdb[0] == Opcode; }

  ScsiReply Run(const ScsiCommand& command, AtaTarget& drive, Log& log) override {
    const Bytes& c = command.Cdb;
    if (c.size() != (tail_ ? 14u : 12u)) return RefuseField(log, "CDB length");
    if (tail_ && (c[12] != TailFirst || c[13] != TailSecond)) return RefuseField(log, "no 06h 7Bh tail");
    if (c[1] != DataInOrNone && c[1] != DataOut) return RefuseField(log, "byte 1 neither 10h nor 00h");
    const uint32_t length = BigEndian(&c[3], 2);
    if (c[11] == ReadBridgeRegister) return ReadRegister(BigEndian(&c[6], 2), length, log);
    if ((c[10] & 0xA0) != 0xA0) return RefuseField(log, "device byte without A0h");
    const int port = (c[10] & PortBit) ? 1 : 0;
    if (port != drivePort_) {
      log.Line("no drive on port " + std::to_string(port));
      return CheckCondition(scsi::sense_key::AbortedCommand, scsi::asc::None);
    }
    const AtaRegisters in{c[5], c[6], c[7], c[8], c[9], c[10], c[11]};
    const bool status = in.Command == AtaSmart && in.Features == SmartReturnStatus;
    if (status && (c[1] != DataInOrNone || length != 1)) return RefuseField(log, "SMART RETURN STATUS not 1 byte in");
    const AtaResult r =
        RunLogged(drive, VendorCommand(in, c[1] == DataInOrNone, status ? 0 : length, command.DataOut), log);
    if (r.Failed()) return CheckCondition(scsi::sense_key::AbortedCommand, scsi::asc::None);
    ScsiReply reply;
    reply.DataIn = status ? Bytes{r.Out.LbaHigh} : r.DataIn;
    return reply;
  }

 private:
  ScsiReply ReadRegister(uint32_t address, uint32_t length, Log& log) {
    if (address != PortsRegister || length != 1) return RefuseField(log, "bridge register not emulated");
    ScsiReply reply;
    reply.DataIn = {drivePort_ == 0 ? DriveOnPort0 : DriveOnPort1};
    return reply;
  }

  bool tail_;
  int drivePort_;
};

}  // namespace

std::unique_ptr<PassThrough> MakeJMicronPassThrough(bool prolificTail, int drivePort) {
  return std::make_unique<JMicronPassThrough>(prolificTail, drivePort);
}
