// Whole runs on a simulated PC whose drives are reached through the
// kernel's ATA pass-through, alone and beside port drives: the list, the
// drive prompt, the switch, and every way a pass-through command can fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sim/model/sim_machine.h"
#include "status_screen.h"
#include "support/machine_run.h"
#include "support/port_accesses.h"
#include "support/screen.h"
#include "support/spawn.h"

namespace {

using Rows = std::vector<std::string>;

const std::string Square = "\xFE";

Rows Join(Rows a, const Rows& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The commands a kernel disk took, one word each: the ATA command, the
// SMART subcommand and a sector count other than 0, and "+ck" for CK_COND.
std::vector<std::string> SentTo(const std::string& disk) {
  std::vector<std::string> sent;
  for (const auto& cdb : SimFindKernelDisk(disk)->Cdbs) {
    char text[32];
    if (cdb[0] == 0xA1) {
      std::snprintf(text, sizeof text, "A1:%02X", cdb[9]);  // ATA PASS-THROUGH (12)
    } else if (cdb[14] == 0xB0) {
      std::snprintf(text, sizeof text, "B0/%02X", cdb[4]);
    } else {
      std::snprintf(text, sizeof text, "%02X", cdb[14]);
    }
    std::string word = text;
    if (cdb[14] == 0xB0 && cdb[4] == 0xDB) word += cdb[6] == 0xF8 ? " F8" : " 00";
    if (cdb[2] & 0x20) word += "+ck";
    sent.push_back(word);
  }
  return sent;
}

const Rows Banner = {R"(\11\Kestrow v1.0)", "", R"(\15\Please wait...)"};

// sda: a libata drive; sdb: a USB stick, no ATA drive; sdc: a drive in a
// USB dock; sdd: a megaraid disk, never listed and never sent anything.
std::string KernelDisks() {
  return R"("kernel_disks": [
      { "name": "sda", "drive": { "model": "QEMU HARDDISK", "serial": "QM00001",
          "auto_offline": { "capable": true, "enabled": false } } },
      { "name": "sdb", "bus": "usb" },
      { "name": "sdc", "bus": "usb", "drive": { "model": "DOCKED DISK", "serial": "USB1" } },
      { "name": "sdd", "bus": "scsi", "drive": { "model": "RAID VOLUME" } } ])";
}

const std::string PortDrive = R"("channels": [ { "base": "1F0h", "drives": [
    { "unit": 0, "model": "DISK ONE", "serial": "SN1" } ] } ])";

const std::string SdaLine = R"( 5) \14\sda\2\. \15\QEMU HARDDISK\2\ (\14\QM00001\2\))";
const std::string SdcLine = R"( 6) \14\sdc\2\. \15\DOCKED DISK\2\ (\14\USB1\2\))";
// The USB stick without an ATA drive, named after the list.
const std::vector<std::string> StickNote = {R"(\14\sdb USB\2\: \12\takes no ATA pass-through:)",
                                            R"(\12\    a USB stick, or an adapter the drive database does not know)"};
const std::string DriveLine = R"( 1) \14\01F0h\2\/\14\0\2\. \15\DISK ONE\2\ (\14\SN1\2\))";

const std::vector<std::string> ProbeIdentify = {"EC"};
// The drive choice and the switch, command by command: the same sequence
// as on the ports, data-in without CK_COND, non-data with it.
const std::vector<std::string> ChoiceCommands = {"EC", "B0/D8+ck", "B0/D1", "B0/D0"};

}  // namespace

// Kernel drives stand after the four legacy slots, numbered 5 on, one
// number for each that answered; the USB stick without an ATA drive only
// turns the spinner and takes no number, the RAID disk is never asked; no
// port of a kernel drive is ever touched.
TEST(KernelDrives, ListedAfterThePortSlots) {
  MachineRun run = RunMachine("{ " + PortDrive + ", " + KernelDisks() + " }", "0\r");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Screen,
            Join(Banner,
                 {DriveLine,
                  SdaLine,
                  SdcLine,
                  StickNote[0],
                  StickNote[1],
                  "",
                  R"(\2\Select drive (any other=exit): \7\0)",
                  "",
                  R"(\12\Invalid selection !)"}))
      << ScreenDump();
  EXPECT_EQ(SentTo("sda"), ProbeIdentify);
  // A USB disk the drive database does not name: SAT-16, then SAT-12.
  EXPECT_EQ(SentTo("sdb"), (std::vector<std::string>{"EC", "A1:EC"}));
  EXPECT_EQ(SentTo("sdc"), ProbeIdentify);
  EXPECT_TRUE(SimFindKernelDisk("sdd")->Cdbs.empty());
}

TEST(KernelDrives, APcWithKernelDrivesOnlyListsThem) {
  MachineRun run = RunMachine("{ " + KernelDisks() + " }", "9\r");
  EXPECT_EQ(run.Screen,
            Join(Banner,
                 {SdaLine,
                  SdcLine,
                  StickNote[0],
                  StickNote[1],
                  "",
                  R"(\2\Select drive (any other=exit): \7\9)",
                  "",
                  R"(\12\Invalid selection !)"}))
      << ScreenDump();
}

TEST(KernelDrives, NoDriveOnEitherWayIsNoIdeDrivesFound) {
  MachineRun run = RunMachine(R"({ "kernel_disks": [ { "name": "sda", "bus": "usb" } ] })", "");
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_GE(run.Screen.size(), 3u);
  EXPECT_EQ(run.Screen[run.Screen.size() - 3], R"(\12\No IDE drives found)");
  EXPECT_EQ(run.Screen.back(), R"(\12\    a USB stick, or an adapter the drive database does not know)");
}

// The prompt takes exactly the numbers shown: the kernel's beyond 13 too,
// and no number of an empty or silent slot, nor one past the list.
TEST(KernelDrives, DrivePromptTakesTheNumbersShown) {
  const struct {
    const char* Typed;
    bool Taken;
  } cases[] = {{"1", true},
               {"5", true},
               {"6", true},
               {"7", false},
               {"8", false},
               {"13", false},
               {"14", false},
               {"99", false},
               {"100", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    MachineRun run = RunMachine("{ " + PortDrive + ", " + KernelDisks() + " }", std::string(c.Typed) + "\r3");
    EXPECT_EQ(run.Screen.back() == R"(\12\Invalid selection !)", !c.Taken) << ScreenDump();
  }
  // Sixteen kernel disks: slot 20 stands in the list and is chosen.
  std::string disks;
  for (char d = 'a'; d <= 'p'; ++d) {
    disks +=
        std::string(d == 'a' ? "" : ", ") + R"({ "name": "sd)" + d + R"(", "drive": { "serial": "S)" + d + R"(" } })";
  }
  MachineRun run = RunMachine(R"({ "kernel_disks": [ )" + disks + " ] }", "20\r3");
  EXPECT_NE(WrittenText().find("\r\n20) sdp.  (Sp)\r\n"), std::string::npos) << WrittenText();
  ASSERT_GE(run.Screen.size(), 2u);
  EXPECT_EQ(run.Screen[1], R"(\2\Model: \15\  \2\S/N: \15\Sp)") << ScreenDump();
}

// A whole switch ON and OFF on a kernel drive: the dialogue's screens and
// its commands, sent by pass-through, the state changed on the drive.
TEST(KernelDrives, SwitchOnAndOff) {
  const struct {
    const char* Name;
    const char* Enabled;
    char Key;
    const char* Before;
    const char* Feature;
    const char* Switch;
    bool After;
  } cases[] = {
      {"on", "false", '1', "disabled", "Enabling feature... ", "B0/DB F8+ck", true},
      {"off", "true", '2', "enabled", "Disabling feature... ", "B0/DB 00+ck", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string machine = std::string(R"({ "kernel_disks": [ { "name": "sda", "drive": {
        "model": "QEMU HARDDISK", "serial": "QM00001", "auto_offline": { "capable": true, "enabled": )") +
                                c.Enabled + " } } } ] }";
    MachineRun run = RunMachine(machine, std::string("5\r") + c.Key);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Screen,
              Join(StatusScreen("QEMU HARDDISK", "QM00001", c.Before, c.Key),
                   {R"(\15\ )" + Square + R"( \2\Enabling SMART... \15\Ok)",
                    R"(\14\ )" + Square + R"( \2\)" + c.Feature + R"(\15\Ok)",
                    "",
                    R"(\2\Checking device... \15\Ok)",
                    R"(\15\Switching successfull.)"}))
        << ScreenDump();
    std::vector<std::string> sent = ProbeIdentify;
    for (const auto& s : ChoiceCommands) sent.push_back(s);
    sent.push_back("B0/D8+ck");
    sent.push_back(c.Switch);
    for (const auto& s : ChoiceCommands) sent.push_back(s);
    EXPECT_EQ(SentTo("sda"), sent);
    EXPECT_EQ(SimFindKernelDisk("sda")->Drive()->AutoOfflineEnabled(), c.After);
    EXPECT_TRUE(Machine.Ports.Accesses.size() > 0);
    for (const PortAccess& a : Machine.Ports.Accesses) EXPECT_LT(a.Port, 0x200) << "only the legacy probe";
  }
}

// Each failure of a pass-through command, and of the drive behind it, ends
// in the dialogue's own message for that step, as on the ports.
TEST(KernelDrives, EveryFailureEndsInTheDialoguesMessage) {
  const std::string refusal = R"(\12\Can`t get S.M.A.R.T. information... :()";
  const struct {
    const char* Name;
    const char* DriveFaults;        // the drive's own, as on a channel
    const char* PassThroughFaults;  // the disk's, on the way to the drive
    const char* Keys;
    std::string Last;
  } cases[] = {
      {"IDENTIFY at the probe: sense error, not listed",
       "[]",
       R"([ { "command": "identify", "until": 1, "result": "sense-error" } ])",
       "5\r",
       R"(\12\No IDE drives found)"},
      {"IDENTIFY at the choice times out",
       "[]",
       R"([ { "command": "identify", "from": 2, "result": "timeout" } ])",
       "5\r",
       R"(\12\Internal error... :()"},
      {"READ DATA cut short",
       "[]",
       R"([ { "command": "smart-read-data", "result": "short-transfer" } ])",
       "5\r",
       refusal},
      // GOOD and a residual of 0 without a byte moved: zeros are no data,
      // never a drive with an empty model or one that cannot switch.
      {"IDENTIFY at the probe brings no byte, not listed",
       "[]",
       R"([ { "command": "identify", "result": "no-data" } ])",
       "5\r",
       R"(\12\No IDE drives found)"},
      {"READ DATA brings no byte",
       "[]",
       R"([ { "command": "smart-read-data", "result": "no-data" } ])",
       "5\r",
       refusal},
      {"READ DATA aborted on the way",
       "[]",
       R"([ { "command": "smart-read-data", "result": "aborted" } ])",
       "5\r",
       refusal},
      {"READ DATA refused by the drive",
       R"([ { "command": "smart-read-data", "result": "abort" } ])",
       "[]",
       "5\r",
       refusal},
      {"the drive stays busy in READ DATA",
       R"([ { "command": "smart-read-data", "result": "busy" } ])",
       "[]",
       "5\r",
       refusal},
      {"thresholds not answered",
       "[]",
       R"([ { "command": "smart-read-thresholds", "result": "sense-error" } ])",
       "5\r",
       refusal},
      // A refused READ ATTRIBUTE THRESHOLDS counts as done, as on the ports.
      {"thresholds refused by the drive",
       R"([ { "command": "smart-read-thresholds", "result": "abort" } ])",
       "[]",
       "5\r3",
       R"(\12\Operation canceled.)"},
      {"ENABLE OPERATIONS of the switch not answered",
       "[]",
       R"([ { "command": "smart-enable", "from": 2, "result": "sense-error" } ])",
       "5\r1",
       R"(\15\ )" + Square + R"( \2\Enabling SMART... \12\Failed)"},
      {"the switch refused by the drive",
       R"([ { "command": "auto-offline", "result": "abort" } ])",
       "[]",
       "5\r1",
       R"(\12\Switching failed.)"},
      {"the switch times out",
       "[]",
       R"([ { "command": "auto-offline", "result": "timeout" } ])",
       "5\r1",
       R"(\12\Switching failed.)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string machine =
        std::string(R"({ "kernel_disks": [ { "name": "sda", "pass_through_faults": )") + c.PassThroughFaults +
        R"(, "drive": { "model": "QEMU HARDDISK", "serial": "QM00001", "faults": )" + c.DriveFaults + " } } ] }";
    MachineRun run = RunMachine(machine, c.Keys);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Screen.back(), c.Last) << ScreenDump();
    EXPECT_EQ(run.Err, "");
  }
}

// Under a locked-down kernel (Secure Boot) the ports are closed to every
// process: not one is asked for, the legacy channels, a drive at 100h and a
// PCI RAID controller's channel stay silent slots at no cost, one line
// says why, the RAID controller is named after the list, and the drives
// come through the kernel alone, a whole switch included.
TEST(KernelDrives, LockedDownKernelClosesThePortWay) {
  // The line is longer than a row: the screen wraps it.
  const Rows LockedDown = {R"(\14\the kernel is locked down (Secure Boot): drives on IDE ports are reached through)",
                           R"(\14\ the kernel's drivers)"};
  const std::string Channels = R"("channels": [
      { "base": "1F0h", "drives": [ { "unit": 0, "model": "DISK ONE", "serial": "SN1" } ] },
      { "base": "100h", "drives": [ { "unit": 0, "model": "DISK AT 100H" } ] },
      { "base": "C000h", "drives": [ { "unit": 0, "model": "NATIVE DISK" } ] } ],
      "pci_bios": { "last_bus": 0 },
      "pci": [ { "bus": 0, "device": 4, "function": 0, "vendor_id": "1095h", "device_id": "3112h",
                 "class": "01h", "subclass": "04h", "bars": ["C001h", "C101h", 0, 0] } ])";
  const std::string Sda = R"("kernel_disks": [ { "name": "sda", "drive": { "model": "QEMU HARDDISK",
      "serial": "QM00001", "auto_offline": { "capable": true, "enabled": false } } } ])";
  for (const char* mode : {"integrity", "confidentiality"}) {
    SCOPED_TRACE(mode);
    MachineRun run = RunMachine("{ " + Channels + ", " + Sda + R"(, "lockdown": ")" + mode + R"(" })", "7\r1");
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "");
    // Six silent slots, one spinner step each, then the kernel's drive.
    EXPECT_NE(WrittenText().find("Please wait...\r\nthe kernel is locked down (Secure Boot): drives on IDE ports are "
                                 "reached through the kernel's drivers\r\n|\b/\b-\b\\\b|\b/\b 7) sda. "),
              std::string::npos)
        << WrittenText();
    EXPECT_EQ(run.Screen.back(), R"(\15\Switching successfull.)") << ScreenDump();
    EXPECT_TRUE(SimFindKernelDisk("sda")->Drive()->AutoOfflineEnabled());
    EXPECT_EQ(DescribePortLog(Machine.Ports.Accesses), "");
    EXPECT_TRUE(Machine.Ports.CommandStarts.empty());
  }
  // The list itself, and with no kernel drive the usual end under the line;
  // after either, the RAID controller whose channel is a silent slot.
  const Rows RaidLine = {R"(\14\00:04.0 1095:3112 \15\RAID controller\2\: \12\its ports are closed under Secure Boot;)",
                         R"(\12\    turn Secure Boot off to reach its drives)"};
  MachineRun list = RunMachine("{ " + Channels + ", " + Sda + R"(, "lockdown": "integrity" })", "0\r");
  EXPECT_EQ(list.Screen,
            Join(Join(Join(Banner, LockedDown), {R"( 7) \14\sda\2\. \15\QEMU HARDDISK\2\ (\14\QM00001\2\))"}),
                 Join(RaidLine, {"", R"(\2\Select drive (any other=exit): \7\0)", "", R"(\12\Invalid selection !)"})))
      << ScreenDump();
  MachineRun none = RunMachine("{ " + Channels + R"(, "lockdown": "integrity" })", "");
  EXPECT_EQ(none.ExitCode, 0);
  EXPECT_EQ(none.Screen, Join(Join(Join(Banner, LockedDown), {R"(\12\/)", R"(\12\No IDE drives found)"}), RaidLine))
      << ScreenDump();
  EXPECT_EQ(DescribePortLog(Machine.Ports.Accesses), "");
  // "none" is today's PC: the ports are probed and the line is not written.
  MachineRun open = RunMachine("{ " + Channels + ", " + Sda + R"(, "lockdown": "none" })", "0\r");
  EXPECT_EQ(open.Screen[3], DriveLine) << ScreenDump();
  EXPECT_EQ(WrittenText().find("locked down"), std::string::npos);
}

// A channel a kernel driver holds (ata_piix on the primary) keeps its two
// slots, silent and untouched; its drive comes through the kernel instead.
TEST(KernelDrives, ABlockADriverHoldsIsLeftToTheKernel) {
  MachineRun run = RunMachine(R"({ "channels": [ { "base": "1F0h", "held_by_driver": true, "drives": [
      { "unit": 0, "model": "QEMU HARDDISK", "serial": "QM00001" } ] } ],
      "kernel_disks": [ { "name": "sda", "drive": { "model": "QEMU HARDDISK", "serial": "QM00001" } } ] })",
                              "0\r");
  EXPECT_EQ(run.Screen[3], SdaLine) << ScreenDump();
  for (const PortAccess& a : Machine.Ports.Accesses) EXPECT_NE(a.Port & 0xFFF8, 0x1F0) << DescribePortLog({a});
  EXPECT_TRUE(SimFindDrive(0x1F0, 0)->Commands.empty());
  EXPECT_EQ(SentTo("sda"), ProbeIdentify);
}

// SG_IO refused: one line on standard error and exit code 1, as for the ports.
TEST(KernelDrives, PermissionRefusedIsOneLineAndExitCode1) {
  MachineRun run = RunMachine(R"({ "kernel_disks": [ { "name": "sda", "drive": { },
      "pass_through_faults": [ { "command": "identify", "result": "eperm" } ] } ] })",
                              "");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Err, "dialogue_tests: no access to /dev/sda through SG_IO: Operation not permitted (run as root)\n");
}

// Past the 99 numbers the list shows, drives that answered are counted in a
// line after the list.
TEST(KernelDrives, DrivesPastTheListAreCountedAfterIt) {
  std::string disks;
  for (int i = 0; i < 97; ++i) {
    const std::string name = "sd" + std::string(1, static_cast<char>('a' + i / 26)) + static_cast<char>('a' + i % 26);
    disks += std::string(disks.empty() ? "" : ", ") + R"({ "name": ")" + name + R"(", "drive": { } })";
  }
  MachineRun run = RunMachine(R"({ "kernel_disks": [ )" + disks + " ] }", "0\r");
  const auto line = std::find(run.Screen.begin(),
                              run.Screen.end(),
                              R"(\14\2 more drives left out (the list holds 99): reach one with kestrow --status sdX)");
  ASSERT_NE(line, run.Screen.end()) << ScreenDump();
  EXPECT_EQ(line[-1].substr(0, 4), "99) ");
}

// A USB disk's protocol comes from the drive database by its bridge's
// vendor:product, chosen before its first command: a JMicron bridge is
// asked for its port first (DFh, register 720Fh); a bridge the database
// marks as passing no ATA command is sent none; a bridge it does not know
// that takes only the 12-byte SAT CDB is listed through it, and every later
// command goes the same way.
TEST(KernelDrives, TheDriveDatabaseChoosesEachUsbDisksProtocol) {
  TempFolder folder;
  std::ofstream(folder.path() / "drivedb.h")
      << "{ \"USB: Dock; JMicron JM20337\", \"0x152d:0x2338\", \"\", \"\", \"-d usbjmicron\" },\n"
         "{ \"USB: ; ALi M5621\", \"0x0402:0x5621\", \"\", \"\", \"\" },\n";
  const std::string machine = R"({ "drive_database": "drivedb.h", "kernel_disks": [
      { "name": "sda", "bus": "usb", "usb_id": "152d:2338", "usb_revision": "0100h", "drive": { } },
      { "name": "sdb", "bus": "usb", "usb_id": "0402:5621", "usb_revision": "0100h", "drive": { } },
      { "name": "sdc", "bus": "usb", "usb_id": "1234:5678", "usb_revision": "0001h", "sat_lengths": [12],
        "drive": { "model": "OLD DISK", "serial": "O1", "auto_offline": { "capable": true, "enabled": false } } } ] })";
  // The disks left out, named after the list with the database's words.
  BuildMachine(machine, folder.path().string());
  const MachineRun list = RunProgram("0\r");
  EXPECT_NE(std::find(list.Screen.begin(),
                      list.Screen.end(),
                      R"(\14\sdb USB 0402:5621 \15\ALi M5621\2\: \12\this adapter passes no ATA commands)"),
            list.Screen.end())
      << ScreenDump();

  BuildMachine(machine, folder.path().string());
  const MachineRun run = RunProgram("5\r1");
  const auto& jmicron = SimFindKernelDisk("sda")->Cdbs;
  ASSERT_FALSE(jmicron.empty());
  EXPECT_EQ(jmicron[0][0], 0xDF);
  EXPECT_EQ(jmicron[0][11], 0xFD) << "the port register read comes first";
  EXPECT_TRUE(SimFindKernelDisk("sdb")->Cdbs.empty()) << "an unsupported bridge gets no command";
  EXPECT_EQ(SentTo("sdc"),
            (std::vector<std::string>{"EC",
                                      "A1:EC",  // the probe
                                      "A1:EC",
                                      "A1:B0+ck",
                                      "A1:B0",
                                      "A1:B0",  // the choice
                                      "A1:B0+ck",
                                      "A1:B0+ck",  // the switch
                                      "A1:EC",
                                      "A1:B0+ck",
                                      "A1:B0",
                                      "A1:B0"}));  // its verification
  EXPECT_TRUE(SimFindKernelDisk("sdc")->Drive()->AutoOfflineEnabled());
  EXPECT_EQ(run.ExitCode, 0);
}

// A USB disk with a mounted partition gets no vendor's pass-through (a
// bridge may reset, or a wrong JMicron port drop the drive, under its file
// system) and, the database naming no bridge, SAT-16 alone; a bridge the
// database names as SAT is reached as ever.
TEST(KernelDrives, AMountedUsbDiskGetsNoVendorCommandAndNoTwelveByteRetry) {
  TempFolder folder;
  std::ofstream(folder.path() / "drivedb.h")
      << "{ \"USB: Dock; JMicron JM20337\", \"0x152d:0x2338\", \"\", \"\", \"-d usbjmicron\" },\n"
         "{ \"USB: Dock; Sunplus SPIF215\", \"0x04fc:0x0c15\", \"\", \"\", \"-d usbsunplus\" },\n"
         "{ \"USB: Dock; ASMedia ASM1051\", \"0x174c:0x5106\", \"\", \"\", \"-d sat\" },\n";
  BuildMachine(R"({ "drive_database": "drivedb.h", "kernel_disks": [
      { "name": "sda", "bus": "usb", "usb_id": "152d:2338", "usb_revision": "0100h", "mounted": true, "drive": { } },
      { "name": "sdb", "bus": "usb", "usb_id": "04fc:0c15", "usb_revision": "0100h", "mounted": true, "drive": { } },
      { "name": "sdc", "bus": "usb", "usb_id": "1234:5678", "usb_revision": "0001h", "mounted": true,
        "sat_lengths": [12], "drive": { } },
      { "name": "sdd", "bus": "usb", "usb_id": "174c:5106", "usb_revision": "0100h", "mounted": true,
        "drive": { "model": "DOCKED DISK", "serial": "D1" } } ] })",
               folder.path().string());
  const MachineRun run = RunProgram("0\r");
  const std::string mounted = R"(\2\: \12\a partition is mounted:)";
  const std::string unmountIt = R"(\12\    no vendor pass-through is sent (unmount it, then run again))";
  EXPECT_EQ(std::vector<std::string>(run.Screen.begin() + 3, run.Screen.begin() + 10),
            (std::vector<std::string>{R"( 5) \14\sdd\2\. \15\DOCKED DISK\2\ (\14\D1\2\))",
                                      R"(\14\sda USB 152d:2338 \15\Dock (JMicron JM20337))" + mounted,
                                      unmountIt,
                                      R"(\14\sdb USB 04fc:0c15 \15\Dock (Sunplus SPIF215))" + mounted,
                                      unmountIt,
                                      R"(\14\sdc USB 1234:5678\2\: \12\takes no ATA pass-through:)",
                                      StickNote[1]}))
      << ScreenDump();
  EXPECT_TRUE(SimFindKernelDisk("sda")->Cdbs.empty()) << "not even the JMicron port register read";
  EXPECT_TRUE(SimFindKernelDisk("sdb")->Cdbs.empty());
  EXPECT_EQ(SentTo("sdc"), (std::vector<std::string>{"EC"}));
  EXPECT_EQ(SentTo("sdd"), ProbeIdentify);
}
