// The report lines of a run, form by form: the screen's summary line, the
// message of key=value fields and the kernel disks, for each kind of drive
// a document holds, with the PC's fields and hostile texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line_mode/report_lines.h"

namespace {

using Lines = std::vector<std::string>;

DriveFacts Drive(std::string address, std::string model, std::string serial, std::string outcome) {
  DriveFacts d;
  d.Address = std::move(address);
  d.Model = std::move(model);
  d.Serial = std::move(serial);
  d.Outcome = std::move(outcome);
  return d;
}

DriveFacts Status(bool supported, bool enabled) {
  DriveFacts d = Drive("01F0h/0", "QEMU HARDDISK", "QM00001", "read");
  d.Supported = supported;
  d.Enabled = enabled;
  return d;
}

DriveFacts Offline(std::string outcome, bool before, std::optional<bool> after) {
  DriveFacts d = Drive("/dev/sda", "AHCI DISK", "K1", std::move(outcome));
  d.Supported = true;
  d.EnabledBefore = before;
  d.EnabledAfter = after;
  return d;
}

struct DriveCase {
  const char* Name;
  DriveFacts Drive;
  std::string Summary, Message;  // the message without PC fields
};

TEST(ReportLines, EachDriveGivesOneSummaryAndOneMessage) {
  const std::vector<DriveCase> cases = {
      {"survey, can switch",
       Status(true, false),
       "01F0h/0 QEMU HARDDISK (QM00001): read (disabled, can switch)",
       R"(drive=01F0h/0 model="QEMU HARDDISK" serial="QM00001" state=disabled outcome=read)"},
      {"survey, cannot switch",
       Status(false, true),
       "01F0h/0 QEMU HARDDISK (QM00001): read (enabled, cannot switch)",
       R"(drive=01F0h/0 model="QEMU HARDDISK" serial="QM00001" state=enabled outcome=read)"},
      {"switched and read back",
       Offline("switched", false, true),
       "/dev/sda AHCI DISK (K1): switched (was disabled, now enabled)",
       R"(drive=/dev/sda model="AHCI DISK" serial="K1" before=disabled after=enabled outcome=switched)"},
      {"switch not read back",
       Offline("no-smart-data", true, std::nullopt),
       "/dev/sda AHCI DISK (K1): no-smart-data (was enabled)",
       R"(drive=/dev/sda model="AHCI DISK" serial="K1" before=enabled outcome=no-smart-data)"},
      {"identified, no SMART data",
       Drive("0170h/1", "MUTE DISK", "M1", "no-smart-data"),
       "0170h/1 MUTE DISK (M1): no-smart-data",
       R"(drive=0170h/1 model="MUTE DISK" serial="M1" outcome=no-smart-data)"},
      // The summary shows the serial only beside a model.
      {"no model, a serial",
       Drive("01F0h/1", "", "S9", "read"),
       "01F0h/1: read",
       R"(drive=01F0h/1 serial="S9" outcome=read)"},
      {"not found by address",
       Drive("0100h/0", "", "", "not-found"),
       "0100h/0: not-found",
       "drive=0100h/0 outcome=not-found"},
      {"not found by number", Drive("", "", "", "not-found"), ": not-found", "drive= outcome=not-found"},
      // A drive's texts cannot end the line or forge a field: quotes,
      // backslashes, control bytes and DEL are escaped, UTF-8 stays.
      {"hostile model and serial",
       Drive("01F0h/0", "KESTROW \"NET\" \\ DISK x=1\n", "\x01\x7f\xe2\x8c\x82", "read"),
       R"(01F0h/0 KESTROW \"NET\" \\ DISK x=1\u000a (\u0001\u007f)"
       "\xe2\x8c\x82"
       R"(): read)",
       R"(drive=01F0h/0 model="KESTROW \"NET\" \\ DISK x=1\u000a" serial="\u0001\u007f)"
       "\xe2\x8c\x82"
       R"(" outcome=read)"},
  };
  for (const DriveCase& c : cases) {
    SCOPED_TRACE(c.Name);
    RunFacts run;
    run.Drives = {c.Drive};
    EXPECT_EQ(ReportLines(ReportLineForm::Summary, {}, run), Lines{c.Summary});
    const Lines messages = ReportLines(ReportLineForm::Message, {}, run);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "msg=1/2 " + c.Message);
  }
}

TEST(ReportLines, ThePcsFieldsLeadEveryMessageInOneOrder) {
  const std::string drive = R"(msg=2/3 drive=01F0h/1 model="M" serial="S" outcome=not-supported)";
  RunFacts run;
  run.Drives = {Drive("01F0h/0", "M", "S", "read"), Drive("01F0h/1", "M", "S", "not-supported")};
  const std::string sixtyFour(64, 'x');
  const struct {
    const char* Name;
    PcFields Pc;
    std::string Lead;
  } cases[] = {
      {"all four",
       {"52:54:00:00:00:01", "10.0.2.15", "CZC1234XYZ", "1b4e28ba-2fa1-11d2-883f-0016d3cca427"},
       R"(mac=52:54:00:00:00:01 ip=10.0.2.15 dmi_serial="CZC1234XYZ" dmi_uuid="1b4e28ba-2fa1-11d2-883f-0016d3cca427" )"},
      {"before the network is up: the firmware's alone", {"", "", "CZC1234XYZ", ""}, R"(dmi_serial="CZC1234XYZ" )"},
      {"none", {}, ""},
      {"a DMI string with quotes, a backslash and control bytes",
       {"", "", "PC-1 \"LAB\" \\ 7\x01\t\x7f", ""},
       R"(dmi_serial="PC-1 \"LAB\" \\ 7\u0001\u0009\u007f" )"},
      {"DMI strings cut at 64 bytes",
       {"", "", sixtyFour + "yz", sixtyFour + "\""},
       "dmi_serial=\"" + sixtyFour + "\" dmi_uuid=\"" + sixtyFour + "\" "},
      // An address that is no address cannot add a field either.
      {"a MAC and an IP that are not addresses",
       {"52:54 x=1", "10.0.2.15\n", "", ""},
       R"(mac="52:54 x=1" ip="10.0.2.15\u000a" )"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const Lines lines = ReportLines(ReportLineForm::Message, c.Pc, run);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], c.Lead + R"(msg=1/3 drive=01F0h/0 model="M" serial="S" outcome=read)");
    EXPECT_EQ(lines[1], c.Lead + drive);
    EXPECT_EQ(lines[2], c.Lead + "msg=3/3 run=end listed=2 worked=2");
  }
}

// Every run ends with a message of its own, the last of its N, also when it
// listed no drive: how many drives it listed and worked on, its exit code
// and what it could not reach, so that the room tells a PC that reached no
// drive from one that never booted, and sees a message lost on the way.
TEST(ReportLines, EveryRunEndsWithItsClosingMessage) {
  const PcFields pc{"52:54:00:00:00:01", "", "", ""};
  const struct {
    const char* Name;
    std::vector<DriveFacts> Drives;
    std::vector<std::string> NotReached;
    std::optional<int> ExitCode;
    std::string Closing;
  } cases[] = {
      {"no drive, nothing unreached", {}, {}, 163, "mac=52:54:00:00:00:01 msg=1/1 run=end listed=0 worked=0 exit=163"},
      {"the exit code not known", {}, {}, std::nullopt, "mac=52:54:00:00:00:01 msg=1/1 run=end listed=0 worked=0"},
      {"a drive switched, one refused to the program, one not found",
       {Drive("01F0h/0", "M", "S", "switched"),
        Drive("/dev/sda", "", "", "no-access"),
        Drive("0170h/0", "", "", "not-found")},
       {},
       1,
       "mac=52:54:00:00:00:01 msg=4/4 run=end listed=1 worked=1 exit=1"},
      {"controllers and a USB disk not reached, their texts quoted",
       {},
       {"00:1f.2 8086:2922 AHCI controller: load \"ahci\"", "sdb: USB: takes no ATA pass-through"},
       163,
       R"(mac=52:54:00:00:00:01 msg=1/1 run=end listed=0 worked=0 exit=163 )"
       R"(unreached="00:1f.2 8086:2922 AHCI controller: load \"ahci\"; sdb: USB: takes no ATA pass-through")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    RunFacts run;
    run.Drives = c.Drives;
    run.NotReached = c.NotReached;
    run.ExitCode = c.ExitCode;
    const Lines lines = ReportLines(ReportLineForm::Message, pc, run);
    ASSERT_EQ(lines.size(), c.Drives.size() + 1);
    EXPECT_EQ(lines.back(), c.Closing);
    for (size_t i = 0; i + 1 < lines.size(); ++i)
      EXPECT_NE(lines[i].find(" msg=" + std::to_string(i + 1) + "/" + std::to_string(lines.size()) + " "),
                std::string::npos)
          << lines[i];
  }
}

TEST(ReportLines, TheKernelDisksAreTheDrivesTheKernelReached) {
  RunFacts run;
  run.Drives = {Drive("01F0h/0", "PORT DISK", "P1", "read"),
                Drive("/dev/sda", "AHCI DISK", "K1", "read"),
                Drive("", "", "", "not-found"),
                Drive("/dev/sdab", "DOCKED DISK", "U1", "no-smart-data")};
  EXPECT_EQ(ReportLines(ReportLineForm::KernelDisks, {"52:54:00:00:00:01", "", "", ""}, run), (Lines{"sda", "sdab"}));
  EXPECT_EQ(ReportLines(ReportLineForm::KernelDisks, {}, RunFacts{}), Lines{});
  EXPECT_EQ(ReportLines(ReportLineForm::Summary, {}, RunFacts{}), Lines{});
}

}  // namespace
