#pragma once
// The kernel way to a drive: one ATA command per SG_IO call to a kernel
// disk of the drive table, carried by the disk's pass-through protocol. The
// drive's returned registers land in LastStatus and LastError, as the port
// way's waits leave them, so that both ways are judged by the same rules.
#include <cstdint>

#include "ata/ata_command.h"
#include "ata/pass_through_protocol.h"

// Sends one command to kernel disk `diskNumber` of KernelDiskTable
// (numbered from 1) through `protocol`. sector receives the data of a
// data-in command. IDENTIFY DEVICE to a USB disk gets UsbIdentifyLimitTicks
// at most: most USB disks are no ATA drive, and a bridge that does not
// translate may sit out the whole limit before it says so.
AtaCommandEnd KernelWayCommand(int diskNumber, const PassThroughProtocol& protocol, const AtaTaskFile& command,
                               AtaDataPhase phase, uint8_t* sector, uint32_t limitTicks);
