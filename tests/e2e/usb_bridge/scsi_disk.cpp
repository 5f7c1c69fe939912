/*
 * Answers a host's commands to a write-protected disk. Run picks a handler by the opcode, and the
 * handler builds the whole reply from the drive's size, its sectors or the names given at
 * construction. What cannot be served comes back as CHECK CONDITION with a sense code for the
 * reason. Nothing is kept from one command to the next.
 */
#include "scsi_disk.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "log.h"

namespace {

using namespace scsi;

constexpr uint8_t InquiryEvpd = 0x01;
constexpr uint8_t ModeSenseAllPages = 0x3F, CachingPage = 0x08, CachingPageBytes = 0x12;
constexpr uint8_t WriteProtect = 0x80;  // the mode header's device-specific parameter
constexpr uint8_t PageCodeMask = 0x3F;
// The largest READ the bridge takes at once (usb-storage asks for 120 KiB
// at most on USB 2.0).
constexpr uint32_t MaxReadBlocks = 2048;

// Fills a fixed-width INQUIRY field: short text is padded with spaces, long text is cut, and no
// terminator is written.
void PutPadded(uint8_t* out, const char* text, size_t width) {
  std::memset(out, ' ', width);
  std::memcpy(out, text, std::min(width, std::strlen(text)));
}

}  // namespace

// The CDB has to be as long as its opcode calls for, since fields are read at fixed offsets:
// READ(16) reaches byte 13.
ScsiReply ScsiDisk::Run(const ScsiCommand& command, Log& log) const {
  const Bytes& c = command.Cdb;
  switch (c[0]) {
    // These are answered GOOD without touching the drive; VERIFY compares nothing.
    case op::TestUnitReady:
    case op::SynchronizeCache10:
    case op::StartStopUnit:
    case op::PreventAllowMediumRemoval:
    case op::Verify10: return {};
    case op::Inquiry: return Inquiry(c);
    case op::ReadCapacity10: return ReadCapacity10();
    case op::ServiceActionIn16:
      // The service action is the low five bits of byte 1; a different one leaves the switch and
      // is refused like an unknown opcode.
      if ((c[1] & 0x1F) == op::ReadCapacity16ServiceAction) return ReadCapacity16(c);
      break;
    case op::ModeSense6:
    case op::ModeSense10: return ModeSense(c);
    case op::Read10: return Read(BigEndian(&c[2], 4), BigEndian(&c[7], 2));
    case op::Read16: return Read(BigEndian64(&c[2]), BigEndian(&c[10], 4));
    case op::Write10:
    case op::Write16:
    case op::ModeSelect6: return CheckCondition(sense_key::DataProtect, asc::WriteProtected);
    default: break;
  }
  log.Line("unknown command: invalid operation code");
  return CheckCondition(sense_key::IllegalRequest, asc::InvalidOperationCode);
}

// A disk, not removable, of SPC-2, with the bridge's names.
ScsiReply ScsiDisk::Inquiry(const Bytes& cdb) const {
  if (cdb[1] & InquiryEvpd) return CheckCondition(sense_key::IllegalRequest, asc::InvalidFieldInCdb);
  ScsiReply r;
  r.DataIn.assign(36, 0);
  uint8_t* d = r.DataIn.data();
  d[2] = 0x04;  // SPC-2
  d[3] = 0x02;  // response data format
  // Additional length: the 31 bytes that follow byte 4.
  d[4] = 36 - 5;
  PutPadded(d + 8, vendor_, 8);
  PutPadded(d + 16, product_, 16);
  char revision[8];
  // A 16-bit value always gives four hex digits, so 0x0100 reads "0100" and fills the field
  // exactly.
  std::snprintf(revision, sizeof revision, "%04x", revision_);
  PutPadded(d + 32, revision, 4);
  const uint32_t allocation = BigEndian(&cdb[3], 2);
  // The allocation length can only shorten the reply: 5 returns the first five bytes, 255 all 36.
  if (allocation < r.DataIn.size()) r.DataIn.resize(allocation);
  return r;
}

ScsiReply ScsiDisk::ReadCapacity10() const {
  ScsiReply r;
  r.DataIn.assign(8, 0);
  const uint64_t last = drive_.Sectors() - 1;
  // The field holds the last block's address, not the count. FFFFFFFFh tells the host that the
  // disk is too large for it and to ask with READ CAPACITY(16).
  PutBigEndian(&r.DataIn[0], std::min<uint64_t>(last, 0xFFFFFFFF), 4);
  PutBigEndian(&r.DataIn[4], BlockBytes, 4);
  return r;
}

ScsiReply ScsiDisk::ReadCapacity16(const Bytes& cdb) const {
  ScsiReply r;
  r.DataIn.assign(32, 0);
  PutBigEndian(&r.DataIn[0], drive_.Sectors() - 1, 8);
  PutBigEndian(&r.DataIn[8], BlockBytes, 4);
  const uint32_t allocation = BigEndian(&cdb[10], 4);
  if (allocation < r.DataIn.size()) r.DataIn.resize(allocation);
  return r;
}

// The caching page (write cache off) alone, no block descriptor; the
// header says write-protected.
ScsiReply ScsiDisk::ModeSense(const Bytes& cdb) const {
  const bool ten = cdb[0] == op::ModeSense10;
  const uint8_t page = cdb[2] & PageCodeMask;
  if (page != ModeSenseAllPages && page != CachingPage)
    return CheckCondition(sense_key::IllegalRequest, asc::InvalidFieldInCdb);
  const size_t header = ten ? 8 : 4;
  ScsiReply r;
  // The page is 2 + 18 bytes, so the reply is 24 bytes with the 4-byte header and 28 with the
  // 8-byte one.
  r.DataIn.assign(header + 2 + CachingPageBytes, 0);
  uint8_t* d = r.DataIn.data();
  if (ten) {
    // The length field leaves itself out: 28 - 2 = 26 here, 24 - 1 = 23 in the short form. It is
    // set before the cut below, so it gives the full size even when the host asked for less.
    PutBigEndian(d, r.DataIn.size() - 2, 2);
    d[3] = WriteProtect;
  } else {
    d[0] = static_cast<uint8_t>(r.DataIn.size() - 1);
    d[2] = WriteProtect;
  }
  d[header] = CachingPage;
  d[header + 1] = CachingPageBytes;
  const uint32_t allocation = ten ? BigEndian(&cdb[7], 2) : cdb[4];
  if (allocation < r.DataIn.size()) r.DataIn.resize(allocation);
  return r;
}

ScsiReply ScsiDisk::Read(uint64_t lba, uint32_t blocks) const {
  // Checked before the buffer is sized, which keeps a reply to 2048 * 512 bytes, 1 MiB.
  if (blocks > MaxReadBlocks) return CheckCondition(sense_key::IllegalRequest, asc::InvalidFieldInCdb);
  if (lba + blocks > drive_.Sectors()) return CheckCondition(sense_key::IllegalRequest, asc::LbaOutOfRange);
  ScsiReply r;
  r.DataIn.resize(static_cast<size_t>(blocks) * BlockBytes);
  if (!drive_.Read(lba, blocks, r.DataIn.data())) return CheckCondition(sense_key::MediumError, asc::None);
  return r;
}
