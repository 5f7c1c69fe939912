#pragma once
// One SCSI command as the bridge receives it from a Command Block Wrapper,
// and the bridge's answer: status, data for the host, and the sense data a
// following REQUEST SENSE reads.
#include <cstdint>

#include "bytes.h"
#include "scsi.h"

struct ScsiCommand {
  Bytes Cdb;
  uint32_t TransferBytes = 0;  // the host's dCBWDataTransferLength
  bool DataIn = false;         // the host reads (bmCBWFlags bit 7)
  Bytes DataOut;               // what the host sent, for a data-out command
};

struct ScsiReply {
  // False: the bridge never answers (the host's time-out and reset end it).
  bool Answered = true;
  uint8_t Status = scsi::status::Good;
  Bytes DataIn;
  Bytes Sense;
};

// Fixed-format sense data (70h): key, code and qualifier.
Bytes FixedSense(uint8_t key, scsi::Asc asc);
// CHECK CONDITION with fixed-format sense.
ScsiReply CheckCondition(uint8_t key, scsi::Asc asc);
