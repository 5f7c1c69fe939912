// Sunplus's pass-through (F8h, 12 bytes): [2] 22h sends a command ([3] 00h
// non-data, 10h data-in, 11h data-out; [4] the length in 512-byte
// sectors; [5..11] features, count, LBA low, mid, high, device, command),
// [2] 21h reads the registers the last command left (8 bytes: [1] error,
// [2] count, [3..5] LBA low, mid, high, [6] device, [7] status). A command
// the drive ends with ERR is answered with MEDIUM ERROR.
#include "log.h"
#include "pass_through.h"

namespace {

constexpr uint8_t Opcode = 0xF8, SendCommand = 0x22, ReadRegisters = 0x21;
constexpr uint8_t NonData = 0x00, DataIn = 0x10, DataOut = 0x11;
constexpr uint32_t RegisterBytes = 8;

class SunplusPassThrough : public PassThrough {
 public:
  bool Claims(const Bytes& cdb) const override { return !cdb.empty() && cdb[0] == Opcode; }

  ScsiReply Run(const ScsiCommand& command, AtaTarget& drive, Log& log) override {
    const Bytes& c = command.Cdb;
    if (c.size() != 12) return RefuseField(log, "CDB length");
    if (c[2] == ReadRegisters) {
      ScsiReply reply;
      reply.DataIn = {
          0, last_.Features, last_.Count, last_.LbaLow, last_.LbaMid, last_.LbaHigh, last_.Device, last_.Command};
      reply.DataIn.resize(RegisterBytes);
      return reply;
    }
    if (c[2] != SendCommand) return RefuseField(log, "byte 2 neither 21h nor 22h");
    if (c[3] != NonData && c[3] != DataIn && c[3] != DataOut) return RefuseField(log, "byte 3 direction");
    const uint32_t length = c[3] == NonData ? 0 : c[4] * scsi::BlockBytes;
    const AtaRegisters in{c[5], c[6], c[7], c[8], c[9], c[10], c[11]};
    const AtaResult r = RunLogged(drive, VendorCommand(in, c[3] == DataIn, length, command.DataOut), log);
    last_ = r.Out;
    return VendorReply(r, scsi::sense_key::MediumError);
  }

 private:
  AtaRegisters last_;
};

}  // namespace

std::unique_ptr<PassThrough> MakeSunplusPassThrough() { return std::make_unique<SunplusPassThrough>(); }
