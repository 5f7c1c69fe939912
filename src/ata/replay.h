#pragma once
// Captured-data replay: in a build with ReplayMode true, the ATA layer takes
// each drive's data from a file of DriveRecord records (ReplayFileName, in
// the current directory) instead of from the drive. The file is a plain
// sequence of 1651-byte records as the record lies in memory; record k
// starts at byte 1651 * k, and the record for a base port is the record of
// that number.
#include <cstdint>

// The replay file's name: what kestrow-capture writes by default and the
// replay build opens.
constexpr char ReplayFileStandardName[] = "QUINDAX.IDE";

// Number of records in the file the last ReplayLoad looked at: 0 when it
// could not be opened or is not a whole number of records.
extern uint16_t ReplayRecordCount;

// The most records a file may hold: the count is 16 bits. A longer file is
// refused like one that is not a whole number of records.
constexpr uint32_t ReplayMaxRecords = 65535;

// Loads record number selector into all 1651 bytes of the DriveRecord,
// BasePort and Unit included. True when a whole record came. A file that
// cannot be opened for reading and writing, or is not a whole number of
// records (or holds more than ReplayMaxRecords), gives false and leaves the
// DriveRecord as it was; a selector past the last record gives false and a
// DriveRecord of zeros. A failing size query, seek, read or close ends the
// program with the fatal I/O error report. The file is never written.
bool ReplayLoad(uint16_t selector);
