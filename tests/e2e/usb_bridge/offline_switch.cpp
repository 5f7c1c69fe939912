/*
 * Answers the switch command itself, patches the data of SMART READ DATA and passes other commands
 * through with their results untouched. Both special paths share enabled_: the first sets it, the
 * second shows it in the returned page.
 */
#include "offline_switch.h"

namespace {

constexpr uint8_t SmartReadData = 0xD0, SmartAutomaticOffline = 0xDB;
constexpr uint8_t OfflineOn = 0xF8, OfflineOff = 0x00;
constexpr size_t StatusByte = 362, CapabilityByte = 367, ChecksumByte = 511, SmartDataBytes = 512;
constexpr uint8_t AutomaticOfflineEnabled = 0x80, AutomaticOfflineSupported = 0x02;
constexpr uint8_t StatusGood = 0x50, StatusAborted = 0x51, ErrorAborted = 0x04;

bool IsSmart(const AtaCommand& c, uint8_t feature) { return c.In.Command == AtaSmart && c.In.Features == feature; }

}  // namespace

AtaResult OfflineSwitchDrive::Run(const AtaCommand& command) {
  if (IsSmart(command, SmartAutomaticOffline)) {
    // The drive says whether SMART is enabled: SMART RETURN STATUS aborts
    // when it is not.
    AtaCommand status = command;
    // Only the feature is swapped, so the probe keeps the caller's other registers, LBA Mid and
    // High included.
    status.In.Features = SmartReturnStatus;
    AtaResult r = drive_.Run(status);
    if (!r.Reached || r.Failed()) return r;
    // The caller gets its own registers back in place of the probe's, whose LBA Mid and High tell
    // the drive's health.
    r.Out = command.In;
    r.Out.Features = 0;
    r.Out.Device = command.In.Device | 0xA0;
    r.Out.Command = StatusGood;
    if (command.In.Count == OfflineOn || command.In.Count == OfflineOff) {
      enabled_ = command.In.Count == OfflineOn;
    } else {
      // A count other than F8h or 00h is aborted and leaves enabled_ as it was.
      r.Out.Features = ErrorAborted;
      r.Out.Command = StatusAborted;
    }
    return r;
  }
  AtaResult r = drive_.Run(command);
  if (IsSmart(command, SmartReadData) && !r.Failed() && r.DataIn.size() == SmartDataBytes) {
    Bytes& d = r.DataIn;
    // With the switch on, 02h becomes 82h; with it off, 82h becomes 02h.
    d[StatusByte] =
        static_cast<uint8_t>((d[StatusByte] & ~AutomaticOfflineEnabled) | (enabled_ ? AutomaticOfflineEnabled : 0));
    d[CapabilityByte] |= AutomaticOfflineSupported;
    uint8_t sum = 0;
    for (size_t i = 0; i < ChecksumByte; ++i) sum = static_cast<uint8_t>(sum + d[i]);
    // Brings the sum of all 512 bytes to 0 modulo 256, so it must follow both edits: a sum of F0h
    // gives 10h.
    d[ChecksumByte] = static_cast<uint8_t>(-sum);
  }
  return r;
}
