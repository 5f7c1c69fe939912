/*
 * Turns the drive records of a capture file into drives of the simulated PC. LoadCaptureMachine
 * reads all records, skips those that hold no drive, and has Misplaced compare each remaining one
 * with the positions accepted before it. Drives are added in a second pass, once the whole file
 * has been checked, so a refused file adds none.
 */
#include "platform/sim/machine_file/capture_file_machine.h"

#include <vector>

#include "ata/ata_constants.h"
#include "platform/sim/machine_file/capture_file.h"
#include "platform/sim/machine_file/machine_file_values.h"
#include "platform/sim/model/sim_captured_drive.h"
#include "platform/sim/model/sim_machine.h"

namespace {

using machine_file::Hex;

// Record is the index in the capture file, used in messages and to find the drive's data again in
// the second pass.
struct Placed {
  size_t Record;
  uint16_t Base;
  uint8_t Unit;
};

std::string Position(uint16_t base, uint8_t unit) { return Hex(base) + "/" + std::to_string(unit); }

// Why the drive of record k cannot stand where it says, given the drives
// placed before it; empty when it can.
std::string Misplaced(size_t k, const DriveRecordLayout& record, const std::vector<Placed>& placed) {
  const std::string which = "record " + std::to_string(k);
  if (record.Unit > 1) {
    return which + " names unit " + std::to_string(record.Unit) + "; a drive is unit 0 (master) or 1 (slave)";
  }
  if (!CommandBlockFits(record.BasePort)) {
    return which + " names base port " + Hex(record.BasePort) + "; a command block starts at " +
           Hex(LowestCommandBlockPort) + " to " + Hex(HighestCommandBlockBase);
  }
  for (const Placed& other : placed) {
    const std::string clash = which + " and record " + std::to_string(other.Record);
    // The same base with another unit is fine: master and slave share their ports.
    if (other.Base == record.BasePort && other.Unit == record.Unit) {
      return clash + " both name " + Position(other.Base, other.Unit) + "; a position holds one drive";
    }
    // Two blocks overlap when each starts before the other ends. With eight ports, 1F0h and 1F4h
    // clash, while 1F0h and 1F8h only touch.
    if (other.Base != record.BasePort && record.BasePort < other.Base + CommandBlockPorts &&
        other.Base < record.BasePort + CommandBlockPorts) {
      return clash + " name base ports " + Hex(record.BasePort) + " and " + Hex(other.Base) +
             ", whose task-file ports overlap";
    }
  }
  return "";
}

}  // namespace

bool LoadCaptureMachine(const std::string& path, std::string& error) {
  std::vector<DriveRecordLayout> records;
  if (!ReadCaptureFile(path, records, error)) return false;
  std::vector<Placed> placed;
  for (size_t k = 0; k < records.size(); ++k) {
    if (!SimRecordHoldsDrive(records[k])) continue;
    // An accepted record leaves error empty, so it is empty on success.
    error = Misplaced(k, records[k], placed);
    if (!error.empty()) return false;
    placed.push_back(Placed{k, records[k].BasePort, records[k].Unit});
  }
  // An empty capture file ends here too, with a count of 0 records.
  if (placed.empty()) {
    error = "no record of the capture file (" + CaptureRecordsText(records.size()) +
            ") holds a drive; give a file that kestrow-capture wrote";
    return false;
  }
  for (const Placed& p : placed) {
    SimDriveSetup setup;
    setup.Captured = SimDriveDataOf(records[p.Record]);
    SimAddDrive(p.Base, p.Unit, setup);
  }
  return true;
}
