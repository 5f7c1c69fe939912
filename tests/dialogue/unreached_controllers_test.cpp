// After the list, or after "No IDE drives found": one line for each PCI
// mass-storage controller whose drives neither way reaches, on simulated
// PCs with AHCI, NVMe, RAID, SCSI, ATA, other storage and native-mode IDE
// controllers, under lockdown and not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/machine_run.h"
#include "support/screen.h"

namespace {

using Rows = std::vector<std::string>;

// The rows after "Please wait...".
Rows AfterBanner(const Rows& screen) {
  Rows rows;
  for (size_t i = 3; i < screen.size(); ++i) rows.push_back(screen[i]);
  return rows;
}

// ICH9's AHCI controller, as QEMU's q35 PC has it at 00:1f.2; an NVMe
// drive's controller; a MegaRAID SAS 2108 whose one BAR is a 256-byte
// register window; virtio-scsi. None has a task file.
std::string Ahci(const std::string& driver) {
  return R"({ "device": 31, "function": 2, "vendor_id": "8086h", "device_id": "2922h", "class": 1,
              "subclass": 6, "prog_if": 1, "bars": ["C041h", "C061h", "C081h", "C0A1h", "C0C1h"],
              "bar_sizes": [8, 4, 8, 4, 32])" +
         (driver.empty() ? "" : R"(, "driver": ")" + driver + "\"") + " }";
}
const std::string Nvme = R"({ "bus": 1, "device": 0, "vendor_id": "144Dh", "device_id": "A808h", "class": 1,
    "subclass": 8, "prog_if": 2, "driver": "nvme" })";
const std::string MegaRaid = R"({ "device": 5, "vendor_id": "1000h", "device_id": "0079h", "class": 1,
    "subclass": 4, "bars": ["D001h"], "bar_sizes": [256], "driver": "megaraid_sas" })";
const std::string VirtioScsi = R"({ "device": 6, "vendor_id": "1AF4h", "device_id": "1004h", "class": 1,
    "subclass": 0, "bars": ["D101h"], "bar_sizes": [64], "driver": "virtio-pci" })";
// A RAID-class ATA chip in native mode: its channels are slots.
const std::string AtaRaid = R"({ "device": 7, "vendor_id": "1095h", "device_id": "3112h", "class": 1,
    "subclass": 4, "bars": ["C001h", "C101h", "C201h", "C301h"] })";
// PIIX's IDE function: the legacy slots are its channels.
const std::string PiixIde = R"({ "device": 1, "function": 1, "vendor_id": "8086h", "device_id": "7010h",
    "class": 1, "subclass": 1, "prog_if": "80h" })";

std::string PcWith(const std::vector<std::string>& functions, const std::string& rest) {
  std::string pci;
  for (const std::string& f : functions) pci += (pci.empty() ? "" : ", ") + f;
  return R"({ "pci_bios": { "last_bus": 1 }, "pci": [ )" + pci + " ]" + (rest.empty() ? "" : ", " + rest) + " }";
}

const std::string PortDrive = R"("channels": [ { "base": "1F0h", "drives": [
    { "unit": 0, "model": "DISK ONE", "serial": "SN1" } ] } ])";
const std::string DriveLine = R"( 1) \14\01F0h\2\/\14\0\2\. \15\DISK ONE\2\ (\14\SN1\2\))";
// Two libata disks under the AHCI controller, and the RAID's logical disk.
const std::string AhciDisks = R"("kernel_disks": [
    { "name": "sda", "pci": "00:1f.2", "drive": { "model": "QEMU HARDDISK", "serial": "QM00001" } },
    { "name": "sdb", "pci": "00:1f.2", "drive": { "model": "QEMU HARDDISK", "serial": "QM00002" } },
    { "name": "sdc", "bus": "scsi", "pci": "00:05.0" } ])";
const std::string SdaLine = R"( 5) \14\sda\2\. \15\QEMU HARDDISK\2\ (\14\QM00001\2\))";
const std::string SdbLine = R"( 6) \14\sdb\2\. \15\QEMU HARDDISK\2\ (\14\QM00002\2\))";

const std::string NoDrives = R"(\12\No IDE drives found)";
// The last silent slot's spinner character stays above the empty line.
const std::string Spinner = R"(\12\\\)";
const Rows Prompt = {"", R"(\2\Select drive (any other=exit): \7\0)", "", R"(\12\Invalid selection !)"};

// Each line is longer than the screen is wide: it breaks after a clause
// that fits the row, one column short of the screen so that the console
// does not wrap it, and goes on indented.
const Rows AhciLine = {R"(\14\00:1f.2 8086:2922 \15\AHCI controller\2\: \12\not driven by ahci:)",
                       R"(\12\    set the SATA mode to IDE/Compatible in the firmware setup, or load ahci)"};
const Rows NvmeLine = {R"(\14\01:00.0 144d:a808 \15\NVMe controller\2\:)",
                       R"(\12\    NVMe drives have no automatic off-line data collection)"};
const Rows RaidLine = {R"(\14\00:05.0 1000:0079 \15\RAID controller\2\: \12\no ATA drive reached behind it;)",
                       R"(\12\    connect the drive to a SATA or IDE port)"};
const Rows ScsiLine = {R"(\14\00:06.0 1af4:1004 \15\SCSI controller\2\: \12\no ATA drive reached behind it;)",
                       R"(\12\    connect the drive to a SATA or IDE port)"};

Rows Lines(std::initializer_list<Rows> parts) {
  Rows rows;
  for (const Rows& p : parts) rows.insert(rows.end(), p.begin(), p.end());
  return rows;
}

}  // namespace

TEST(UnreachedControllers, OneLineForEachControllerNeitherWayReaches) {
  const struct {
    const char* Name;
    std::string Pc;
    Rows After;
  } cases[] = {
      {"an AHCI controller without ahci, nothing listed: after No IDE drives found",
       PcWith({Ahci("")}, ""),
       Lines({{Spinner, NoDrives}, AhciLine})},
      {"bound to another driver, still not reached",
       PcWith({Ahci("vfio-pci")}, ""),
       Lines({{Spinner, NoDrives}, AhciLine})},
      {"ahci bound, its disks listed: no line", PcWith({Ahci("ahci")}, AhciDisks), Lines({{SdaLine, SdbLine}, Prompt})},
      {"ahci bound, no disk on it: reached all the same", PcWith({Ahci("ahci")}, ""), {Spinner, NoDrives}},
      {"a disk listed under it whatever the driver",
       PcWith({Ahci("")}, AhciDisks),
       Lines({{SdaLine, SdbLine}, Prompt})},
      {"NVMe, after the list", PcWith({Nvme}, PortDrive), Lines({{DriveLine}, NvmeLine, Prompt})},
      {"a SCSI RAID with no ATA drive behind it, and virtio-scsi, in bus order",
       PcWith({VirtioScsi, MegaRaid}, AhciDisks),
       Lines({{SdaLine, SdbLine}, RaidLine, ScsiLine, Prompt})},
      {"every controller reached: an ATA RAID's slots, IDE, AHCI with ahci",
       PcWith({PiixIde, AtaRaid, Ahci("ahci")}, PortDrive),
       Lines({{DriveLine}, Prompt})},
      {"all four, in bus order",
       PcWith({Nvme, VirtioScsi, MegaRaid, Ahci("")}, ""),
       Lines({{Spinner, NoDrives}, RaidLine, ScsiLine, AhciLine, NvmeLine})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    MachineRun run = RunMachine(c.Pc, "0\r");
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(AfterBanner(run.Screen), c.After) << ScreenDump();
  }
}

// Without a PCI BIOS there is no controller to name.
TEST(UnreachedControllers, NoPciBiosNoLine) {
  MachineRun run = RunMachine(R"({ "pci": [ )" + Ahci("") + " ] }", "");
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_FALSE(run.Screen.empty());
  EXPECT_EQ(run.Screen.back(), NoDrives) << ScreenDump();
}

namespace {

// The lockdown line, which the screen wraps, opens the list.
const Rows LockedDownLine = {R"(\14\the kernel is locked down (Secure Boot): drives on IDE ports are reached through)",
                             R"(\14\ the kernel's drivers)"};
// Controllers whose channels are slots: the ATA RAID chip above (two
// channels), an ATA controller and one of the catch-all storage subclass
// (one channel each), twelve port slots in all.
const std::string AtaController = R"({ "device": 8, "vendor_id": "10DEh", "device_id": "037Fh", "class": 1,
    "subclass": 5, "bars": ["C401h", "C501h"] })";
const std::string StorageController = R"({ "device": 9, "vendor_id": "1095h", "device_id": "3114h", "class": 1,
    "subclass": "80h", "bars": ["C801h", "C901h"] })";
const Rows AtaRaidLine = {
    R"(\14\00:07.0 1095:3112 \15\RAID controller\2\: \12\its ports are closed under Secure Boot;)",
    R"(\12\    turn Secure Boot off to reach its drives)"};
const Rows AtaLine = {R"(\14\00:08.0 10de:037f \15\ATA controller\2\: \12\its ports are closed under Secure Boot;)",
                      R"(\12\    turn Secure Boot off to reach its drives)"};
const Rows StorageLine = {
    R"(\14\00:09.0 1095:3114 \15\Storage controller\2\: \12\its ports are closed under Secure Boot;)",
    R"(\12\    turn Secure Boot off to reach its drives)"};
const std::string DiskUnderAta = R"("kernel_disks": [
    { "name": "sda", "pci": "00:08.0", "drive": { "model": "ON THE ATA ONE", "serial": "K1" } } ])";
const std::string SdaUnderAtaLine = R"(13) \14\sda\2\. \15\ON THE ATA ONE\2\ (\14\K1\2\))";

// A VIA IDE function: prog_if 8Fh has both channels in native mode, 8Bh
// the primary alone; 8Ah both on the legacy ports.
std::string ViaIde(const std::string& progIf, const std::string& driver) {
  return R"({ "device": 15, "function": 1, "vendor_id": "1106h", "device_id": "0571h", "class": 1,
              "subclass": 1, "prog_if": ")" +
         progIf + R"(", "bars": ["D001h", "D101h", "D201h", "D301h", "D401h"])" +
         (driver.empty() ? "" : R"(, "driver": ")" + driver + "\"") + " }";
}
const Rows NativeIdeLine = {R"(\14\00:0f.1 1106:0571 \15\IDE controller in native mode\2\:)",
                            R"(\12\    set it to legacy/compatible mode in the firmware setup)"};
const Rows NativeIdeLockedDownLine = {
    R"(\14\00:0f.1 1106:0571 \15\IDE controller in native mode\2\:)",
    R"(\12\    its ports are closed under Secure Boot;)",
    R"(\12\    turn Secure Boot off and set legacy/compatible mode in the firmware setup)"};
const std::string DiskUnderIde = R"("kernel_disks": [
    { "name": "sda", "pci": "00:0f.1", "drive": { "model": "ON THE IDE ONE", "serial": "K2" } } ])";
const std::string SdaUnderIdeLine = R"( 5) \14\sda\2\. \15\ON THE IDE ONE\2\ (\14\K2\2\))";

std::string LockedDown(const std::string& rest) {
  return R"("lockdown": "integrity")" + (rest.empty() ? "" : ", " + rest);
}

}  // namespace

// Under lockdown a controller's channels are slots that never answer: it is
// named unless one of its drives came through the kernel. Without lockdown
// the same slots are probed, and the controllers get no line.
TEST(UnreachedControllers, UnderLockdownAControllerWhoseSlotsStaySilentIsNamed) {
  const std::vector<std::string> controllers = {AtaRaid, AtaController, StorageController};
  const struct {
    const char* Name;
    std::string Pc;
    Rows After;
  } cases[] = {
      {"locked down, nothing listed: each controller after No IDE drives found",
       PcWith(controllers, LockedDown("")),
       Lines({LockedDownLine, {Spinner, NoDrives}, AtaRaidLine, AtaLine, StorageLine})},
      {"locked down, a disk under the ATA controller: the other two named",
       PcWith(controllers, LockedDown(DiskUnderAta)),
       Lines({LockedDownLine, {SdaUnderAtaLine}, AtaRaidLine, StorageLine, Prompt})},
      {"not locked down: their slots reach them", PcWith(controllers, ""), {Spinner, NoDrives}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    MachineRun run = RunMachine(c.Pc, "0\r");
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(AfterBanner(run.Screen), c.After) << ScreenDump();
  }
}

// The drive table takes an IDE function's channels on the legacy ports
// alone: one in native mode is reached only by a driver of the kernel.
TEST(UnreachedControllers, ANativeModeIdeControllerWithoutADriverIsNamed) {
  const struct {
    const char* Name;
    std::string Pc;
    Rows After;
  } cases[] = {
      {"both channels native, no driver", PcWith({ViaIde("8Fh", "")}, ""), Lines({{Spinner, NoDrives}, NativeIdeLine})},
      {"the primary native alone", PcWith({ViaIde("8Bh", "")}, ""), Lines({{Spinner, NoDrives}, NativeIdeLine})},
      {"a driver bound, no disk on it: reached", PcWith({ViaIde("8Fh", "pata_via")}, ""), {Spinner, NoDrives}},
      {"a disk listed under it", PcWith({ViaIde("8Fh", "")}, DiskUnderIde), Lines({{SdaUnderIdeLine}, Prompt})},
      {"both channels on the legacy ports", PcWith({ViaIde("8Ah", "")}, ""), {Spinner, NoDrives}},
      {"locked down: Secure Boot first",
       PcWith({ViaIde("8Fh", "")}, LockedDown("")),
       Lines({LockedDownLine, {Spinner, NoDrives}, NativeIdeLockedDownLine})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    MachineRun run = RunMachine(c.Pc, "0\r");
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(AfterBanner(run.Screen), c.After) << ScreenDump();
  }
}
