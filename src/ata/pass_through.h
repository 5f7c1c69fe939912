#pragma once
// ATA PASS-THROUGH (16): the SCSI command (85h) by which a SCSI-ATA
// translation layer (SAT: libata's ahci, ata_piix and pata drivers, most
// USB-SATA bridges) carries one ATA command to the drive behind a SCSI
// disk, and the answer it brings back. Pure functions over bytes: no I/O.
#include <cstdint>

#include "ata/ata_command.h"
#include "ata/ata_constants.h"

namespace sat {
constexpr uint8_t PassThrough16 = 0x85;
constexpr int CdbLength = 16;
constexpr uint8_t PassThrough12 = 0xA1;
constexpr int Cdb12Length = 12;
// Byte 1, bits 4-1: PROTOCOL.
constexpr uint8_t ProtocolNonData = 3;
constexpr uint8_t ProtocolPioDataIn = 4;
// Byte 2: CK_COND asks for the returned registers even on success;
// T_DIR from the device; BYT_BLOK counts the transfer in 512-byte blocks;
// T_LENGTH 2: that count stands in the SECTOR COUNT field.
constexpr uint8_t CheckCondition = 0x20;
constexpr uint8_t TransferFromDevice = 0x08;
constexpr uint8_t LengthInBlocks = 0x04;
constexpr uint8_t LengthInSectorCount = 0x02;
}  // namespace sat

// The CDB for one ATA command. A data-in command goes without CK_COND
// (on AHCI a data-in command with it comes back as ABORTED COMMAND with DRQ
// still set, although its data arrived intact) and counts one block in
// SECTOR COUNT; a non-data command asks for its registers with CK_COND and
// keeps its own Sector Count.
void BuildPassThroughCdb(const AtaTaskFile& command, AtaDataPhase phase, uint8_t (&cdb)[sat::CdbLength]);
// The same command in ATA PASS-THROUGH (12): bytes 1 and 2 as in the 16-byte
// form, then one byte each of Features, Sector Count, LBA Low, Mid, High,
// Device and Command.
void BuildPassThrough12Cdb(const AtaTaskFile& command, AtaDataPhase phase, uint8_t (&cdb)[sat::Cdb12Length]);

// SCSI status bytes.
namespace scsi {
constexpr uint8_t Good = 0x00;
constexpr uint8_t CheckConditionStatus = 0x02;
}  // namespace scsi

// Sense keys and the additional sense codes the decoder tells apart.
namespace sense {
constexpr uint8_t FixedCurrent = 0x70;
constexpr uint8_t FixedDeferred = 0x71;
constexpr uint8_t DescriptorCurrent = 0x72;
constexpr uint8_t DescriptorDeferred = 0x73;
constexpr uint8_t KeyRecoveredError = 0x01;
constexpr uint8_t KeyMediumError = 0x03;
constexpr uint8_t KeyIllegalRequest = 0x05;
constexpr uint8_t KeyAbortedCommand = 0x0B;
// RECOVERED ERROR 00h/1Dh: ATA PASS-THROUGH INFORMATION AVAILABLE, the
// answer of a command sent with CK_COND that succeeded.
constexpr uint8_t AscNone = 0x00;
constexpr uint8_t AscqPassThroughInformation = 0x1D;
// ILLEGAL REQUEST 20h/00h: INVALID COMMAND OPERATION CODE, what a disk
// without a SCSI-ATA translation answers to 85h.
constexpr uint8_t AscInvalidOpcode = 0x20;
// ILLEGAL REQUEST 24h/00h: INVALID FIELD IN CDB, a translation's refusal of
// a command it does not take as written.
constexpr uint8_t AscInvalidField = 0x24;
// The ATA Status Return descriptor: type 09h, 12 bytes after its header;
// Error at +3, Status at +13.
constexpr uint8_t AtaStatusReturn = 0x09;
constexpr int AtaStatusReturnLength = 14;
constexpr int AtaStatusReturnError = 3;
constexpr int AtaStatusReturnStatus = 13;
}  // namespace sense

// What SG_IO brought back for one pass-through command.
struct ScsiAnswer {
  uint8_t Status = scsi::Good;
  const uint8_t* Sense = nullptr;
  int SenseLength = 0;
  int32_t Residual = 0;  // bytes of the data-in buffer left unfilled
};

// The command's end as the drive told it.
struct PassThroughOutcome {
  // The drive took the command and said how it ended: GOOD, or sense data
  // that carries its registers, whatever its sense key. False when the
  // command never reached an ATA drive (ILLEGAL REQUEST 20h or 24h without
  // an ATA Status Return: no SCSI-ATA translation, or one that refused the
  // CDB) or the answer holds no registers.
  bool Answered = false;
  // The Status and Error registers as the command left them. GOOD carries
  // none: SAT gives it only to a command that ended with DRDY set and ERR
  // clear, which is what Status then holds (AtaGoodStatus).
  uint8_t Status = 0;
  uint8_t Error = 0;
  // A data-in command: GOOD and a residual of 0, so all 512 bytes came.
  bool DataComplete = false;
};

// The status a GOOD answer stands for: ready, no error.
constexpr uint8_t AtaGoodStatus = status::Drdy | status::Dsc;

PassThroughOutcome DecodePassThrough(const ScsiAnswer& answer, AtaDataPhase phase);

// The sense key and additional sense code of sense data in either form,
// fixed (70h, 71h) or descriptor (72h, 73h); both 0 when there is none.
struct SenseCode {
  uint8_t Key = 0;
  uint8_t Asc = 0;
};
SenseCode ReadSenseCode(const uint8_t* sense, int length);

// Whether a CHECK CONDITION answer says the SCSI device took no such
// command at all: ILLEGAL REQUEST, INVALID COMMAND OPERATION CODE or
// INVALID FIELD IN CDB.
bool CommandNotTaken(const ScsiAnswer& answer);
