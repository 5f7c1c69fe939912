/*
 * Builds fixed-format sense data and the failing reply that carries it.
 */
#include "scsi_command.h"

Bytes FixedSense(uint8_t key, scsi::Asc asc) {
  Bytes s(18);
  s[0] = 0x70;
  s[2] = key;
  // Counts what follows byte 7: 18 - 8 = 10.
  s[7] = 10;  // additional sense length
  s[12] = asc.Code;
  s[13] = asc.Qualifier;
  return s;
}

ScsiReply CheckCondition(uint8_t key, scsi::Asc asc) {
  ScsiReply r;
  r.Status = scsi::status::CheckCondition;
  r.Sense = FixedSense(key, asc);
  return r;
}
