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
    const RunFacts run{{c.Drive}};
    EXPECT_EQ(ReportLines(ReportLineForm::Summary, {}, run), Lines{c.Summary});
    EXPECT_EQ(ReportLines(ReportLineForm::Message, {}, run), Lines{c.Message});
  }
}

TEST(ReportLines, ThePcsFieldsLeadEveryMessageInOneOrder) {
  const std::string drive = R"(drive=01F0h/1 model="M" serial="S" outcome=not-supported)";
  const RunFacts run{{Drive("01F0h/0", "M", "S", "read"), Drive("01F0h/1", "M", "S", "not-supported")}};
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
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], c.Lead + R"(drive=01F0h/0 model="M" serial="S" outcome=read)");
    EXPECT_EQ(lines[1], c.Lead + drive);
  }
}

TEST(ReportLines, TheKernelDisksAreTheDrivesTheKernelReached) {
  const RunFacts run{{Drive("01F0h/0", "PORT DISK", "P1", "read"),
                      Drive("/dev/sda", "AHCI DISK", "K1", "read"),
                      Drive("", "", "", "not-found"),
                      Drive("/dev/sdab", "DOCKED DISK", "U1", "no-smart-data")}};
  EXPECT_EQ(ReportLines(ReportLineForm::KernelDisks, {"52:54:00:00:00:01", "", "", ""}, run), (Lines{"sda", "sdab"}));
  EXPECT_EQ(ReportLines(ReportLineForm::KernelDisks, {}, RunFacts{}), Lines{});
  EXPECT_EQ(ReportLines(ReportLineForm::Summary, {}, RunFacts{}), Lines{});
}

}  // namespace
