#pragma once
// A pass-through protocol: how one ATA command rides in a SCSI command to a
// kernel disk, and how the answer tells the command's end. SAT's ATA
// PASS-THROUGH is one; a USB bridge may speak a vendor's own, some giving
// the drive's registers back with the answer, some only to a second
// command, one (JMicron's) not at all. Each is a set of pure functions over
// bytes in a file of its own, chosen once for a disk when the record is
// pointed at it.
#include <cstdint>

#include "ata/ata_command.h"
#include "ata/pass_through.h"

// The longest CDB any protocol builds.
constexpr int PassThroughCdbBytes = 16;

// What smartmontools' drive database says of a bridge beyond its protocol.
struct BridgeSettings {
  uint8_t JMicronPort = 0;           // usbjmicron: the bridge's port 0 or 1 the drive is on
  bool JMicronProlificForm = false;  // usbjmicron,p (Prolific PL3507): 06h 7Bh after the 12 bytes
  uint8_t CypressSignature = 0x24;   // usbcypress,0xNN: byte 0 of ATACB
};

struct PassThroughProtocol {
  // The device type as smartctl's -d option and its JSON name it ("sat",
  // "usbjmicron").
  const char* DeviceType;
  // Fills cdb for one command and returns its length in bytes.
  int (*BuildCdb)(const AtaTaskFile& command, AtaDataPhase phase, const BridgeSettings& bridge,
                  uint8_t (&cdb)[PassThroughCdbBytes]);
  // The command's end from its SCSI answer alone; for a protocol with a
  // register read, from the answer and the registers it brought (registers
  // null when none could be read).
  PassThroughOutcome (*Decode)(const ScsiAnswer& answer, const uint8_t* registers, AtaDataPhase phase);
  // The command that reads the drive's registers back after each command,
  // and the bytes it returns; null for a protocol that needs none.
  int (*BuildRegisterRead)(const BridgeSettings& bridge, uint8_t (&cdb)[PassThroughCdbBytes], uint32_t& replyBytes);
};

// ATA PASS-THROUGH (16), SAT's 85h: what libata gives every disk it drives,
// and what most USB-SATA bridges translate.
extern const PassThroughProtocol SatPassThrough16;
// ATA PASS-THROUGH (12), SAT's A1h, for bridges that take no 16-byte CDB.
extern const PassThroughProtocol SatPassThrough12;
// The vendors' own, of older USB 2.0 bridges.
extern const PassThroughProtocol JMicronPassThrough;
extern const PassThroughProtocol SunplusPassThrough;
extern const PassThroughProtocol CypressPassThrough;
extern const PassThroughProtocol ProlificPassThrough;
