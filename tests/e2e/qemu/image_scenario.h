#pragma once
// What the boot image's scenarios share: the menu that follows each run,
// the line each run leaves on the serial port, and looks at the PC's
// screen.
#include <algorithm>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "drive_list.h"
#include "e2e_guest.h"
#include "pc.h"

// Under TCG on a busy two-core machine a boot to the drive prompt takes up
// to a minute; a run of kestrow after it a few seconds.
constexpr double BootSeconds = 180;
constexpr double RunSeconds = 90;

// The screen is read from video memory at B8000h, where the Linux console
// keeps the screen until it scrolls: it scrolls by moving the screen's
// start further into video memory. A scenario clears the screen before its
// output would reach past the last row.
inline const char* const MenuPrompt = "Press 1, 2, 3 or 4:";
// The shell's prompt as a row's text shows it, its trailing blank cut.
inline const char* const ShellPrompt = "kestrow#";

// One booted PC for a whole test suite, in the suite's own statics: a
// suite's fixture derives from ImageBoot<itself>, boots ThePc in its
// SetUpTestSuite and leaves BootError_ empty or saying why it failed.
template <typename Suite>
class ImageBoot : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { ThePc.Stop(); }
  void SetUp() override {
    if (!BootError_.empty()) GTEST_FAIL() << BootError_;
  }

  static inline Pc ThePc;
  static inline Screen FirstScreen;
  static inline std::string BootError_;
};

// The serial line of a run's end, as a serial terminal receives it.
inline std::string EndLine(const std::string& program, int code) {
  return program + " ended with exit code " + std::to_string(code) + "\r\n";
}

// A run started from the menu has cleared the menu away and drawn its
// drive prompt.
inline bool NewRunAtItsPrompt(const Screen& s) { return s.Find(MenuPrompt) < 0 && s.Find(DrivePrompt) >= 0; }

// Types a shell command, and Enter once the shell has echoed all of it.
inline bool TypeCommand(Pc& pc, const std::string& command, Screen& shown) {
  pc.Type(command);
  std::string tail = command.substr(command.size() > 16 ? command.size() - 16 : 0);
  if (!pc.WaitForText(tail, RunSeconds, &shown)) return false;
  pc.Type("\r");
  return true;
}

// The menu after a run, as the menu draws it from the first column.
inline const char* const MenuRows[] = {"  1  Run Kestrow again",
                                       "  2  Capture the drives to a USB stick (for kestrow-replay)",
                                       "  3  Shell (exit comes back here)",
                                       "  4  Power off",
                                       "Press 1, 2, 3 or 4:"};

// Whether the rows from first on show the menu.
inline bool MenuDrawnFrom(const Screen& screen, int first) {
  for (const char* row : MenuRows)
    if (screen.Text(first++) != row) return false;
  return true;
}

// The text of rows first to last as one line, as the console wrapped it:
// every row's 80 characters, trailing blanks cut at the end only.
inline std::string JoinedRows(const Screen& screen, int first, int last) {
  std::string text;
  for (int r = first; r <= last && r < Screen::Rows; ++r) {
    std::string row = screen.Text(r);
    text += row + std::string(Screen::Columns - std::min<size_t>(row.size(), Screen::Columns), ' ');
  }
  return text.erase(text.find_last_not_of(' ') + 1);
}

// A kernel message on the screen ("[    5.123456] usb 1-1: ...").
inline int KernelMessageRow(const Screen& screen) {
  static const std::regex message(R"(^\[ *[0-9]+\.[0-9]+\] )");
  for (int r = 0; r < Screen::Rows; ++r)
    if (std::regex_search(screen.Text(r), message)) return r;
  return -1;
}

// Presses 2 in the menu and waits for the capture's end: the screen
// cleared for it, its lines from the top and the menu after them.
inline bool CaptureFromTheMenu(Pc& pc, Screen& shown) {
  pc.Type("2");
  return pc.WaitForText([](const Screen& s) { return s.Find(MenuPrompt) < 0; }, RunSeconds, &shown) &&
         pc.WaitForText(
             [](const Screen& s) { return s.Text(0) == "Loading the FAT drivers..." && s.Find(MenuPrompt) > 0; },
             RunSeconds,
             &shown);
}

// Runs a command that prints something in the menu's shell, from its
// prompt, on a cleared screen: output is what it printed as one line
// (JoinedRows), with the prompt after it. The command must fit on the
// prompt's row.
inline bool ShellOutput(Pc& pc, const std::string& command, std::string& output, Screen& shown) {
  std::string line = "clear; " + command;
  if (!TypeCommand(pc, line, shown) ||
      !pc.WaitForText([&](const Screen& s) { return s.Find(line) < 0 && s.Find(ShellPrompt) > 0; }, RunSeconds, &shown))
    return false;
  output = JoinedRows(shown, 0, shown.Find(ShellPrompt) - 1);
  return true;
}

// The modules loaded while no capture runs, sorted: the USB keyboard's and
// the disks' of the kernel way (AHCI, USB storage), no IDE driver.
inline const char* const StartModules =
    "ahci crc64 crc64_rocksoft crc64_rocksoft_generic crc_t10dif crct10dif_common crct10dif_generic ehci_hcd ehci_pci "
    "hid hid_generic libahci libata ohci_hcd ohci_pci scsi_common scsi_mod sd_mod t10_pi uas uhci_hcd ums_cypress "
    "usb_common usb_storage usbcore usbhid xhci_hcd xhci_pci";
// Prints the loaded modules' names, sorted, on one line.
inline const char* const ListModules = "cut -d' ' -f1 /proc/modules | sort | tr '\\n' ' '; echo";

// The JSON document an unattended run wrote to the serial line (kestrow's
// --json, one field a line), or null when there is none whole.
inline nlohmann::json SerialJson(std::string serial) {
  serial.erase(std::remove(serial.begin(), serial.end(), '\r'), serial.end());
  size_t from = serial.find("{\n  \"json_format_version\"");
  size_t to = serial.find("\n}\n", from);
  if (from == std::string::npos || to == std::string::npos) return nullptr;
  return nlohmann::json::parse(serial.substr(from, to + 2 - from), nullptr, false);
}
