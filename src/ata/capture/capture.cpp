#include "ata/capture/capture.h"

#include "ata/drive_command.h"
#include "ata/identify.h"
#include "ata/smart.h"
#include "pci/pci.h"

CapturedDrive CapturedDrives[DriveSlotCount];
int CapturedCount;
LeftOutDrive LeftOutDrives[DriveSlotCount];
int LeftOutCount;
KernelLeftOutDrive KernelLeftOutDrives[ListedSlotLimit];
int KernelLeftOutCount;

namespace {

bool PortSeen(uint16_t base, int beforeSlot) {
  for (int slot = 1; slot < beforeSlot; ++slot) {
    if (DriveTable[slot].BasePort == base) return true;
  }
  return false;
}

// A fresh record pointed at the slot, then IDENTIFY DEVICE into it.
bool IdentifySlot(int slot) {
  DriveRecord = DriveRecordLayout{};
  PointRecordAtSlot(slot);
  return AtaIdentifyCurrent(DriveRecord.Identify);
}

// The drive in the DriveRecord, with its SMART blocks.
void Capture() {
  SmartSetEnabled(true);
  const bool thresholdsRead = SmartReadThresholds();
  const bool dataRead = SmartReadData();
  CapturedDrives[CapturedCount++] = CapturedDrive{DriveRecord, thresholdsRead, dataRead};
}

// Every unit the table lists for base, from fromSlot on: the first to
// answer is captured, the others named as left out.
void CapturePort(uint16_t base, int fromSlot) {
  bool captured = false;
  for (int slot = fromSlot; slot <= DriveCount; ++slot) {
    if (DriveTable[slot].BasePort != base || !IdentifySlot(slot)) continue;
    if (!captured) {
      Capture();
      captured = true;
    } else {
      LeftOutDrives[LeftOutCount++] = LeftOutDrive{base, DriveRecord.Unit, DriveRecord.Identify};
    }
  }
}

// The kernel's drives, identified to be named: the file has no place for
// them. As many as the list would show.
void NameKernelDrives() {
  KernelLeftOutCount = 0;
  for (int disk = 1; disk <= KernelDiskCount && KernelLeftOutCount < ListedSlotLimit; ++disk) {
    DriveRecord = DriveRecordLayout{};
    PointRecordAtKernelDisk(disk);
    if (!AtaIdentifyCurrent(DriveRecord.Identify)) continue;
    KernelLeftOutDrive& d = KernelLeftOutDrives[KernelLeftOutCount++];
    for (int i = 0; i <= KernelDiskNameLength; ++i) d.Disk[i] = KernelDiskTable[disk - 1].Name[i];
    d.Identify = DriveRecord.Identify;
  }
  PointRecordAtPorts();
}

}  // namespace

void CaptureDrives() {
  AtaStartup();
  PciStartup();
  CapturedCount = 0;
  LeftOutCount = 0;

  ScanDrives();
  for (int slot = 1; slot <= DriveCount; ++slot) {
    if (!PortSeen(DriveTable[slot].BasePort, slot)) CapturePort(DriveTable[slot].BasePort, slot);
  }
  NameKernelDrives();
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
