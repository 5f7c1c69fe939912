#pragma once
// The drive behind the emulated bridge: a libata disk of the same guest
// (QEMU's ide-hd under ata_piix), reached with ATA PASS-THROUGH(16) through
// SG_IO on its sd node, and read with pread for the bridge's READ commands.
// Every command asks for its returned registers (CK_COND), which libata
// gives back in the ATA Status Return descriptor of its sense data.
#include <cstdint>
#include <string>

#include "bytes.h"

// The ATA registers a command is written with, and those it leaves: a
// register's two names share one field (Features/Error, Command/Status).
struct AtaRegisters {
  uint8_t Features = 0;  // Error when returned
  uint8_t Count = 0;
  uint8_t LbaLow = 0, LbaMid = 0, LbaHigh = 0;
  uint8_t Device = 0;
  uint8_t Command = 0;  // Status when returned
};

namespace ata_status {
constexpr uint8_t DeviceFault = 0x20, Error = 0x01;
}
// SMART (B0h) and the subcommand whose answer is in LBA Mid/High only.
constexpr uint8_t AtaSmart = 0xB0, SmartReturnStatus = 0xDA;

// The SAT PROTOCOL field's codes, which the drive's command runs under.
enum class AtaProtocol : uint8_t { NonData = 3, PioIn = 4, PioOut = 5, Dma = 6 };

struct AtaCommand {
  AtaProtocol Protocol = AtaProtocol::NonData;
  bool DataIn = false;  // for DMA, which goes either way
  AtaRegisters In;
  // A 48-bit command: the registers' previous contents (the high bytes).
  bool Extend = false;
  AtaRegisters HighIn;
  uint32_t DataBytes = 0;
  Bytes DataOut;
};

struct AtaResult {
  // The kernel carried the command and gave its registers back; false when
  // SG_IO failed or libata returned no ATA Status Return descriptor.
  bool Reached = false;
  AtaRegisters Out;
  AtaRegisters HighOut;
  Bytes DataIn;
  Bytes Sense;  // what libata returned, for the log
  bool Failed() const { return !Reached || (Out.Command & (ata_status::Error | ata_status::DeviceFault)); }
};

// Where a pass-through's command goes: the drive, or the drive as the
// emulator changes it.
class AtaTarget {
 public:
  virtual ~AtaTarget() = default;
  virtual AtaResult Run(const AtaCommand& command) = 0;
  // The drive's sd node, for the log.
  virtual const std::string& Path() const = 0;
};

class AtaDrive : public AtaTarget {
 public:
  // Opens the disk's sd node (read-only: SG_IO needs no more); false with
  // the reason in error.
  bool Open(const std::string& path, std::string& error);
  AtaResult Run(const AtaCommand& command) override;
  uint64_t Sectors() const { return sectors_; }
  // Reads count 512-byte sectors from lba; false past the end or on error.
  bool Read(uint64_t lba, uint32_t count, uint8_t* out) const;
  const std::string& Path() const override { return path_; }

 private:
  int fd_ = -1;
  uint64_t sectors_ = 0;
  std::string path_;
};
