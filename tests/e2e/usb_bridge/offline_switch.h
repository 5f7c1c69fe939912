#pragma once
// The drive as one that has the automatic off-line switch (QEMU's has
// not): SMART ENABLE/DISABLE AUTOMATIC OFF-LINE (DBh, count F8h on, 00h
// off) is answered here, while SMART is enabled on the drive, and SMART
// READ DATA comes back with the capability (byte 367 bit 1) and the state
// (byte 362 bit 7) of this switch, the checksum made anew. Everything else
// goes to the drive. Only the bridge's path sees the switch: the drive's
// own sd node still reads QEMU's bytes.
#include "ata_drive.h"

class OfflineSwitchDrive : public AtaTarget {
 public:
  OfflineSwitchDrive(AtaTarget& drive, bool enabled) : drive_(drive), enabled_(enabled) {}
  AtaResult Run(const AtaCommand& command) override;
  const std::string& Path() const override { return drive_.Path(); }

 private:
  AtaTarget& drive_;
  bool enabled_;
};
