#pragma once
// The port way to a drive: one command through the task-file registers of
// its command block, framed by the waits the command needs.
#include <cstdint>

#include "ata/ata_command.h"

// IDENTIFY DEVICE to device `unit` of the command block at basePort, the
// probe of a position that may hold no drive: the device selected, BSY
// waited out, the device selected again and the command written, then
// Status polled for 58h (the obsolete IDX and CORR aside), each poll within
// IdentifyLimitTicks and decided on a fresh read. The 256 words go to
// sector as the drive delivers them. Where the system refuses every port,
// false at once without one access; false too when the block is refused
// (PortBlockStillFree). LastStatus and LastError stay as they were.
bool PortIdentify(uint16_t basePort, uint8_t unit, uint8_t (&sector)[AtaSectorBytes]);

// One command to the drive at BasePort and Unit of the DriveRecord.
// IDENTIFY DEVICE goes as PortIdentify; every other command waits for the
// drive to be ready (AtaWaitReady), writes the registers of command.Written
// in register order (Device/Head with the unit's DEV bit), the Command
// register, then waits up to limitTicks for BSY to clear. A data-in
// command's sector is read from the Data register when Status shows what
// its phase asks for.
AtaCommandEnd PortWayCommand(const AtaTaskFile& command, AtaDataPhase phase, uint8_t* sector, uint32_t limitTicks);
