#pragma once
// A pass-through protocol: how one ATA command rides in a SCSI command to a
// kernel disk, and how the answer tells the command's end. SAT's ATA
// PASS-THROUGH is one; a USB bridge may speak a vendor's own. Each is a
// pair of pure functions over bytes, chosen once for a disk when the record
// is pointed at its slot.
#include <cstdint>

#include "ata/ata_command.h"
#include "ata/pass_through.h"

// The longest CDB any protocol builds.
constexpr int PassThroughCdbBytes = 16;

struct PassThroughProtocol {
  // Fills cdb for one command and returns its length in bytes.
  int (*BuildCdb)(const AtaTaskFile& command, AtaDataPhase phase, uint8_t (&cdb)[PassThroughCdbBytes]);
  // The command's end as the SCSI answer tells it.
  PassThroughOutcome (*Decode)(const ScsiAnswer& answer, AtaDataPhase phase);
};

// ATA PASS-THROUGH (16), SAT's 85h: what libata gives every disk it drives,
// and what most USB-SATA bridges translate.
extern const PassThroughProtocol SatPassThrough16;
