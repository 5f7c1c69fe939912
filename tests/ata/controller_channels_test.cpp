/*
 * Runs the drive scan on simulated machines with chosen PCI functions and checks which channels it
 * adds behind the four legacy slots. Each table case fills a fresh machine through its build step,
 * calls ScanDrives once, and compares the resulting DriveTable and DriveCount with the expected
 * slots. The port log is then read to show that controller channels were taken from their BARs
 * alone, with port access confined to the block at 100h. A second test covers what that one probe
 * leaves behind in the global DriveRecord.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ata/drive_record.h"
#include "ata/drive_table.h"
#include "support/pci_machine.h"
#include "support/port_rules.h"

namespace {

// The defaulted equality compares all three fields, so a slot with the right base but a wrong
// control port still fails a case.
struct Slot {
  uint16_t BasePort;
  uint8_t Unit;
  uint16_t ControlPort;
  bool operator==(const Slot&) const = default;
};

// GoogleTest finds this by argument lookup and uses it when slots differ, so a failure prints
// (C000h, 1, C00Ah) instead of raw bytes.
void PrintTo(const Slot& s, std::ostream* os) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "(%04Xh, %u, %04Xh)", s.BasePort, s.Unit, s.ControlPort);
  *os << buf;
}

// A PCI function of class 01h with the given subclass and its four channel BARs.
void AddController(uint8_t device, uint8_t subClass, uint32_t bar0, uint32_t bar1, uint32_t bar2, uint32_t bar3,
                   uint8_t classCode = 0x01) {
  // The BARs are passed as raw register values: bit 0 set marks an I/O BAR, and 0 stands for one
  // that is not there. The device number also goes into the device ID, so controllers in one case
  // differ.
  AddFunction(0, device, 0, 0x1095, static_cast<uint16_t>(0x3100 + device))
      .Class(classCode, subClass)
      .Bar(0, bar0)
      .Bar(1, bar1)
      .Bar(2, bar2)
      .Bar(3, bar3);
}

// A controller with both channels at the addresses a BIOS typically gives.
void AddFullController(uint8_t device, uint16_t io) {
  // The added 1 in each offset is the I/O flag. With io = C000h the command blocks are C000h and
  // C010h and the control blocks C008h and C018h, which the scan lists with control ports C00Ah
  // and C01Ah.
  AddController(device, 0x04, io + 0x01u, io + 0x09u, io + 0x11u, io + 0x19u);
}

constexpr Slot Legacy[4] = {{0x1F0, 0, 0x3F6}, {0x1F0, 1, 0x3F6}, {0x170, 0, 0x376}, {0x170, 1, 0x376}};

// DriveTable is indexed from 1 here and slots 1 to 4 are the legacy ones, so with DriveCount at 4
// the result is empty.
std::vector<Slot> SlotsAfterLegacy() {
  std::vector<Slot> out;
  for (int i = 5; i <= DriveCount; ++i)
    out.push_back({DriveTable[i].BasePort, DriveTable[i].Unit, DriveTable[i].ControlPort});
  return out;
}

// Every port the scan touched lies in the command block at 100h: controller
// channels are listed, not probed.
bool ProbedOnlyExtraPosition(bool& probed) {
  // An empty log returns true with probed false, so the caller has to check both: the result says
  // no foreign port was touched, probed says whether 100h was tried at all.
  probed = false;
  for (const PortAccess& a : Machine.Ports.Accesses) {
    if (a.Port < 0x100 || a.Port > 0x107) return false;
    probed = true;
  }
  return true;
}

// The expected slots follow from the BARs' low 16 bits: bit 0 is cleared for the base, and the
// control port lies 2 above the control BAR's base. BAR0 = C001h and BAR1 = C101h give base C000h
// and control C102h. A listed channel takes two slots, units 0 and 1, because nothing is probed to
// learn which of them exist.
TEST(ControllerChannels, SlotsFromControllers) {
  struct Case {
    const char* Name;
    std::function<void()> Build;  // on a machine with a PCI BIOS
    std::vector<Slot> Slots;      // slots 5 to DriveCount
    bool Probes100;
  };
  const auto Drive100 = [] { SimAddDrive(0x100, 0); };
  const Case cases[] = {
      {"no PCI BIOS: legacy slots only, 100h not probed even with a drive there",
       [&] {
         // Both a drive and a usable controller are present, so the empty result can only come
         // from the missing BIOS.
         Machine.Pci.Bios.Present = false;
         Drive100();
         AddFullController(4, 0xC000);
       },
       {},
       false},
      {"a failing installation check counts as no PCI BIOS",
       [&] {
         Machine.Pci.Bios.Status = 0x86;
         Drive100();
       },
       {},
       false},
      {"PCI BIOS, nothing qualifying, no drive at 100h", [] {}, {}, true},
      {"PCI BIOS, nothing qualifying, a drive at 100h", Drive100, {{0x100, 0, 0x10E}}, true},
      {"RAID controller: A+1 and C+1 give base A and control C+2",
       [] { AddController(4, 0x04, 0xC001, 0xC101, 0, 0); },
       {{0xC000, 0, 0xC102}, {0xC000, 1, 0xC102}},
       true},
      {"ATA controller, both channels, then the drive at 100h",
       [&] {
         AddController(4, 0x05, 0xD001, 0xD009, 0xD011, 0xD019);
         Drive100();
       },
       {{0xD000, 0, 0xD00A}, {0xD000, 1, 0xD00A}, {0xD010, 0, 0xD01A}, {0xD010, 1, 0xD01A}, {0x100, 0, 0x10E}},
       true},
      {"other mass-storage controller",
       [] { AddController(4, 0x80, 0xE001, 0xE009, 0, 0); },
       {{0xE000, 0, 0xE00A}, {0xE000, 1, 0xE00A}},
       true},
      {"IDE controller (01h/01h) gives nothing, whatever its BARs",
       [] { AddController(4, 0x01, 0x1F1, 0x3F5, 0x171, 0x375); },
       {},
       true},
      {"SATA controller (01h/06h) gives nothing", [] { AddController(4, 0x06, 0xC001, 0xC101, 0, 0); }, {}, true},
      {"subclass 04h of another class gives nothing",
       [] { AddController(4, 0x04, 0xC001, 0xC101, 0, 0, 0x02); },
       {},
       true},
      {"no primary BAR: the secondary channel alone",
       [] { AddController(4, 0x04, 0, 0xC101, 0xC201, 0xC301); },
       {{0xC200, 0, 0xC302}, {0xC200, 1, 0xC302}},
       true},
      {"no control BAR: control port 0",
       [] { AddController(4, 0x04, 0xC001, 0, 0, 0); },
       {{0xC000, 0, 0}, {0xC000, 1, 0}},
       true},
      {"a control BAR alone gives nothing", [] { AddController(4, 0x04, 0, 0xC101, 0, 0xC301); }, {}, true},
      {"memory BARs give nothing",
       [] { AddController(4, 0x04, 0xFEB00000, 0xFEB01000, 0xFEB02000, 0xFEB03000); },
       {},
       true},
      // BAR1 a 64-bit memory BAR: BAR2 holds its upper 32 bits, whatever
      // its bit 0 says, and names no command block.
      {"the upper half of a 64-bit memory BAR gives nothing",
       [] { AddController(4, 0x04, 0xC001, 0x0000000C, 0x00000381, 0); },
       {{0xC000, 0, 0}, {0xC000, 1, 0}},
       true},
      // A channel's command block decodes exactly its 8 ports and its
      // control block exactly 4, as in PCI IDE native mode.
      {"a 256-byte I/O BAR (a SCSI RAID adapter's registers) gives nothing",
       [] {
         AddController(4, 0x04, 0xD001, 0, 0, 0);
         // The BAR value alone would qualify, as D001h does in the ATA case above; only the size
         // set here rules it out.
         Machine.Pci.At(0, 4, 0).BarSize(0, 256);
       },
       {},
       true},
      {"a 16-byte register window gives nothing",
       [] {
         AddController(4, 0x04, 0xD001, 0xD101, 0, 0);
         Machine.Pci.At(0, 4, 0).BarSize(0, 16);
       },
       {},
       true},
      {"a control BAR of 8 bytes takes its channel out, not the other",
       [] {
         AddController(4, 0x05, 0xC001, 0xC101, 0xC201, 0xC301);
         // The primary's command BAR is still valid, yet its channel is dropped whole and not
         // listed with control port 0, as it would be with no control BAR.
         Machine.Pci.At(0, 4, 0).BarSize(1, 8);
       },
       {{0xC200, 0, 0xC302}, {0xC200, 1, 0xC302}},
       true},
      {"sizes the platform cannot tell give nothing",
       [] {
         AddController(4, 0x04, 0xC001, 0xC101, 0, 0);
         // Drops the sizes of all the function's BARs at once; with the same BAR values and known
         // sizes the RAID case above lists two slots.
         Machine.Pci.At(0, 4, 0).BarSizes.reset();
       },
       {},
       true},
      {"bits above 15 take no part in the port",
       [] { AddController(4, 0x04, 0xABCD0171, 0x12340375, 0, 0); },
       {{0x0170, 0, 0x0376}, {0x0170, 1, 0x0376}},
       true},
      // A command block must lie wholly within 100h to FFFFh: below are the
      // DMA controller, the interrupt controllers and the timer.
      {"BAR FFFFFFFFh (base FFFEh, wrapping to 0004h) gives nothing",
       [] { AddController(4, 0x04, 0xFFFFFFFF, 0, 0xC001, 0); },
       {{0xC000, 0, 0}, {0xC000, 1, 0}},
       true},
      {"BAR 00000001h (base 0000h) gives nothing", [] { AddController(4, 0x04, 0x00000001, 0, 0, 0); }, {}, true},
      {"an I/O BAR with only bits above 15 (00010001h, base 0000h) gives nothing",
       [] { AddController(4, 0x04, 0x00010001, 0, 0, 0); },
       {},
       true},
      // BAR1/BAR2 one 64-bit memory BAR above 4 GiB: the scan records its
      // low half as 0 and its upper half, with bit 0 set, as read.
      {"a 64-bit memory BAR whose upper half has bit 0 set (base 0002h) gives nothing",
       [] { AddController(4, 0x04, 0xC001, 0xFE00000C, 0x00000003, 0); },
       {{0xC000, 0, 0}, {0xC000, 1, 0}},
       true},
      {"a block at FFF8h, the last one that fits, is listed",
       [] { AddController(4, 0x04, 0xFFF9, 0, 0, 0); },
       {{0xFFF8, 0, 0}, {0xFFF8, 1, 0}},
       true},
      {"a block at 100h, the first one that fits, is listed",
       [] { AddController(4, 0x04, 0x0101, 0, 0, 0); },
       {{0x0100, 0, 0}, {0x0100, 1, 0}},
       true},
      {"a block at F8h gives nothing", [] { AddController(4, 0x04, 0x00F9, 0, 0, 0); }, {}, true},
      {"controllers in table order, each primary before secondary",
       [] {
         // The functions are added in descending device order, while device 4 is expected first,
         // so the order comes from the scan. Device 5 is an IDE controller and leaves no gap
         // between the two others.
         AddController(6, 0x05, 0, 0, 0xB001, 0xB009);
         AddController(5, 0x01, 0xA001, 0xA009, 0, 0);
         AddController(4, 0x80, 0xC001, 0, 0xC011, 0);
       },
       {{0xC000, 0, 0}, {0xC000, 1, 0}, {0xC010, 0, 0}, {0xC010, 1, 0}, {0xB000, 0, 0xB00A}, {0xB000, 1, 0xB00A}},
       true},
      {"two full controllers and the drive at 100h fill all 13 slots",
       [&] {
         // Four legacy slots, two controllers with four each and the drive at 100h make 4 + 8 + 1
         // = 13.
         AddFullController(4, 0xC000);
         AddFullController(5, 0xD000);
         Drive100();
       },
       {{0xC000, 0, 0xC00A},
        {0xC000, 1, 0xC00A},
        {0xC010, 0, 0xC01A},
        {0xC010, 1, 0xC01A},
        {0xD000, 0, 0xD00A},
        {0xD000, 1, 0xD00A},
        {0xD010, 0, 0xD01A},
        {0xD010, 1, 0xD01A},
        {0x100, 0, 0x10E}},
       true},
      {"a third controller finds one slot left: it joins not, the drive at 100h takes slot 13",
       [&] {
         AddFullController(4, 0xC000);
         AddFullController(5, 0xD000);
         // Twelve slots are taken by now and a channel needs two, so neither of this controller's
         // channels fits, while the single drive at 100h does.
         AddFullController(6, 0xE000);
         Drive100();
       },
       {{0xC000, 0, 0xC00A},
        {0xC000, 1, 0xC00A},
        {0xC010, 0, 0xC01A},
        {0xC010, 1, 0xC01A},
        {0xD000, 0, 0xD00A},
        {0xD000, 1, 0xD00A},
        {0xD010, 0, 0xD01A},
        {0xD010, 1, 0xD01A},
        {0x100, 0, 0x10E}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new machine for each case keeps BIOS settings, functions and drives of the case before out
    // of this one. Build has to come after it and before the scan.
    FreshPciMachine();
    AtaStartup();
    c.Build();
    ScanDrives();
    // Comparing whole vectors also checks DriveCount, since a slot too many or too few changes the
    // length.
    EXPECT_EQ(SlotsAfterLegacy(), c.Slots);
    for (int i = 1; i <= 4; ++i) {
      EXPECT_EQ((Slot{DriveTable[i].BasePort, DriveTable[i].Unit, DriveTable[i].ControlPort}), Legacy[i - 1]);
    }
    // Index counts from 0 while the table counts from 1, and it must hold for unused slots too.
    for (int i = 1; i <= DriveSlotCount; ++i) EXPECT_EQ(DriveTable[i].Index, i - 1);
    // Slots past DriveCount must be all zero, so no stale address remains there. When the table is
    // full the loop has nothing to do.
    for (int i = DriveCount + 1; i <= DriveSlotCount; ++i) {
      EXPECT_EQ((Slot{DriveTable[i].BasePort, DriveTable[i].Unit, DriveTable[i].ControlPort}), (Slot{0, 0, 0}))
          << "slot " << i;
    }
    bool probed;
    // This call sets probed, so it must stay ahead of the comparison with Probes100.
    EXPECT_TRUE(ProbedOnlyExtraPosition(probed)) << DescribePortLog(Machine.Ports.Accesses);
    EXPECT_EQ(probed, c.Probes100);
    EXPECT_EQ(DescribeViolations(PortViolations()), "");
  }
}

// The probe at 100h goes into a scratch buffer: the record's own IDENTIFY
// data stays, only IdentifyWord47 follows the drive found there.
TEST(ControllerChannels, ExtraProbeUsesScratchBuffer) {
  FreshPciMachine();
  AtaStartup();
  SimDriveSetup setup;
  setup.Word47 = 0x8020;
  SimAddDrive(0x100, 0, setup);
  // A marker byte that a probe into the record's own block would overwrite, with the drive's data
  // or with the zero fill of a failed IDENTIFY.
  DriveRecord.Identify.Bytes[0] = 0x5A;
  ScanDrives();
  // Four legacy slots plus the drive at 100h. Without a drive found there, the untouched marker
  // below would prove little, so the test stops here.
  ASSERT_EQ(DriveCount, 5);
  EXPECT_EQ(DriveRecord.Identify.Bytes[0], 0x5A);
  EXPECT_EQ(+DriveRecord.IdentifyWord47, 0x8020);
}

}  // namespace
