#pragma once
// Capture: the records a replay file holds, read from the drives through the
// program's own discovery and ATA operations. The file has one record per
// base port, record number = base port, zero records between.
#include <cstdint>

#include "ata/drive_record.h"
#include "ata/drive_table.h"

struct CapturedDrive {
  DriveRecordLayout Record;  // as the replay file stores it
  bool ThresholdsRead;       // READ ATTRIBUTE THRESHOLDS completed
  bool DataRead;             // READ DATA completed
};

// One entry per base port where a drive answered, in discovery order.
extern CapturedDrive CapturedDrives[DriveSlotCount];
extern int CapturedCount;

// A drive that answered at a base port whose record another drive of the
// channel took first: the file holds one drive per base port.
struct LeftOutDrive {
  uint16_t BasePort;
  uint8_t Unit;
  IdentifyBlock Identify;
};

// In discovery order.
extern LeftOutDrive LeftOutDrives[DriveSlotCount];
extern int LeftOutCount;

// A drive that answered IDENTIFY through the kernel (a kernel slot): the
// file addresses a drive by its base port, which such a drive has not.
struct KernelLeftOutDrive {
  char Disk[KernelDiskNameLength + 1];  // "sda"
  IdentifyBlock Identify;
};

// In the kernel's order.
extern KernelLeftOutDrive KernelLeftOutDrives[ListedSlotLimit];
extern int KernelLeftOutCount;

// Starts the ATA and PCI layers, runs discovery (ScanDrives) and, for every
// base port of the drive table, sends IDENTIFY DEVICE to the units the
// table lists for that port, in table order. The first that answers is
// captured: SMART ENABLE OPERATIONS, READ ATTRIBUTE THRESHOLDS, READ DATA.
// Each later one is only identified, to be named in LeftOutDrives. Each
// kernel disk is only identified, to be named in KernelLeftOutDrives. No
// other command is sent. Each record starts from zeros, so a block that
// could not be read is zeros in the file.
void CaptureDrives();

// The file's length in records: the highest captured base port + 1, 0 when
// no drive was captured.
uint32_t CaptureRecordCount();

// Record k of the file: the drive captured at base port k, or nullptr for a
// record of zeros.
const DriveRecordLayout* CaptureRecord(uint32_t k);
