// Real drives' bytes through the whole run: each drive record of
// tests/data/drives as the primary master, listed, chosen, switched and
// verified, every byte of it passing through the simulated ports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ata/drive_record.h"
#include "platform/sim/model/sim_machine.h"
#include "status_screen.h"
#include "support/machine_run.h"
#include "support/port_accesses.h"
#include "support/screen.h"

namespace {

using Rows = std::vector<std::string>;

const std::string DrivesFolder = std::string(KESTROW_TEST_DATA) + "/drives";
// Kept apart because the expected rows are raw strings, where the escape would stay four
// characters instead of one byte.
const std::string Square = "\xFE";

struct RealDrive {
  const char* File;
  const char* Model;
  const char* Serial;
  uint8_t Byte362;  // off-line collection status as captured
  bool Capable;     // byte 367 bit 1
};

// The order matters to the last test, which takes index 5 as its drive with 82h; new records go at
// the end.
const RealDrive RealDrives[] = {
    {"FUJITSU_MHY2120BH--0084000D.rec", "FUJITSU MHY2120BH", "K434T81257SL", 0x00, true},
    {"INTEL_SSDSA2CW120G3--4PC10302.rec", "INTEL SSDSA2CW120G3", "CVPR109301UZ120LGN", 0x00, false},
    {"MCCOE64GEMPP--2.9.09.rec", "MCCOE64GEMPP", "SE808N0608", 0x02, true},
    {"Maxtor_96147H8--BAC51KJ0.rec", "Maxtor 96147H8", "N80BR8EC", 0x00, true},
    {"SAMSUNG_HD501LJ--CR100-12.rec", "SAMSUNG HD501LJ", "S0MUJ1NQ110060", 0x00, true},
    {"ST320410A--3.39.rec", "ST320410A", "5FB3QF34", 0x82, false},
    {"TOSHIBA_MK1651GSY--38IGT0G5T.rec", "TOSHIBA MK1651GSY", "38IGT0G5T", 0x00, true},
    {"WDC_WD2500JS-75NCB3--10.02E04.rec", "WDC WD2500JS-75NCB3", "WD-WCANKH572006", 0x84, true},
};

// The layout starts zeroed and at most its own size is copied, so a file of the wrong length is a
// reported failure and not an overrun. ASSERT_EQ cannot stand here, as it needs a function that
// returns void.
DriveRecordLayout ReadRecord(const std::string& file) {
  std::ifstream in(DrivesFolder + "/" + file, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  DriveRecordLayout record{};
  EXPECT_EQ(bytes.size(), sizeof record) << file;
  std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
  return record;
}

// The record as the primary master of an otherwise empty PC.
void BuildMachineFromRecord(const std::string& file) {
  BuildMachine(R"({ "channels": [ { "base": "1F0h", "drives": [ { "unit": 0, "capture": { "file": ")" + file +
                   R"(", "record": 0 } } ] } ] })",
               DrivesFolder);
}

// Returns the exit code alone; the tests read the screen, the port log and the drive afterwards
// from the shared simulated machine, so they must look before building the next one.
int RunWithKeys(std::string_view keys) { return RunProgram(keys).ExitCode; }

std::vector<uint8_t> Bytes(const Block512& block) { return {std::begin(block.Bytes), std::end(block.Bytes)}; }

std::vector<uint8_t> Bytes(const std::array<uint8_t, 512>& sector) { return {sector.begin(), sector.end()}; }

uint8_t Sum(const std::vector<uint8_t>& bytes) {
  uint8_t sum = 0;
  for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
  return sum;
}

// The indexes in the port log where DBh goes to the Features register.
std::vector<size_t> AutoOfflineSwitches() {
  std::vector<size_t> at;
  const std::vector<PortAccess>& log = Machine.Ports.Accesses;
  for (size_t i = 0; i < log.size(); ++i) {
    // The port is Features only when written and Error when read, so the comparison is with a
    // write.
    if (SameAccess(log[i], LogWrite(0x1F1, 0xDB))) at.push_back(i);
  }
  return at;
}

Rows StatusScreen(const RealDrive& d, char key) {
  // The leading :: reaches the shared helper; without it the name would find this function, which
  // hides the other.
  return ::StatusScreen(d.Model, d.Serial, (d.Byte362 & 0x80) ? "enabled" : "disabled", key);
}

TEST(CapturedDrives, RealDrivesAreListedRefusedOrSwitchedBothWays) {
  for (const RealDrive& d : RealDrives) {
    SCOPED_TRACE(d.File);
    // Read straight from the file, so the checks below have a reference that did not pass through
    // the simulated ports.
    const DriveRecordLayout record = ReadRecord(d.File);
    const std::string listLine =
        std::string(R"( 1) \14\01F0h\2\/\14\0\2\. \15\)") + d.Model + R"(\2\ (\14\)" + d.Serial + R"(\2\))";
    const Rows banner = {R"(\11\Kestrow v1.0)", "", R"(\15\Please wait...)", listLine, ""};

    BuildMachineFromRecord(d.File);
    // The list starts at 1, so 0 picks nothing; the exit code is 0 all the same.
    EXPECT_EQ(RunWithKeys("0\r"), 0);
    Rows expected = banner;
    expected.insert(expected.end(), {R"(\2\Select drive (any other=exit): \7\0)", "", R"(\12\Invalid selection !)"});
    EXPECT_EQ(ScreenUsedRows(), expected);

    if (!d.Capable) {
      BuildMachineFromRecord(d.File);
      // The second 1 would ask for switching on, but the run must end at the refusal.
      EXPECT_EQ(RunWithKeys("1\r1"), 0);
      expected = banner;
      expected.insert(expected.end(),
                      {R"(\2\Select drive (any other=exit): \7\1)",
                       "",
                       R"(\12\Enable/disable Automatic Off-line subcommand is not supported !)"});
      EXPECT_EQ(ScreenUsedRows(), expected);
      // The message alone would not show that the drive got no switch command; the port log does.
      EXPECT_TRUE(AutoOfflineSwitches().empty()) << DescribePortLog(Machine.Ports.Accesses);
      continue;
    }

    for (const bool on : {true, false}) {
      SCOPED_TRACE(on ? "switch on" : "switch off");
      // A new machine for each direction, so switching off starts from the captured byte and not
      // from what switching on left. A drive captured at 00h is still sent the command to switch
      // off.
      BuildMachineFromRecord(d.File);
      EXPECT_EQ(RunWithKeys(on ? "1\r1" : "1\r2"), 0);
      expected = StatusScreen(d, on ? '1' : '2');
      expected.insert(
          expected.end(),
          {R"(\15\ )" + Square + R"( \2\Enabling SMART... \15\Ok)",
           R"(\14\ )" + Square + (on ? R"( \2\Enabling feature... \15\Ok)" : R"( \2\Disabling feature... \15\Ok)"),
           "",
           R"(\2\Checking device... \15\Ok)",
           R"(\15\Switching successfull.)"});
      EXPECT_EQ(ScreenUsedRows(), expected);

      const std::vector<size_t> switches = AutoOfflineSwitches();
      ASSERT_EQ(switches.size(), 1u) << DescribePortLog(Machine.Ports.Accesses);
      const std::vector<PortAccess>& log = Machine.Ports.Accesses;
      ASSERT_GT(log.size(), switches[0] + 1);
      // Sector Count carries the direction, F8h for on and 00h for off, and must be the very next
      // port access after Features.
      EXPECT_TRUE(SameAccess(log[switches[0] + 1], LogWrite(0x1F2, on ? 0xF8 : 0x00)))
          << DescribePortLog(log, switches[0]);

      // The drive changed bit 7 of byte 362 alone and kept its checksum.
      const uint8_t after = static_cast<uint8_t>((d.Byte362 & 0x7F) | (on ? 0x80 : 0x00));
      std::vector<uint8_t> data = Bytes(record.SmartData);
      // The expected sector is the capture with byte 362 replaced: 84h stays 84h when switched on
      // and becomes 04h when switched off; 02h becomes 82h or stays 02h.
      data[362] = after;
      const std::vector<uint8_t> held = Bytes(SimFindDrive(0x1F0, 0)->SmartData);
      EXPECT_EQ(held[362], after);
      EXPECT_EQ(Sum(held), 0) << "checksum byte 511";
      // Byte 511 may differ from the capture because it follows byte 362. The sum above has
      // checked it, so it is taken over here and the comparison covers every other byte.
      data[511] = held[511];
      EXPECT_EQ(held, data);
      // What the verification read through the ports is the drive's own.
      EXPECT_EQ(Bytes(DriveRecord.SmartData), held);
      EXPECT_EQ(Bytes(DriveRecord.Thresholds), Bytes(record.Thresholds));
      EXPECT_EQ(Bytes(DriveRecord.Identify), Bytes(record.Identify));
      EXPECT_EQ(uint16_t{DriveRecord.IdentifyWord47}, uint16_t{record.IdentifyWord47});
    }
  }
}

// The Seagate reads 82h: collection enabled, with the low bits of the last
// collection's status. Given the capability, it shows enabled and goes off
// to 02h.
TEST(CapturedDrives, Status82hReadsEnabledByBit7AndKeepsItsLowBits) {
  const RealDrive& seagate = RealDrives[5];
  ASSERT_EQ(seagate.Byte362, 0x82);
  BuildMachineFromRecord(seagate.File);
  SimDrive* drive = SimFindDrive(0x1F0, 0);
  // The capture lacks this bit, and without it the run would end in the refusal of the test above,
  // with no status screen.
  drive->SmartData[SmartOfflineCapabilityOffset] |= SmartOfflineAutoSupported;
  // The edit changed the sector's byte sum, so the checksum has to be made to fit again before the
  // program reads it.
  SimSealSmartSector(drive->SmartData);
  EXPECT_EQ(RunWithKeys("1\r2"), 0);
  Rows rows = ScreenUsedRows();
  ASSERT_EQ(rows.size(), 16u) << ScreenDump();
  EXPECT_EQ(rows[3], R"(\2\      Automatic Off-line Data Collection is \15\enabled)");
  EXPECT_EQ(rows.back(), R"(\15\Switching successfull.)");
  // 82h without bit 7 is 02h. The pointer from before the run still serves, since no other machine
  // is built in between.
  EXPECT_EQ(drive->SmartData[SmartOfflineStatusOffset], 0x02);
}

}  // namespace
