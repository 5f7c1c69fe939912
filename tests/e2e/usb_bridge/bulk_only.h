#pragma once
// USB mass storage Bulk-Only Transport, the device's side: a Command Block
// Wrapper (31 bytes, "USBC") on bulk-out, the data phase in the direction
// it names, and a Command Status Wrapper (13 bytes, "USBS") on bulk-in.
// A data-in phase always moves the host's whole transfer length, padded
// with zeros, and the CSW's residue says how much of it was data.
#include <atomic>

#include "bridge.h"
#include "gadget.h"

class Log;

class BulkOnlyTransport {
 public:
  BulkOnlyTransport(Gadget& gadget, Bridge& bridge, Log& log) : gadget_(gadget), bridge_(bridge), log_(log) {}
  // Serves commands until stopping is set.
  void Serve(const std::atomic<bool>& stopping);

 private:
  // One command, CBW to CSW; false when the host reset or left meanwhile.
  bool ServeOne();

  Gadget& gadget_;
  Bridge& bridge_;
  Log& log_;
};
