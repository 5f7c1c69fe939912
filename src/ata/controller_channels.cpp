// The second half of drive discovery: the channels of PCI mass-storage
// controllers, then one extra position at port 100h.
#include "ata/drive_record.h"
#include "ata/drive_table.h"
#include "ata/identify.h"
#include "pci/pci.h"

namespace {

constexpr uint8_t PciClassMassStorage = 0x01;
constexpr uint8_t PciSubClassRaid = 0x04;
constexpr uint8_t PciSubClassAta = 0x05;
constexpr uint8_t PciSubClassOtherMassStorage = 0x80;

// An ISA IDE controller some machines carry at 100h; its control block
// follows at 10Ch, the alternate status at 10Eh.
constexpr uint16_t ExtraBasePort = 0x100;
constexpr uint16_t ExtraControlPort = 0x10E;

// Subclass 01h (IDE) is not taken: such controllers sit on the legacy
// ports in compatibility mode.
bool GivesSlots(const PciDevice& d) {
  return d.ClassCode == PciClassMassStorage &&
         (d.SubClass == PciSubClassRaid || d.SubClass == PciSubClassAta || d.SubClass == PciSubClassOtherMassStorage);
}

// Master and slave of one channel, from its command-block BAR and its
// control-block BAR. A recorded BAR is 0 or an I/O BAR with bit 0 set, so
// BAR - 1 is the I/O address; only its low 16 bits make the port. The
// channel joins only when both of its slots fit in the table.
void AddChannel(uint32_t commandBar, uint32_t controlBar) {
  if (commandBar == 0) return;
  if (DriveCount + 2 > DriveSlotCount) return;
  const uint16_t base = static_cast<uint16_t>(commandBar - 1);
  DriveCount = static_cast<uint8_t>(DriveCount + 2);
  DriveSlot& master = DriveTable[DriveCount - 1];
  DriveSlot& slave = DriveTable[DriveCount];
  master.BasePort = base;
  master.Unit = 0;
  slave.BasePort = base;
  slave.Unit = 1;
  if (controlBar != 0) {
    // The alternate status / device control register is at offset 2 of
    // the control block.
    const uint16_t control = static_cast<uint16_t>(controlBar - 1 + 2);
    master.ControlPort = control;
    slave.ControlPort = control;
  }
}

}  // namespace

void ScanControllerChannels() {
  if (!PciBiosPresent()) return;
  PciScanBus();
  for (int i = 1; i <= PciDeviceCount; ++i) {
    const PciDevice& d = PciDeviceTable[i];
    if (!GivesSlots(d)) continue;
    AddChannel(d.Bar[0], d.Bar[1]);  // primary channel
    AddChannel(d.Bar[2], d.Bar[3]);  // secondary channel
  }
  if (DriveCount >= DriveSlotCount) return;
  IdentifyBlock scratch;
  if (AtaIdentify(ExtraBasePort, 0, scratch)) {
    DriveCount = static_cast<uint8_t>(DriveCount + 1);
    DriveSlot& extra = DriveTable[DriveCount];
    extra.BasePort = ExtraBasePort;
    extra.Unit = 0;
    extra.ControlPort = ExtraControlPort;
  }
}
