#pragma once
// The one way every ATA command reaches the current drive. The way (the
// ports of the record's BasePort and Unit, or a kernel disk with its
// pass-through protocol) is chosen when the record is pointed at a drive
// slot, and read nowhere else.
#include <cstdint>

#include "ata/ata_command.h"

// Makes drive slot `slot` the current drive: its BasePort and Unit into the
// DriveRecord, and the way to it.
void PointRecordAtSlot(int slot);

// Makes kernel disk `diskNumber` of KernelDiskTable (numbered from 1) the
// current drive before it has a slot: the probe of the kernel's disks.
void PointRecordAtKernelDisk(int diskNumber);

// How the drive of a slot is reached, as a report names it: the device type
// as smartctl writes it ("ata" for the ports, "sat" for SAT's pass-through
// of either length, "usbjmicron", ...), the pass-through's CDB length (0 on
// the ports) and the JMicron bridge's port (-1 where there is none).
struct DriveWayDescription {
  const char* DeviceType = nullptr;  // none: no slot
  int CdbBytes = 0;
  int BridgePort = -1;
};
DriveWayDescription DescribeSlotWay(int slot);

// Back to the ports of the record's BasePort and Unit, as at start-up.
void PointRecordAtPorts();

// Whether the current drive sits on a command block that a driver of the
// operating system holds: the probe leaves such a block alone, not one
// access, since its drives come through the kernel's disks. False outside
// the port way and in replay.
bool CurrentDriveLeftToDriver();

// Whether the system refused the program a command to the current drive
// (its ports or its kernel disk) since the record was pointed at it: what
// the drive's outcome is then, where the refusal did not end the program.
bool CurrentDriveRefused();

// Sends one command to the current drive and brings back its end; a
// data-in command's sector lands in `sector` (AtaSectorBytes). LastStatus
// and LastError take the registers the way reads back. limitTicks bounds
// the command's completion.
AtaCommandEnd AtaSendCommand(const AtaTaskFile& command, AtaDataPhase phase, uint8_t* sector, uint32_t limitTicks);
