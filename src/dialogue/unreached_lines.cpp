// After the list: one line for each PCI mass-storage controller whose
// drives neither way reaches, saying what it is and what to do.
#include "ata/replay_mode.h"
#include "ata/unreached_controllers.h"
#include "console/markup.h"
#include "dialogue/dialogue.h"

namespace {

struct UnreachedText {
  UnreachedKind Kind;
  const char* What;
  const char* Why;
};

constexpr const char* NoAtaDriveBehind = "no ATA drive reached behind it; connect the drive to a SATA or IDE port";

constexpr UnreachedText UnreachedTexts[] = {
    {UnreachedKind::AhciWithoutDriver,
     "AHCI controller",
     "not driven by ahci: set the SATA mode to IDE/Compatible in the firmware setup, or load ahci"},
    {UnreachedKind::Nvme, "NVMe controller", "NVMe drives have no automatic off-line data collection"},
    {UnreachedKind::Raid, "RAID controller", NoAtaDriveBehind},
    {UnreachedKind::Scsi, "SCSI controller", NoAtaDriveBehind},
    {UnreachedKind::Sas, "SAS controller", NoAtaDriveBehind},
};

const UnreachedText& TextOf(UnreachedKind kind) {
  for (const UnreachedText& t : UnreachedTexts)
    if (t.Kind == kind) return t;
  return UnreachedTexts[0];
}

// Lower-case hexadecimal digits, as lspci and sysfs write PCI numbers.
ShortString LowerHex(uint32_t value, int digits) {
  static constexpr char Digits[] = "0123456789abcdef";
  ShortString text;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) text += ShortString::Of(Digits[(value >> shift) & 0xF]);
  return text;
}

// "00:1f.2 8086:2922": the function as lspci names it, then its vendor and
// device IDs.
ShortString FunctionText(const PciDevice& d) {
  return LowerHex(d.Bus, 2) + ":" + LowerHex(d.Device, 2) + "." + LowerHex(d.FunctionNo, 1) + " " +
         LowerHex(d.VendorId, 4) + ":" + LowerHex(d.DeviceId, 4);
}

}  // namespace

void WriteUnreachedControllers() {
  // A replayed drive is the captured PC's; this PC's controllers are not its.
  if (ReplayMode) return;
  UnreachedController unreached[PciDeviceTableSize];
  const int count = FindUnreachedControllers(PresentFlags, unreached);
  for (int i = 0; i < count; ++i) {
    const UnreachedText& text = TextOf(unreached[i].Kind);
    WriteMarkupLine("\\14\\" + FunctionText(*unreached[i].Function) + " \\15\\" + text.What + "\\2\\: \\12\\" +
                    text.Why);
  }
}
