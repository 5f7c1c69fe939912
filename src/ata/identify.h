#pragma once
// IDENTIFY DEVICE: the program's only test of whether a drive answers.
#include <cstdint>

#include "ata/drive_record.h"

// Probes device `unit` of the command block at basePort and reads its 512
// bytes of IDENTIFY data into buffer, text words put in reading order.
// False when no drive answered in time; the buffer then holds 512 zeros.
// On success IdentifyWord47 takes word 47 (identify::MultipleWord), whatever
// buffer was given.
bool AtaIdentify(uint16_t basePort, uint8_t unit, IdentifyBlock& buffer);

// IDENTIFY DEVICE to the current drive (PointRecordAtSlot) into buffer, by
// the way the drive is reached: true when the drive ended it ready and
// without error and all 512 bytes came. In replay, AtaIdentify on the
// record's BasePort and Unit.
bool AtaIdentifyCurrent(IdentifyBlock& buffer);
