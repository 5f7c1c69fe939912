#pragma once
// The SCSI disk a USB-to-ATA bridge presents for its drive: what
// usb-storage and sd send when the disk attaches and is read (INQUIRY, TEST
// UNIT READY, READ CAPACITY, MODE SENSE, READ), answered from the drive's
// size and sectors. The disk is write-protected: no write reaches the drive.
#include "ata_drive.h"
#include "scsi_command.h"

class Log;

class ScsiDisk {
 public:
  ScsiDisk(const AtaDrive& drive, const char* vendor, const char* product, uint16_t revision)
      : drive_(drive), vendor_(vendor), product_(product), revision_(revision) {}
  ScsiReply Run(const ScsiCommand& command, Log& log) const;

 private:
  ScsiReply Inquiry(const Bytes& cdb) const;
  ScsiReply ReadCapacity10() const;
  ScsiReply ReadCapacity16(const Bytes& cdb) const;
  ScsiReply ModeSense(const Bytes& cdb) const;
  ScsiReply Read(uint64_t lba, uint32_t blocks) const;

  const AtaDrive& drive_;
  const char* vendor_;
  const char* product_;
  uint16_t revision_;
};
