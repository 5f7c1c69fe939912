// kestrow's command-line mode against QEMU's IDE emulation, in the guest
// the dialogue's scenarios booted: --list and --status all, plain and JSON,
// agree with the disks QEMU was given, and an address probes its slot alone.
#include <nlohmann/json.hpp>

#include <string>

#include "e2e_guest.h"
#include "shown_document.h"

namespace {

constexpr double RunSeconds = 90;  // a whole probe takes about 4 s under TCG

// The address kestrow shows for a QEMU disk.
std::string AddressOf(const GuestDisk& disk) {
  if (disk.Bus == "isaide.0") return "0100h/0";
  return (disk.Bus == "ide.0" ? "01F0h/" : "0170h/") + std::to_string(disk.Unit);
}

// The line at the row that shows needle, with the rows it wraps onto: a
// full row's last blank comes back, the line's end is trimmed.
std::string WrappedLine(const Screen& shown, const std::string& needle, int rows = 2) {
  const int first = shown.Find(needle);
  if (first < 0) return {};
  std::string line;
  for (int row = first; row < first + rows && row < Screen::Rows; ++row) {
    std::string text = shown.Text(row);
    if (row + 1 < first + rows) text.resize(Screen::Columns, ' ');
    line += text;
  }
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

TEST(E2eCommandLineMode, ListAndStatusAllAgreeWithQemusDisks) {
  REQUIRE_GUEST_WITH("kestrow");
  for (const char* command : {"--list", "--status all"}) {
    SCOPED_TRACE(command);
    StepResult r = TheGuest.Run(std::string("json-on-screen kestrow ") + command + " --json", RunSeconds);
    ASSERT_TRUE(r.Finished) << r.Shown.Dump();
    EXPECT_EQ(r.Exit, 0) << r.Shown.Dump();
    const nlohmann::json doc = ShownDocument(r.Shown);
    ASSERT_TRUE(doc.is_object()) << r.Shown.Dump();
    const nlohmann::json& drives = doc["drives"];
    size_t found = 0;
    for (const GuestDisk& disk : GuestDisks) {
      if (disk.Cdrom || !disk.Device.empty()) continue;
      ASSERT_LT(found, drives.size()) << doc.dump(2);
      const nlohmann::json& d = drives[found++];
      SCOPED_TRACE(disk.Model);
      EXPECT_EQ(d["device"]["name"], AddressOf(disk));
      EXPECT_EQ(d["model_name"], disk.Model);
      EXPECT_EQ(d["serial_number"], disk.Serial);
      EXPECT_EQ(d["outcome"], "read");
      if (std::string(command) == "--list") continue;
      // QEMU's SMART data: byte 367 19h (no enable/disable subcommand),
      // byte 362 82h at power-on (bit 7 follows its attribute autosave).
      EXPECT_EQ(d["ata_smart_data"]["capabilities"]["values"][0], 0x19);
      EXPECT_EQ(d["ata_smart_data"]["offline_data_collection"]["status"]["value"], 0x82);
      EXPECT_EQ(d["auto_offline"], nlohmann::json::parse(R"({"supported": false, "enabled": true})"));
      EXPECT_EQ(d["smart_support"]["available"], true);
    }
    EXPECT_EQ(found, drives.size()) << doc.dump(2);
  }
}

TEST(E2eCommandLineMode, PlainLinesAndTheExitCodesOfTheSwitch) {
  REQUIRE_GUEST_WITH("kestrow");
  StepResult list = TheGuest.Run("kestrow --list", RunSeconds);
  ASSERT_TRUE(list.Finished) << list.Shown.Dump();
  EXPECT_EQ(list.Exit, 0);
  EXPECT_EQ(list.Shown.FindLine(" 1) "), " 1) 01F0h/0. KESTROW MASTER DISK (KSN-PM-0001)") << list.Shown.Dump();
  EXPECT_EQ(list.Shown.FindLine(" 5) "), " 5) 0100h/0. KESTROW ISA DISK 100H (KSN-ISA-0005)") << list.Shown.Dump();

  // The slave by its address: that slot alone is probed, and QEMU's disk
  // cannot switch.
  StepResult offline = TheGuest.Run("kestrow --offline on 1f0h/1", RunSeconds);
  ASSERT_TRUE(offline.Finished) << offline.Shown.Dump();
  EXPECT_EQ(offline.Exit, 160);
  EXPECT_EQ(WrappedLine(offline.Shown, " 2) "),
            " 2) 01F0h/1. KESTROW SLAVE DISK (KSN-PS-0002): not-supported: Enable/disable Automatic Off-line "
            "subcommand is not supported !")
      << offline.Shown.Dump();

  StepResult missing = TheGuest.Run("kestrow --status 0170h/1", RunSeconds);
  ASSERT_TRUE(missing.Finished) << missing.Shown.Dump();
  EXPECT_EQ(missing.Exit, 163);
  EXPECT_EQ(missing.Shown.FindLine("0170h/1"), "0170h/1: not-found: Invalid selection !") << missing.Shown.Dump();
}

}  // namespace
