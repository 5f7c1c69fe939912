/*
 * Runs the device's side of one command after another: it reads and checks a CBW, collects any
 * data-out, lets the bridge handle the command, then sends the data-in phase and the CSW. The
 * gadget's reset count, taken before the CBW is read, is compared again after handling, and a
 * change ends the command without a CSW.
 */
#include "bulk_only.h"

#include <unistd.h>

#include <cstdio>

#include "log.h"

namespace {

constexpr uint32_t CbwSignature = 0x43425355, CswSignature = 0x53425355;
// ReceiveBytes is larger than a CBW so that a transfer that is too long shows up as a wrong
// length.
constexpr size_t CbwBytes = 31, CswBytes = 13, ReceiveBytes = 512;
constexpr uint8_t DirectionIn = 0x80;
// Short answers (sense data, registers, INQUIRY) are written to the log whole.
constexpr size_t ShownDataBytes = 36;
// bCSWStatus.
constexpr uint8_t CommandPassed = 0, CommandFailed = 1;

}  // namespace

void BulkOnlyTransport::Serve(const std::atomic<bool>& stopping) {
  while (!stopping) {
    // The pause keeps the loop from spinning while reads fail at once.
    if (!ServeOne() && !stopping) usleep(10000);  // the host resets or re-enumerates the bridge
  }
}

bool BulkOnlyTransport::ServeOne() {
  const uint64_t resets = gadget_.Resets();
  uint8_t cbw[ReceiveBytes];
  size_t got = 0;
  if (!gadget_.ReadOut(cbw, sizeof cbw, got)) return false;
  // The length is tested first, so the other fields are read only from a full wrapper. A CDB of 16
  // bytes starts at byte 15 and ends exactly at the wrapper's 31 bytes.
  if (got != CbwBytes || LittleEndian32(cbw) != CbwSignature || cbw[14] < 1 || cbw[14] > 16) {
    log_.Line("cbw  invalid (" + std::to_string(got) + " bytes): " + Hex(cbw, got < 32 ? got : 32));
    return true;
  }
  ScsiCommand command;
  const uint32_t tag = LittleEndian32(cbw + 4);
  command.TransferBytes = LittleEndian32(cbw + 8);
  command.DataIn = cbw[12] & DirectionIn;
  command.Cdb.assign(cbw + 15, cbw + 15 + cbw[14]);
  log_.Line("cbw  " + Hex(command.Cdb) + " | " + std::to_string(command.TransferBytes) + " bytes " +
            (command.TransferBytes == 0 ? "none"
             : command.DataIn           ? "in"
                                        : "out"));
  if (!command.DataIn && command.TransferBytes > 0) {
    command.DataOut.resize(command.TransferBytes);
    // The data may come in several transfers, each continuing where the last ended. An empty one
    // would never advance the loop, so it ends the command.
    for (size_t at = 0; at < command.DataOut.size(); at += got) {
      if (!gadget_.ReadOut(&command.DataOut[at], command.DataOut.size() - at, got) || got == 0) return false;
    }
    log_.Line("data out: " + Hex(command.DataOut.data(), std::min<size_t>(command.DataOut.size(), 16)) + " ...");
  }

  ScsiReply reply = bridge_.Handle(command, [&](double seconds) { return gadget_.SleepUnlessReset(seconds, resets); });
  if (!reply.Answered) {
    // The host gets neither data nor CSW, and no new CBW is read until it resets.
    gadget_.WaitForReset(resets);
    return false;
  }
  if (gadget_.Resets() != resets) return false;

  uint32_t residue = 0;
  if (command.DataIn && command.TransferBytes > 0) {
    Bytes data = reply.DataIn;
    if (data.size() > command.TransferBytes) data.resize(command.TransferBytes);
    // Computed before the padding hides the real size: for 512 bytes asked and 36 returned, the
    // residue is 476 and 476 zeros follow the data.
    residue = command.TransferBytes - static_cast<uint32_t>(data.size());
    data.resize(command.TransferBytes);
    if (!gadget_.WriteIn(data.data(), data.size())) return false;
  }
  uint8_t csw[CswBytes] = {};
  PutLittleEndian32(csw, CswSignature);
  // The host matches a CSW to its command by this tag, so it goes back unchanged.
  PutLittleEndian32(csw + 4, tag);
  PutLittleEndian32(csw + 8, residue);
  const bool failed = reply.Status != scsi::status::Good;
  csw[12] = failed ? CommandFailed : CommandPassed;
  char line[160];
  std::snprintf(line,
                sizeof line,
                "csw  %s, %zu bytes of data, residue %u%s",
                failed ? "failed" : "passed",
                reply.DataIn.size(),
                residue,
                failed ? ", sense: " : "");
  log_.Line(line + (failed ? Hex(reply.Sense.data(), std::min<size_t>(reply.Sense.size(), 22)) : std::string()));
  if (!failed && !reply.DataIn.empty() && reply.DataIn.size() <= ShownDataBytes)
    log_.Line("data in: " + Hex(reply.DataIn));
  return gadget_.WriteIn(csw, sizeof csw);
}
