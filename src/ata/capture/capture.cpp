#include "ata/capture/capture.h"

#include "ata/identify.h"
#include "ata/smart.h"
#include "pci/pci.h"

CapturedDrive CapturedDrives[DriveSlotCount];
int CapturedCount;

namespace {

bool PortSeen(uint16_t base, int beforeSlot) {
  for (int slot = 1; slot < beforeSlot; ++slot) {
    if (DriveTable[slot].BasePort == base) return true;
  }
  return false;
}

// IDENTIFY on each unit the table lists for base, the first to answer taken.
bool IdentifyAtPort(uint16_t base, int fromSlot) {
  for (int slot = fromSlot; slot <= DriveCount; ++slot) {
    if (DriveTable[slot].BasePort != base) continue;
    DriveRecord = DriveRecordLayout{};
    DriveRecord.BasePort = base;
    DriveRecord.Unit = DriveTable[slot].Unit;
    if (AtaIdentify(base, DriveRecord.Unit, DriveRecord.Identify)) return true;
  }
  return false;
}

void Keep(bool thresholdsRead, bool dataRead) {
  CapturedDrives[CapturedCount++] = CapturedDrive{DriveRecord, thresholdsRead, dataRead};
}

}  // namespace

void CaptureDrives() {
  AtaStartup();
  PciStartup();
  CapturedCount = 0;

  ScanDrives();
  for (int slot = 1; slot <= DriveCount; ++slot) {
    const uint16_t base = DriveTable[slot].BasePort;
    if (PortSeen(base, slot) || !IdentifyAtPort(base, slot)) continue;
    SmartSetEnabled(true);
    const bool thresholdsRead = SmartReadThresholds();
    const bool dataRead = SmartReadData();
    Keep(thresholdsRead, dataRead);
  }
}

// Every base port is even (1F0h, 170h, 100h, or a PCI I/O BAR minus its
// bit 0), so the last record is FFFEh at most and a file never holds more
// than the 65535 records a replay file may have.
uint32_t CaptureRecordCount() {
  uint32_t count = 0;
  for (int i = 0; i < CapturedCount; ++i) {
    if (uint32_t{CapturedDrives[i].Record.BasePort} + 1 > count)
      count = uint32_t{CapturedDrives[i].Record.BasePort} + 1;
  }
  return count;
}

const DriveRecordLayout* CaptureRecord(uint32_t k) {
  for (int i = 0; i < CapturedCount; ++i) {
    if (CapturedDrives[i].Record.BasePort == k) return &CapturedDrives[i].Record;
  }
  return nullptr;
}
