// Prolific's pass-through (PL2571/2771/2773/2775): D8h (16 bytes) sends a
// command ([1] 15h data-in or non-data, 05h data-out; [3] features; [4..5]
// 06h 7Bh; [6..9] the transfer length; [10] count; [11..13] LBA low, mid,
// high; [14] device; [15] command); D7h (with [4..5] 06h 7Bh) reads the
// registers the last command left (16 bytes: [0] status, [1] error, [2]
// count, [4] LBA low, [6] mid, [8] high, [10] device).
#include "log.h"
#include "pass_through.h"

namespace {

constexpr uint8_t SendCommand = 0xD8, ReadRegisters = 0xD7;
constexpr uint8_t DataInOrNone = 0x15, DataOut = 0x05;
constexpr uint8_t MarkFirst = 0x06, MarkSecond = 0x7B;
constexpr uint32_t RegisterBytes = 16;

class ProlificPassThrough : public PassThrough {
 public:
  bool Claims(const Bytes& cdb) const override {
    return !cdb.empty() && (cdb[0] == SendCommand || cdb[0] == ReadRegisters);
  }

  ScsiReply Run(const ScsiCommand& command, AtaTarget& drive, Log& log) override {
    const Bytes& c = command.Cdb;
    if (c.size() != 16) return RefuseField(log, "CDB length");
    if (c[4] != MarkFirst || c[5] != MarkSecond) return RefuseField(log, "no 06h 7Bh at bytes 4-5");
    if (c[0] == ReadRegisters) {
      ScsiReply reply;
      reply.DataIn.assign(RegisterBytes, 0);
      Bytes& d = reply.DataIn;
      d[0] = last_.Command;
      d[1] = last_.Features;
      d[2] = last_.Count;
      d[4] = last_.LbaLow;
      d[6] = last_.LbaMid;
      d[8] = last_.LbaHigh;
      d[10] = last_.Device;
      return reply;
    }
    if (c[1] != DataInOrNone && c[1] != DataOut) return RefuseField(log, "byte 1 neither 15h nor 05h");
    const uint32_t length = BigEndian(&c[6], 4);
    const AtaRegisters in{c[3], c[10], c[11], c[12], c[13], c[14], c[15]};
    const AtaResult r = RunLogged(drive, VendorCommand(in, c[1] == DataInOrNone, length, command.DataOut), log);
    last_ = r.Out;
    return VendorReply(r, scsi::sense_key::AbortedCommand);
  }

 private:
  AtaRegisters last_;
};

}  // namespace

std::unique_ptr<PassThrough> MakeProlificPassThrough() { return std::make_unique<ProlificPassThrough>(); }
