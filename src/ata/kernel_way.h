#pragma once
// The kernel way to a drive: one ATA command per SG_IO call, carried by
// ATA PASS-THROUGH (16) to a kernel disk of the drive table. The drive's
// returned registers land in LastStatus and LastError, as the port way's
// waits leave them, so that both ways are judged by the same rules.
#include <cstdint>

#include "ata/drive_table.h"
#include "ata/pass_through.h"

// The way to the current drive, beside the DriveRecord (whose layout is the
// replay file's): 0 through the ports of its BasePort and Unit, n through
// kernel disk n of KernelDiskTable.
extern uint8_t CurrentKernelDisk;

// Sends one command to the current kernel drive and reads back its
// outcome; LastStatus and LastError take the returned registers (0 when
// the drive gave none). sector receives the data of a SectorIn command.
PassThroughOutcome KernelAtaCommand(const AtaTaskFile& command, AtaDataPhase phase, uint8_t* sector,
                                    uint32_t limitTicks);
