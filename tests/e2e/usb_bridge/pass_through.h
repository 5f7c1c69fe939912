#pragma once
// A bridge's ATA pass-through: the vendor (or SAT) commands that carry an
// ATA command to the drive behind it, and those that read its registers
// back. Each protocol decodes its own CDB into the drive's registers, runs
// the command and answers as that bridge does.
#include <memory>

#include "ata_drive.h"
#include "scsi_command.h"

class Log;

class PassThrough {
 public:
  virtual ~PassThrough() = default;
  // The command is one of this protocol's (its opcode, its signature).
  virtual bool Claims(const Bytes& cdb) const = 0;
  virtual ScsiReply Run(const ScsiCommand& command, AtaTarget& drive, Log& log) = 0;
};

// SAT's ATA PASS-THROUGH, the 16-byte (85h) or the 12-byte form (A1h).
std::unique_ptr<PassThrough> MakeSatPassThrough(int cdbBytes);
// JMicron's DFh, the drive on port 0 or 1; the Prolific PL3507's variant
// of it with its 06h 7Bh tail.
std::unique_ptr<PassThrough> MakeJMicronPassThrough(bool prolificTail, int drivePort);
// Sunplus's F8h.
std::unique_ptr<PassThrough> MakeSunplusPassThrough();
// Cypress's ATACB (24h 24h).
std::unique_ptr<PassThrough> MakeCypressPassThrough();
// Prolific's D8h and D7h (PL2571/2771/2773/2775).
std::unique_ptr<PassThrough> MakeProlificPassThrough();

// Shared by the protocols: the ATA command a decoded CDB asks for, run on the
// drive and written to the log.
AtaResult RunLogged(AtaTarget& drive, const AtaCommand& command, Log& log);
// The CDB does not follow the protocol: ILLEGAL REQUEST, INVALID FIELD IN
// CDB, with the reason in the log.
ScsiReply RefuseField(Log& log, const char* why);
// Descriptor-format sense data (72h) with the ATA Status Return descriptor
// (09h) holding the registers the drive left.
Bytes StatusReturnSense(uint8_t key, scsi::Asc asc, const AtaResult& result, bool extend);
// A vendor protocol's command: non-data without a length, else PIO in the
// direction its CDB gives.
AtaCommand VendorCommand(const AtaRegisters& in, bool dataIn, uint32_t length, const Bytes& dataOut);
// A vendor protocol's answer to a command that brings no registers with it:
// CHECK CONDITION with the bridge's sense key for an ATA error, else GOOD
// with the data the drive gave.
ScsiReply VendorReply(const AtaResult& result, uint8_t errorKey);
