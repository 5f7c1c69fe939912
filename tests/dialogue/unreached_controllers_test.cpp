// After the list, or after "No IDE drives found": one line for each PCI
// mass-storage controller whose drives neither way reaches, on simulated
// PCs with AHCI, NVMe, RAID and SCSI controllers.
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
