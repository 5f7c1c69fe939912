#pragma once
// The SMART subcommands on the current drive (PointRecordAtSlot; on the
// ports, BasePort and Unit of the DriveRecord).
#include <cstdint>

// No Sector Count for SmartCommand.
constexpr int NoSectorCount = -1;

// SMART command B0h with `subcommand` in Features, sectorCount (0 to 255, or
// NoSectorCount) in Sector Count, the signature 4Fh/C2h, to the current
// drive by its way (on the ports framed by AtaWaitReady and
// AtaWaitComplete(timeoutFactor)). True when it completed.
bool SmartCommand(uint8_t subcommand, int sectorCount, uint8_t timeoutFactor);

// SMART ENABLE OPERATIONS (true) or DISABLE OPERATIONS (false); true when
// it completed with DRDY set and ERR clear.
bool SmartSetEnabled(bool enable);
// SMART ENABLE/DISABLE AUTOMATIC OFF-LINE; true as SmartSetEnabled.
bool SmartSetAutoOffline(bool enable);
// READ ATTRIBUTE THRESHOLDS into RawThresholds, then DriveRecord.Thresholds,
// when the drive raised DRQ; true whenever the command completed.
bool SmartReadThresholds();
// READ DATA into RawSmartData, then DriveRecord.SmartData; true, and data
// read, only when it completed with DRDY and DRQ set and ERR clear.
bool SmartReadData();
// ENABLE OPERATIONS (live only, result ignored), thresholds, then data.
bool SmartReadAll();
