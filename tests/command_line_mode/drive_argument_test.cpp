// DRIVE as the command-line mode reads it, text by text: each form with
// what it names, and each refusal with the reason the line gives. The
// programs' tests (tests/programs/command_line_mode_test.cpp) show the
// same reasons in kestrow-sim's lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "command_line_mode/drive_argument.h"

namespace {

using Kind = DriveArgument::Kind;

std::string KindName(Kind kind) {
  switch (kind) {
    case Kind::Number: return "number";
    case Kind::Address: return "address";
    case Kind::KernelName: return "kernel name";
    case Kind::All: return "all";
  }
  return "?";
}

// What a parse left, in one line: "number 7", "address 01F0h/1",
// "kernel name sda", "all", or the refusal's reason.
std::string Parsed(std::string_view text) {
  // Left from an earlier parse: nothing of it may show through.
  DriveArgument drive{Kind::Address, 42, 0xBEEF, 1, "stale"};
  std::string why = "stale reason";
  if (!ParseDriveArgument(text, drive, why)) return "refused: " + why;
  std::string form = KindName(drive.Form);
  if (!why.empty()) form += " with a reason: " + why;
  char address[16];
  std::snprintf(address, sizeof address, "%04Xh/%u", drive.BasePort, drive.Unit);
  switch (drive.Form) {
    case Kind::Number: form += " " + std::to_string(drive.Number); break;
    case Kind::Address: form += std::string(" ") + address; break;
    case Kind::KernelName: form += " " + drive.Name; break;
    case Kind::All: break;
  }
  // The fields of the other forms stay at their start.
  if (drive.Form != Kind::Number && drive.Number != 0) form += " number " + std::to_string(drive.Number);
  if (drive.Form != Kind::Address && (drive.BasePort != 0 || drive.Unit != 0)) form += std::string(" at ") + address;
  if (drive.Form != Kind::KernelName && !drive.Name.empty()) form += " named " + drive.Name;
  return form;
}

const std::string NotADrive =
    "refused: is not a drive; give the number the list shows, an address such as 01F0h/0, a device such as sda, "
    "or all";
const std::string BadUnit = "refused: has a unit other than 0 (master) or 1 (slave) after the slash";
const std::string LongBase = "refused: has more than four hexadecimal digits in its base port";

TEST(DriveArgument, EachFormNamesItsDrive) {
  const struct {
    const char* Text;
    std::string Parsed;
  } cases[] = {
      {"all", "all"},
      // The list's numbers; past 99 every number is one the list never
      // shows, however many digits it has.
      {"1", "number 1"},
      {"07", "number 7"},
      {"99", "number 99"},
      {"0", "number 0"},
      {"100", "number 100"},
      {"101", "number 100"},
      {"99999999999999999999", "number 100"},
      // The address as the list shows it, in either case, with or without
      // the leading zero.
      {"01F0h/0", "address 01F0h/0"},
      {"1F0h/1", "address 01F0h/1"},
      {"1f0H/0", "address 01F0h/0"},
      {"100h/0", "address 0100h/0"},
      {"0h/1", "address 0000h/1"},
      {"FFFFh/0", "address FFFFh/0"},
      // The kernel's names for its SCSI disks, with or without /dev/.
      {"sda", "kernel name sda"},
      {"/dev/sdb", "kernel name sdb"},
      {"sdaa", "kernel name sdaa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(Parsed(c.Text), c.Parsed);
  }
}

TEST(DriveArgument, EachRefusalSaysWhy) {
  const struct {
    const char* Text;
    std::string Parsed;
  } cases[] = {
      {"", NotADrive},
      {"ALL", NotADrive},
      {"x1", NotADrive},
      {"-1", NotADrive},
      {"+1", NotADrive},
      {" 1", NotADrive},
      {"1 ", NotADrive},
      {"1.5", NotADrive},
      // An address needs its h, a digit before it and the slash after it;
      // only hexadecimal digits count.
      {"1F0h", NotADrive},
      {"1F0/0", NotADrive},
      {"h/0", NotADrive},
      {"1F0h0", NotADrive},
      {"1G0h/0", NotADrive},
      {"0x1F0h/0", NotADrive},
      {"1F0h/2", BadUnit},
      {"1F0h/", BadUnit},
      {"1F0h/01", BadUnit},
      {"1F0h/0/1", BadUnit},
      {"10000h/0", LongBase},
      {"001F0h/0", LongBase},
      // A kernel name is sd and lower-case letters: no partition, no other
      // kind of disk, nothing but /dev/ before it.
      {"sd", NotADrive},
      {"/dev/", NotADrive},
      {"sda1", NotADrive},
      {"sdA", NotADrive},
      {"hda", NotADrive},
      {"nvme0n1", NotADrive},
      {"/dev/1", NotADrive},
      {"dev/sda", NotADrive},
      {"/dev/dev/sda", NotADrive},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(Parsed(c.Text), c.Parsed);
  }
}

}  // namespace
