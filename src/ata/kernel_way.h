#pragma once
// The kernel way to a drive: one ATA command per SG_IO call to a kernel
// disk of the drive table (two where the disk's pass-through protocol reads
// the registers back with a command of its own), carried by that protocol.
// The drive's returned registers land in LastStatus and LastError, as the
// port way's waits leave them, so that both ways are judged by the same
// rules.
#include <cstdint>

#include "ata/ata_command.h"
#include "ata/pass_through_protocol.h"

// The way to one kernel disk: its number in KernelDiskTable (from 1), its
// protocol and what the database said of its bridge.
struct KernelWay {
  int DiskNumber = 0;
  const PassThroughProtocol* Protocol = &SatPassThrough16;
  BridgeSettings Bridge;
};

// One SCSI command with a data-in phase of `length` bytes to kernel disk
// diskNumber, outside the ATA protocol (a bridge's own register read): true
// when GOOD brought every byte.
bool KernelDiskReadBytes(int diskNumber, const uint8_t* cdb, int cdbLength, uint8_t* data, uint32_t length,
                         uint32_t limitTicks);

// Sends one command to the disk of `way`. sector receives the data of a
// data-in command, cleared first. IDENTIFY DEVICE to a USB disk, the first
// command its drive gets, has UsbIdentifyLimitTicks: a drive behind a
// bridge may be spinning up from standby.
AtaCommandEnd KernelWayCommand(const KernelWay& way, const AtaTaskFile& command, AtaDataPhase phase, uint8_t* sector,
                               uint32_t limitTicks);
