// The second half of drive discovery: the channels of PCI mass-storage
// controllers, then one extra position at port 100h.
#include "ata/controller_channels.h"

#include "ata/ata_constants.h"
#include "ata/channel_ports.h"
#include "ata/drive_record.h"
#include "ata/drive_table.h"
#include "ata/identify.h"
#include "ata/pci_channel_rule.h"
#include "pci/pci.h"

namespace {

// Master and slave of one channel, from its command-block BAR and its
// control-block BAR. A recorded BAR is 0 or an I/O BAR with bit 0 set, so
// BAR - 1 is the I/O address; only its low 16 bits make the port. A base
// whose eight ports do not lie within 100h to FFFFh is no command block:
// FFFFFFFFh (a BAR that reads all ones), an I/O BAR of 0 with bits above 15,
// or the upper half of a 64-bit memory BAR that happens to have bit 0 set
// would otherwise send ATA commands into the DMA controller, the interrupt
// controller or the timer. A register window of another size is no task
// file either (a SCSI RAID adapter's 256 bytes, the 16 bytes of some RAID
// chips): the command block must decode exactly its 8 ports and the
// control block, when there is one, exactly 4. The channel joins only when
// both of its slots fit in the table.
bool AddChannel(uint32_t commandBar, uint32_t commandSize, uint32_t controlBar, uint32_t controlSize) {
  if (commandBar == 0) return false;
  if (!PciChannelSizesFit(commandSize, controlBar != 0, controlSize)) return false;
  const uint16_t base = ChannelBase(commandBar);
  if (!CommandBlockFits(base)) return false;
  if (DriveCount + 2 > DriveSlotCount) return false;
  DriveCount = static_cast<uint8_t>(DriveCount + 2);
  DriveSlot& master = DriveTable[DriveCount - 1];
  DriveSlot& slave = DriveTable[DriveCount];
  master.BasePort = base;
  master.Unit = 0;
  slave.BasePort = base;
  slave.Unit = 1;
  if (controlBar != 0) {
    const uint16_t control = ChannelControlPort(controlBar);
    master.ControlPort = control;
    slave.ControlPort = control;
  }
  return true;
}

}  // namespace

bool PciDeviceGaveSlots[PciDeviceTableSize + 1];

bool ScanPciChannels() {
  if (!PciBiosPresent()) return false;
  PciScanBus();
  for (int i = 1; i <= PciDeviceCount; ++i) {
    const PciDevice& d = PciDeviceTable[i];
    PciDeviceGaveSlots[i] = false;
    if (!GivesAtaSlots(d.ClassCode, d.SubClass)) continue;
    for (const PciChannelBars& channel : PciChannels) {
      if (AddChannel(
              d.Bar[channel.Command], d.BarSize[channel.Command], d.Bar[channel.Control], d.BarSize[channel.Control]))
        PciDeviceGaveSlots[i] = true;
    }
  }
  return true;
}

bool AddExtraSlot() {
  if (DriveCount >= DriveSlotCount) return false;
  DriveCount = static_cast<uint8_t>(DriveCount + 1);
  DriveSlot& extra = DriveTable[DriveCount];
  extra.BasePort = ExtraChannel.Base;
  extra.Unit = ExtraUnit;
  extra.ControlPort = ExtraChannel.Control;
  return true;
}

void ScanControllerChannels() {
  if (!ScanPciChannels()) return;
  if (DriveCount >= DriveSlotCount) return;
  IdentifyBlock scratch;
  if (AtaIdentify(ExtraChannel.Base, ExtraUnit, scratch)) AddExtraSlot();
}
