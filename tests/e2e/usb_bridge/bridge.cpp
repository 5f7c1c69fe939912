/*
 * Routes each SCSI command either to the emulated disk or to the model's pass-through, whose
 * answer depends on the mode. The sense data of a reply that ends in CHECK CONDITION stays in
 * sense_ until REQUEST SENSE fetches it or a later reply replaces it.
 */
#include "bridge.h"

#include <cstdio>

#include "log.h"

Bridge::Bridge(const BridgeModel& model, BridgeMode mode, double lateSeconds, const AtaDrive& drive, AtaTarget& target,
               Log& log)
    : mode_(mode),
      lateSeconds_(lateSeconds),
      target_(target),
      log_(log),
      disk_(drive, model.InquiryVendor, model.InquiryProduct, model.Revision),
      passThrough_(model.Make()) {}

ScsiReply Bridge::Handle(const ScsiCommand& command, const std::function<bool(double)>& sleepUnlessReset) {
  if (command.Cdb.empty()) return CheckCondition(scsi::sense_key::IllegalRequest, scsi::asc::InvalidOperationCode);
  // Returns before sense_ is updated below, because that update would overwrite the sense data
  // being asked for.
  if (command.Cdb[0] == scsi::op::RequestSense) return RequestSense(command.Cdb);
  ScsiReply reply;
  if (!passThrough_->Claims(command.Cdb)) {
    reply = disk_.Run(command, log_);
  } else if (mode_ == BridgeMode::Refuse) {
    log_.Line("pass-through refused (mode refuse)");
    reply = CheckCondition(scsi::sense_key::IllegalRequest, scsi::asc::InvalidOperationCode);
  } else if (mode_ == BridgeMode::Silent) {
    log_.Line("pass-through left unanswered (mode silent)");
    reply.Answered = false;
    return reply;
  } else {
    if (mode_ == BridgeMode::Late && !spunUp_) {
      char line[64];
      std::snprintf(line, sizeof line, "drive spinning up: answer in %.1f s", lateSeconds_);
      log_.Line(line);
      // After a reset spunUp_ stays false, so the next pass-through waits the full time again.
      if (!sleepUnlessReset(lateSeconds_)) {
        log_.Line("reset while spinning up: the command is dropped");
        reply.Answered = false;
        return reply;
      }
      spunUp_ = true;
    }
    reply = passThrough_->Run(command, target_, log_);
  }
  // A reply with any other status empties sense_, so old sense data is not reported after it.
  sense_ = reply.Status == scsi::status::CheckCondition ? reply.Sense : Bytes();
  return reply;
}

// The sense data of the last command that ended in CHECK CONDITION, once;
// NO SENSE otherwise.
ScsiReply Bridge::RequestSense(const Bytes& cdb) {
  ScsiReply reply;
  reply.DataIn = sense_.empty() ? FixedSense(scsi::sense_key::NoSense, scsi::asc::None) : sense_;
  sense_.clear();
  // An allocation length of 8 returns the first 8 bytes; the rest is already cleared and cannot be
  // fetched later.
  const uint8_t allocation = cdb.size() > 4 ? cdb[4] : 0;
  if (allocation < reply.DataIn.size()) reply.DataIn.resize(allocation);
  return reply;
}
