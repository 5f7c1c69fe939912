#pragma once
// A drive record of a capture file, turned back into the drive it was read
// from: what the drive delivers through the Data register.
#include "ata/drive_record.h"
#include "platform/sim/model/sim_drive.h"

// Whether the record holds a drive: a capture leaves the IDENTIFY block of a
// record without one all zeros.
bool SimRecordHoldsDrive(const DriveRecordLayout& record);

// The record's IDENTIFY words in the drive's own order (the text words
// exchanged back, first character in the high byte), its thresholds and
// SMART data as stored.
SimDriveData SimDriveDataOf(const DriveRecordLayout& record);
