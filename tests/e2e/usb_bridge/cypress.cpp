// Cypress's ATACB (16 bytes): [0] the signature 24h, [1] 24h; [2] bit 0
// reads the task file instead of sending a command (8 bytes: device
// control/alternate status, then error, count, LBA low, mid, high, device
// and status), bit 7 marks an IDENTIFY (DEVICE or PACKET DEVICE); [3] which registers to write (bit 0
// device control, 1 features ... 6 device, 7 command); [4] the transfer
// block count; [5..12] device control, features, count, LBA low, mid,
// high, device, command. No length field: the data phase is the host's
// transfer length, in the host's direction. A register left out keeps what
// the task file held.
#include "log.h"
#include "pass_through.h"

namespace {

constexpr uint8_t Signature = 0x24, Subcommand = 0x24;
constexpr uint8_t TaskFileRead = 0x01, IdentifyFlag = 0x80;
constexpr uint8_t IdentifyDevice = 0xEC, IdentifyPacketDevice = 0xA1;
constexpr uint32_t TaskFileBytes = 8;

class CypressPassThrough : public PassThrough {
 public:
  bool Claims(const Bytes& cdb) const override {
    return cdb.size() >= 2 && cdb[0] == Signature && cdb[1] == Subcommand;
  }

  ScsiReply Run(const ScsiCommand& command, AtaTarget& drive, Log& log) override {
    const Bytes& c = command.Cdb;
    if (c.size() != 16) return RefuseField(log, "CDB length");
    if (c[2] & TaskFileRead) {
      ScsiReply reply;
      reply.DataIn = {taskFile_.Command,
                      taskFile_.Features,
                      taskFile_.Count,
                      taskFile_.LbaLow,
                      taskFile_.LbaMid,
                      taskFile_.LbaHigh,
                      taskFile_.Device,
                      taskFile_.Command};
      reply.DataIn.resize(TaskFileBytes);
      return reply;
    }
    const uint8_t select = c[3];
    AtaRegisters in = written_;
    const uint8_t* value = &c[6];
    uint8_t* field[] = {&in.Features, &in.Count, &in.LbaLow, &in.LbaMid, &in.LbaHigh, &in.Device, &in.Command};
    for (int bit = 1; bit <= 7; ++bit)
      if (select & (1 << bit)) *field[bit - 1] = value[bit - 1];
    if (!(select & 0x80)) return RefuseField(log, "register select without the command register");
    const bool identify = in.Command == IdentifyDevice || in.Command == IdentifyPacketDevice;
    if (static_cast<bool>(c[2] & IdentifyFlag) != identify) return RefuseField(log, "byte 2 bit 7 without IDENTIFY");
    written_ = in;
    const AtaResult r =
        RunLogged(drive, VendorCommand(in, command.DataIn, command.TransferBytes, command.DataOut), log);
    taskFile_ = r.Out;
    return VendorReply(r, scsi::sense_key::AbortedCommand);
  }

 private:
  AtaRegisters written_{0, 0, 0, 0, 0, 0xA0, 0};
  AtaRegisters taskFile_;
};

}  // namespace

std::unique_ptr<PassThrough> MakeCypressPassThrough() { return std::make_unique<CypressPassThrough>(); }
