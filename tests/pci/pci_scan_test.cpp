#include <gtest/gtest.h>

#include <functional>

#include "support/pci_machine.h"

namespace {

void Scan(uint8_t lastBus = 0) {
  Machine.Pci.Bios.LastBus = lastBus;
  ASSERT_TRUE(PciBiosPresent());
  PciScanBus();
}

// Which functions of device 2 on bus 0 are recorded, and how far the scan
// went into the device (the last function number whose vendor ID was read).
TEST(PciScan, StopRule) {
  constexpr uint8_t D = 2;
  constexpr uint8_t Mf = 0x80;  // header type bit 7
  struct Case {
    const char* Name;
    std::function<void()> Build;
    std::vector<Found> Recorded;
    int LastFunctionTried;
  };
  const Case cases[] = {
      {"nothing answers", [] {}, {}, 7},
      {"single-function device copied on all eight function numbers",
       [] {
         for (uint8_t f = 0; f < 8; ++f) AddFunction(0, D, f, 0x8086, 0x1237);
       },
       {{0x8086, 0x1237, 0}},
       1},
      {"multi-function device, one device ID, bit 7 set everywhere",
       [] {
         for (uint8_t f = 0; f < 8; ++f) AddFunction(0, D, f, 0x8086, 0x7000, Mf);
       },
       {{0x8086, 0x7000, 0},
        {0x8086, 0x7000, 1},
        {0x8086, 0x7000, 2},
        {0x8086, 0x7000, 3},
        {0x8086, 0x7000, 4},
        {0x8086, 0x7000, 5},
        {0x8086, 0x7000, 6},
        {0x8086, 0x7000, 7}},
       7},
      {"function 1 repeats function 0 with bit 7 clear: functions 2 to 7 not tried",
       [] {
         AddFunction(0, D, 0, 0x8086, 0x7000, Mf);
         AddFunction(0, D, 1, 0x8086, 0x7000);
         AddFunction(0, D, 2, 0x8086, 0x7010);
       },
       {{0x8086, 0x7000, 0}},
       1},
      {"function 3 without function 0", [] { AddFunction(0, D, 3, 0x8086, 0x7113); }, {{0x8086, 0x7113, 3}}, 7},
      {"function 0 without bit 7 does not hide a different function 1",
       [] {
         AddFunction(0, D, 0, 0x8086, 0x7000);
         AddFunction(0, D, 1, 0x8086, 0x7010);
       },
       {{0x8086, 0x7000, 0}, {0x8086, 0x7010, 1}},
       7},
      {"vendor 0000h not recorded, yet its device ID stops a copy behind it",
       [] {
         AddFunction(0, D, 0, 0x0000, 0x5555, Mf);
         AddFunction(0, D, 1, 0x1234, 0x5555);
         AddFunction(0, D, 2, 0x1234, 0x6666);
       },
       {},
       1},
      {"vendor 0000h not recorded, a different function behind it is",
       [] {
         AddFunction(0, D, 0, 0x0000, 0x5555);
         AddFunction(0, D, 1, 0x1234, 0x6666);
       },
       {{0x1234, 0x6666, 1}},
       7},
      {"device ID FFFFh on function 0 with bit 7 clear stops the device at once",
       [] {
         AddFunction(0, D, 0, 0x1234, 0xFFFF);
         AddFunction(0, D, 1, 0x1234, 0x0001);
       },
       {},
       0},
      {"device ID FFFFh on function 0 with bit 7 set is recorded",
       [] { AddFunction(0, D, 0, 0x1234, 0xFFFF, Mf); },
       {{0x1234, 0xFFFF, 0}},
       7},
      {"compared with the latest function, not with function 0",
       [] {
         AddFunction(0, D, 0, 0x8086, 0xAAAA, Mf);
         AddFunction(0, D, 1, 0x8086, 0xBBBB, Mf);
         AddFunction(0, D, 2, 0x8086, 0xAAAA);  // differs from function 1: kept
         AddFunction(0, D, 3, 0x8086, 0xAAAA);  // same as function 2, bit 7 clear: stop
       },
       {{0x8086, 0xAAAA, 0}, {0x8086, 0xBBBB, 1}, {0x8086, 0xAAAA, 2}},
       3},
      {"the header type judged is the examined function's own",
       [] {
         AddFunction(0, D, 0, 0x8086, 0xAAAA);      // bit 7 clear on function 0
         AddFunction(0, D, 1, 0x8086, 0xAAAA, Mf);  // a copy that says multi-function
       },
       {{0x8086, 0xAAAA, 0}, {0x8086, 0xAAAA, 1}},
       7},
      {"a failed vendor-ID read is an absent function; the latest ID stays",
       [] {
         AddFunction(0, D, 0, 0x8086, 0xAAAA, Mf);
         AddFunction(0, D, 1, 0x8086, 0xBBBB).FailedReads[0x00] = {0x87, {}};
         AddFunction(0, D, 2, 0x8086, 0xAAAA);
       },
       {{0x8086, 0xAAAA, 0}},
       2},
      {"a failed device-ID read is an absent function",
       [] {
         AddFunction(0, D, 0, 0x8086, 0xAAAA, Mf);
         AddFunction(0, D, 1, 0x8086, 0xBBBB).FailedReads[0x02] = {0x87, {}};
         AddFunction(0, D, 2, 0x8086, 0xCCCC, Mf);
       },
       {{0x8086, 0xAAAA, 0}, {0x8086, 0xCCCC, 2}},
       7},
      {"an absent function 0 leaves the latest ID at FFFFh", [] { AddFunction(0, D, 1, 0x1234, 0xFFFF); }, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FreshPciMachine();
    c.Build();
    // The device after it must be scanned whatever device 2 did.
    AddFunction(0, D + 1, 0, 0x8086, 0x100E);
    Scan();
    std::vector<Found> want = c.Recorded;
    want.push_back({0x8086, 0x100E, 0});
    EXPECT_EQ(RecordedFunctions(), want);
    int lastTried = -1;
    for (uint8_t f = 0; f < 8; ++f)
      if (!ReadsOf(0, D, f).empty()) lastTried = f;
    EXPECT_EQ(lastTried, c.LastFunctionTried);
  }
}

// The reads of one recorded function, in order: identity, header type,
// class, the six BARs, the interrupt line. An absent function costs its two
// identification reads only.
TEST(PciScan, ReadsOfOneFunction) {
  FreshPciMachine();
  AddFunction(0, 0, 0, 0x8086, 0x1237);
  Scan();
  const std::vector<std::string> recorded = {
      "W00", "W02", "B0E", "B0B", "B0A", "B09", "D10", "D14", "D18", "D1C", "D20", "D24", "B3C"};
  EXPECT_EQ(ReadsOf(0, 0, 0), recorded);
  EXPECT_EQ(ReadsOf(0, 0, 1), (std::vector<std::string>{"W00", "W02"}));
}

TEST(PciScan, RecordFieldsAndBars) {
  FreshPciMachine();
  // A bridge-type header: BARs are still judged one by one by bit 0.
  AddFunction(0, 7, 1, 0x1095, 0x3112, 0x81)
      .Class(0x01, 0x04, 0x8A)
      .Irq(11)
      .Bar(0, 0x0000C001)   // I/O: kept with bit 0
      .Bar(1, 0xFEB00000)   // memory: 0
      .Bar(2, 0xFFFFFFFF)   // bit 0 set: kept whole
      .Bar(3, 0x0000C008)   // memory, prefetchable: 0
      .Bar(4, 0x00010001)   // I/O with bits above 15: kept
      .Bar(5, 0x00000002);  // memory below 1 MB: 0
  Scan();
  ASSERT_EQ(PciDeviceCount, 1);
  ExpectPciDevice(PciDeviceTable[1],
                  {0x1095,
                   0x3112,
                   0x01,
                   0x04,
                   0x8A,
                   11,
                   0x81,
                   1,
                   {0x0000C001, 0, 0xFFFFFFFF, 0, 0x00010001, 0},
                   {8, 0, 8, 0, 16, 0},
                   0,
                   7});
}

// A 64-bit memory BAR (bits 2:1 = 10b) takes the next BAR for its upper 32
// bits: that one is recorded as 0 whatever its bit 0, and the BAR after it
// is judged afresh, even when the upper half looks like a 64-bit BAR itself.
TEST(PciScan, UpperHalfOfA64BitMemoryBar) {
  struct Case {
    const char* Name;
    uint32_t Bars[PciBarCount];
    uint32_t Recorded[PciBarCount];
  };
  const Case cases[] = {
      {"upper half with bit 0 set",
       {0x0000C001, 0x0000000C, 0x00000381, 0x0000C101, 0, 0},
       {0x0000C001, 0, 0, 0x0000C101, 0, 0}},
      {"upper half that reads like a 64-bit BAR",
       {0xFEB0000C, 0x00000004, 0x0000C011, 0, 0, 0},
       {0, 0, 0x0000C011, 0, 0, 0}},
      {"64-bit prefetchable BAR4, BAR5 its upper half", {0, 0, 0, 0, 0xE000000C, 0x00000001}, {0, 0, 0, 0, 0, 0}},
      {"32-bit and below-1 MB memory BARs take no upper half",
       {0xFEB00000, 0x0000C001, 0x00000002, 0x0000C011, 0, 0},
       {0, 0x0000C001, 0, 0x0000C011, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FreshPciMachine();
    SimPciFunction& f = AddFunction(0, 3, 0, 0x1000, 0x0079).Class(0x01, 0x04);
    for (int i = 0; i < PciBarCount; ++i) f.Bar(i, c.Bars[i]);
    Scan();
    ASSERT_EQ(PciDeviceCount, 1);
    for (int i = 0; i < PciBarCount; ++i) EXPECT_EQ(PciDeviceTable[1].Bar[i], c.Recorded[i]) << "Bar[" << i << "]";
  }
}

// Past the two identification reads a failure goes unnoticed: the field
// gets whatever the BIOS left in the value register.
TEST(PciScan, LaterFailedReadsStoreWhatCameBack) {
  FreshPciMachine();
  SimPciFunction& f = AddFunction(0, 0, 0, 0x8086, 0x7010).Class(0x01, 0x01, 0x80).Bar(4, 0xC041);
  f.FailedReads[0x0B] = {0x87, 0x00000001};
  f.FailedReads[0x10] = {0x87, 0x00000171};
  f.FailedReads[0x20] = {0x87, 0x00000000};
  Scan();
  ASSERT_EQ(PciDeviceCount, 1);
  EXPECT_EQ(PciDeviceTable[1].ClassCode, 0x01);
  EXPECT_EQ(PciDeviceTable[1].SubClass, 0x01);
  EXPECT_EQ(PciDeviceTable[1].Bar[0], 0x171u);
  EXPECT_EQ(PciDeviceTable[1].Bar[4], 0u);
}

TEST(PciScan, BusRange) {
  struct Case {
    uint8_t LastBus;
    std::vector<Found> Recorded;
  };
  const Case cases[] = {
      {0x00, {{0x8086, 0x0001, 0}}},
      {0x01, {{0x8086, 0x0001, 0}, {0x8086, 0x0002, 0}}},
      {0xFF, {{0x8086, 0x0001, 0}, {0x8086, 0x0002, 0}, {0x8086, 0x00FF, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "LastBus " << int(c.LastBus));
    FreshPciMachine();
    AddFunction(0x00, 31, 0, 0x8086, 0x0001);
    AddFunction(0x01, 0, 0, 0x8086, 0x0002);
    AddFunction(0xFF, 31, 7, 0x8086, 0x00FF);
    // A scan whose bus counter wraps after FFh never ends; stop it.
    Machine.Pci.CallLimit = 1'000'000;
    Scan(c.LastBus);
    EXPECT_EQ(RecordedFunctions(), c.Recorded);
    // Every function number of every bus up to LastBus is tried once.
    uint32_t vendorReads = 0, highestBus = 0;
    for (const SimPciCall& call : Machine.Pci.Calls) {
      if ((call.In.eax & 0xFFFF) != 0xB109 || (call.In.edi & 0xFFFF) != 0x00) continue;
      ++vendorReads;
      highestBus = std::max(highestBus, (call.In.ebx >> 8) & 0xFF);
    }
    EXPECT_EQ(vendorReads, (c.LastBus + 1u) * 256u);
    EXPECT_EQ(highestBus, c.LastBus);
  }
}

// The table holds 31 records: the 31 first in scan order (bus, device,
// function) are kept and the count stops there.
TEST(PciScan, TableFull) {
  FreshPciMachine();
  for (uint8_t d = 0; d < 32; ++d) AddFunction(1, d, 0, 0x1000, static_cast<uint16_t>(0x100 + d));
  for (uint8_t f = 0; f < 8; ++f) AddFunction(0, 9, f, 0x2000, static_cast<uint16_t>(f), 0x80);
  Scan(1);
  ASSERT_EQ(PciDeviceCount, 31);
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(PciDeviceTable[i].VendorId, 0x2000) << i;
  for (int i = 9; i <= 31; ++i) {
    EXPECT_EQ(PciDeviceTable[i].DeviceId, 0x100 + (i - 9)) << i;
  }
  // A second scan starts again from an empty table.
  PciScanBus();
  EXPECT_EQ(PciDeviceCount, 31);
  EXPECT_EQ(PciDeviceTable[1].VendorId, 0x2000);
}

}  // namespace
