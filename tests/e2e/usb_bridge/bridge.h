#pragma once
// The emulated bridge: the SCSI disk it presents, its protocol's
// pass-through to the drive, and the mode it answers a pass-through in:
// normally; refusing every one (ILLEGAL REQUEST, INVALID COMMAND OPERATION
// CODE); never answering one (the host's time-out and reset end it); or
// answering the first one late, as a drive spinning up from standby does
// (again after SIGUSR1 puts it back in standby).
#include <atomic>
#include <functional>
#include <memory>

#include "bridge_models.h"
#include "scsi_disk.h"

enum class BridgeMode { Normal, Refuse, Silent, Late };

class Bridge {
 public:
  // The disk's reads go to drive, the pass-through to target (the drive,
  // or the drive as the emulator changes it).
  Bridge(const BridgeModel& model, BridgeMode mode, double lateSeconds, const AtaDrive& drive, AtaTarget& target,
         Log& log);
  // sleepUnlessReset(seconds) waits, and returns false when the host reset
  // the bridge before the time was up.
  ScsiReply Handle(const ScsiCommand& command, const std::function<bool(double)>& sleepUnlessReset);
  // The drive goes back to standby: the next pass-through answers late.
  void StandBy() { spunUp_ = false; }

 private:
  ScsiReply RequestSense(const Bytes& cdb);

  BridgeMode mode_;
  double lateSeconds_;
  AtaTarget& target_;
  Log& log_;
  ScsiDisk disk_;
  std::unique_ptr<PassThrough> passThrough_;
  std::atomic<bool> spunUp_{false};
  Bytes sense_;  // of the last CHECK CONDITION, for REQUEST SENSE
};
