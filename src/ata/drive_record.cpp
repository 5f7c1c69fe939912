/*
 * Defines the ATA layer's shared record, buffers and register copies, and puts them, the drive
 * table and the kernel disk state back to their starting values.
 */
#include "ata/drive_record.h"

#include "ata/drive_command.h"
#include "ata/drive_table.h"
#include "ata/kernel_disk_ways.h"

DriveRecordLayout DriveRecord;
uint16_t RawThresholds[256];
uint16_t RawSmartData[256];
uint8_t LastStatus;
uint8_t LastError;

void AtaStartup() {
  DriveRecord = DriveRecordLayout{};
  for (uint16_t& w : RawThresholds) w = 0;
  for (uint16_t& w : RawSmartData) w = 0;
  LastStatus = 0;
  LastError = 0;
  for (DriveSlot& slot : DriveTable) slot = DriveSlot{};
  DriveCount = 0;
  KernelSlotCount = 0;
  KernelDiskCount = 0;
  for (KernelDisk& disk : KernelDiskTable) disk = KernelDisk{};
  ForgetKernelDiskWays();
  // Resets the way and the refusal flag only; BasePort and Unit were zeroed with the record above.
  PointRecordAtPorts();
}
