#include "ata_drive.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr uint8_t AtaPassThrough16 = 0x85;
constexpr unsigned SgTimeoutMs = 30000;
// The CDB's byte 2: CK_COND, T_DIR (from the device), BYT_BLOK (blocks),
// T_LENGTH 2 (the count is the length).
constexpr uint8_t CheckCondition = 0x20, FromDevice = 0x08, InBlocks = 0x04, LengthInCount = 0x02;
constexpr uint8_t StatusReturnDescriptor = 0x09;
constexpr uint8_t FixedValid = 0x80;

// Finds the ATA Status Return descriptor in descriptor-format sense data,
// or reads the registers from fixed-format sense data: SAT's layout of the
// INFORMATION and COMMAND-SPECIFIC INFORMATION fields when the VALID bit is
// set; without it, Linux 6.1's libata layout (error, status, device and
// count from byte 8 on, the LBA not given), which it returns for a command
// that ended with ERR.
bool RegistersFromSense(const uint8_t* sense, size_t length, AtaResult& result) {
  if (length < 8) return false;
  const uint8_t format = sense[0] & 0x7F;
  if (format == 0x72 || format == 0x73) {
    const size_t end = std::min<size_t>(length, 8u + sense[7]);
    for (size_t at = 8; at + 2 <= end; at += 2u + sense[at + 1]) {
      const uint8_t* d = sense + at;
      if (d[0] != StatusReturnDescriptor || at + 14 > end) continue;
      result.Out = {d[3], d[5], d[7], d[9], d[11], d[12], d[13]};
      result.HighOut = {0, d[4], d[6], d[8], d[10], 0, 0};
      return true;
    }
    return false;
  }
  if ((format == 0x70 || format == 0x71) && length >= 12) {
    if (sense[0] & FixedValid)
      result.Out = {sense[3], sense[6], sense[9], sense[10], sense[11], sense[5], sense[4]};
    else
      result.Out = {sense[8], sense[11], 0, 0, 0, sense[10], sense[9]};
    return true;
  }
  return false;
}

}  // namespace

bool AtaDrive::Open(const std::string& path, std::string& error) {
  path_ = path;
  fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    error = "cannot open the drive " + path + ": " + std::strerror(errno);
    return false;
  }
  uint64_t bytes = 0;
  if (ioctl(fd_, BLKGETSIZE64, &bytes) != 0) {
    error = "cannot read the size of " + path + ": " + std::strerror(errno);
    return false;
  }
  sectors_ = bytes / 512;
  return true;
}

AtaResult AtaDrive::Run(const AtaCommand& command) {
  AtaResult result;
  uint8_t cdb[16] = {AtaPassThrough16};
  const bool dataIn =
      command.Protocol == AtaProtocol::PioIn || (command.Protocol == AtaProtocol::Dma && command.DataIn);
  const bool hasData = command.DataBytes > 0 && command.Protocol != AtaProtocol::NonData;
  cdb[1] = static_cast<uint8_t>(static_cast<uint8_t>(command.Protocol) << 1 | (command.Extend ? 1 : 0));
  cdb[2] = CheckCondition;
  if (hasData) cdb[2] |= (dataIn ? FromDevice : 0) | InBlocks | LengthInCount;
  const AtaRegisters& r = command.In;
  const AtaRegisters& h = command.HighIn;
  cdb[3] = h.Features;
  cdb[4] = r.Features;
  cdb[5] = h.Count;
  cdb[6] = r.Count;
  cdb[7] = h.LbaLow;
  cdb[8] = r.LbaLow;
  cdb[9] = h.LbaMid;
  cdb[10] = r.LbaMid;
  cdb[11] = h.LbaHigh;
  cdb[12] = r.LbaHigh;
  cdb[13] = r.Device;
  cdb[14] = r.Command;

  Bytes buffer = dataIn ? Bytes(command.DataBytes) : command.DataOut;
  if (!dataIn) buffer.resize(hasData ? command.DataBytes : 0);
  uint8_t sense[64] = {};
  sg_io_hdr_t io{};
  io.interface_id = 'S';
  io.cmdp = cdb;
  io.cmd_len = sizeof cdb;
  io.dxfer_direction = !hasData ? SG_DXFER_NONE : dataIn ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV;
  io.dxferp = buffer.empty() ? nullptr : buffer.data();
  io.dxfer_len = hasData ? command.DataBytes : 0;
  io.sbp = sense;
  io.mx_sb_len = sizeof sense;
  io.timeout = SgTimeoutMs;
  if (ioctl(fd_, SG_IO, &io) != 0) return result;
  result.Sense.assign(sense, sense + io.sb_len_wr);
  result.Reached = RegistersFromSense(sense, io.sb_len_wr, result);
  if (dataIn) result.DataIn = std::move(buffer);
  return result;
}

bool AtaDrive::Read(uint64_t lba, uint32_t count, uint8_t* out) const {
  if (lba + count > sectors_) return false;
  const size_t bytes = static_cast<size_t>(count) * 512;
  return pread(fd_, out, bytes, static_cast<off_t>(lba * 512)) == static_cast<ssize_t>(bytes);
}
