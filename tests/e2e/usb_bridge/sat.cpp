// SAT's ATA PASS-THROUGH as a SAT bridge answers it: the 16-byte form (85h)
// or the 12-byte one (A1h), the length from T_LENGTH and BYT_BLOK, and the
// registers in an ATA Status Return descriptor (descriptor-format sense,
// 72h) when CK_COND asks for them (RECOVERED ERROR, ATA PASS-THROUGH
// INFORMATION AVAILABLE) or the drive ends the command with ERR or DF
// (ABORTED COMMAND), as libata's own translation does.
#include "log.h"
#include "pass_through.h"

namespace {

constexpr uint8_t Sat16 = 0x85, Sat12 = 0xA1;
// Byte 2 of both forms.
constexpr uint8_t CkCond = 0x20, TDirIn = 0x08, BytBlok = 0x04, TLengthMask = 0x03;
enum TLength { NoData = 0, InFeatures = 1, InCount = 2 };
constexpr uint8_t ExtendBit = 0x01;

class SatPassThrough : public PassThrough {
 public:
  explicit SatPassThrough(int cdbBytes) : bytes_(cdbBytes), opcode_(cdbBytes == 16 ? Sat16 : Sat12) {}
  bool Claims(const Bytes& cdb) const override { return !cdb.empty() && cdb[0] == opcode_; }

  ScsiReply Run(const ScsiCommand& command, AtaTarget& drive, Log& log) override {
    const Bytes& c = command.Cdb;
    if (static_cast<int>(c.size()) != bytes_) return RefuseField(log, "CDB length");
    AtaCommand ata;
    const uint8_t protocol = (c[1] >> 1) & 0x0F;
    if (protocol < 3 || protocol > 6) return RefuseField(log, "PROTOCOL not non-data, PIO or DMA");
    ata.Protocol = static_cast<AtaProtocol>(protocol);
    const uint8_t flags = c[2];
    ata.DataIn = flags & TDirIn;
    if (bytes_ == 16) {
      ata.Extend = c[1] & ExtendBit;
      ata.In = {c[4], c[6], c[8], c[10], c[12], c[13], c[14]};
      ata.HighIn = {c[3], c[5], c[7], c[9], c[11], 0, 0};
    } else {
      ata.In = {c[3], c[4], c[5], c[6], c[7], c[8], c[9]};
    }
    uint32_t length = 0;
    switch (flags & TLengthMask) {
      case NoData: break;
      case InFeatures: length = ata.In.Features | (ata.Extend ? ata.HighIn.Features << 8 : 0); break;
      case InCount: length = ata.In.Count | (ata.Extend ? ata.HighIn.Count << 8 : 0); break;
      default: return RefuseField(log, "T_LENGTH 3 (no TPSIU field here)");
    }
    if (flags & BytBlok) length *= scsi::BlockBytes;
    if (ata.Protocol == AtaProtocol::NonData) length = 0;
    if (ata.Protocol == AtaProtocol::PioIn && (!ata.DataIn || length == 0))
      return RefuseField(log, "PIO data-in without T_DIR or a length");
    if (ata.Protocol == AtaProtocol::PioOut && (ata.DataIn || length == 0))
      return RefuseField(log, "PIO data-out with T_DIR or without a length");
    ata.DataBytes = length;
    if (!ata.DataIn) ata.DataOut = command.DataOut;

    const AtaResult r = RunLogged(drive, ata, log);
    ScsiReply reply;
    reply.DataIn = r.DataIn;
    if (!r.Reached) return CheckCondition(scsi::sense_key::AbortedCommand, scsi::asc::None);
    if (r.Failed() || (flags & CkCond)) {
      reply.Status = scsi::status::CheckCondition;
      reply.Sense =
          r.Failed()
              ? StatusReturnSense(scsi::sense_key::AbortedCommand, scsi::asc::None, r, ata.Extend)
              : StatusReturnSense(
                    scsi::sense_key::RecoveredError, scsi::asc::AtaPassThroughInformationAvailable, r, ata.Extend);
    }
    return reply;
  }

 private:
  int bytes_;
  uint8_t opcode_;
};

}  // namespace

std::unique_ptr<PassThrough> MakeSatPassThrough(int cdbBytes) { return std::make_unique<SatPassThrough>(cdbBytes); }
