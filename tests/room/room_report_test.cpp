// The room's report from the collector's files and the leases, as the text
// a user reads and the exit code a script sees: the PCs' last runs, the
// messages that did not arrive, the PCs that sent nothing, the runs of a PC
// told apart, and every outside text escaped.
#include "room/room_report.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "room/room_text.h"

namespace {

const std::string Stamp = "Dec 25 13:30:43 10.0.2.15 kestrow: ";

// The digit goes behind a fixed "0" in the MAC and a fixed "1" in the address: 2 gives
// 52:54:00:00:00:02 and 10.0.2.12. Keep pc to one digit, as 10 would give the last MAC group three
// digits.
std::string Pc(int pc) { return "mac=52:54:00:00:00:0" + std::to_string(pc) + " ip=10.0.2.1" + std::to_string(pc); }

// Starts with its own blank so that it can follow Pc directly; the helpers' optional texts begin
// with one for the same reason.
std::string Numbered(int n, int total) { return " msg=" + std::to_string(n) + "/" + std::to_string(total); }

// A drive's message of PC pc, the drive's model and serial after its
// number.
std::string Drive(int pc, int n, int total, const std::string& address, const std::string& outcome,
                  const std::string& more = " before=disabled after=enabled") {
  // The serial comes from the message number, so an expected text shows which message a drive was
  // read from: Drive(1, 3, 4, "sda", "switched") carries QM00003. Passing "" for more leaves out
  // before= and after=, and the report then prints no state in brackets.
  return Stamp + Pc(pc) + Numbered(n, total) + " drive=" + address + " model=\"QEMU HARDDISK\" serial=\"QM0000" +
         std::to_string(n) + "\"" + more + " outcome=" + outcome + "\n";
}

// The closing message takes the last number and every number before it stands for a drive: End(1,
// 3, 0) is msg=3/3 with listed=2 and worked=2, and End(3, 1, 163) is a PC that listed none.
// worked= equals listed= even where a drive refused.
std::string End(int pc, int total, int exitCode, const std::string& more = "") {
  return Stamp + Pc(pc) + Numbered(total, total) + " run=end listed=" + std::to_string(total - 1) +
         " worked=" + std::to_string(total - 1) + " exit=" + std::to_string(exitCode) + more + "\n";
}

// Named after the same MAC that Pc writes. The report shows a file's name in place of the MAC only
// for messages that carry no mac=, as the DFLT.log case expects.
std::string File(int pc) { return "/var/log/kestrow/52:54:00:00:00:0" + std::to_string(pc) + ".log"; }

// One room: the collector's files and leases that go in, the whole report text and the exit code
// that must come out.
struct Case {
  const char* Name;
  std::vector<LogFile> Files;
  // No value means that no lease file was given, and the report says the silent PCs are not known.
  // An empty text is a lease file without entries, and the report then counts 0 of them.
  std::optional<std::string> Leases;
  std::string Text;
  int ExitCode;
};

// Fits only PCs whose messages all come from the helpers: no DMI texts, and the time last heard is
// that of Stamp. Cases with other times or DMI texts spell the line out.
std::string Line(int pc, const std::string& parts) {
  return "52:54:00:00:00:0" + std::to_string(pc) + " ip=10.0.2.1" + std::to_string(pc) + " | " + parts +
         " | last heard Dec 25 13:30:43\n";
}
// What the report makes of Drive(pc, 1, total, "01F0h/0", "switched") with the default states;
// QM00001 follows from message number 1.
const std::string Switched1 = "01F0h/0 switched (disabled -> enabled) \"QEMU HARDDISK\" \"QM00001\"";
const std::string Switched2 = "01F0h/1 switched (disabled -> enabled) \"QEMU HARDDISK\" \"QM00002\"";

// The case of runs told apart holds four: 1/2 with 2/2, closed; 1/3 alone, ended by the second
// 1/3; that 1/3 with 2/3, ended by the change of total to 2; and 1/2 with 2/2 again. Only the last
// is shown and counted, hence "3 earlier runs", one switched drive and RoomAllWell despite the
// refusal and the exit=161 before it.
std::vector<Case> Cases() {
  // In the case of lost messages, 2 of 4 and 4 of 4 make two missing, and the silent PCs come out
  // sorted although the leases name 5 before 4. In the hostile case the model's line break is a
  // backslash and an n inside the quotes, so the forged closing message stays part of the model.
  // In the case of unread lines, the empty line still counts towards line numbers 3 and 4, and the
  // closing message without exit= counts as missing.
  return {
      {"a room that went well, in both file formats, leases in capitals",
       {{File(1), Drive(1, 1, 3, "01F0h/0", "switched") + Drive(1, 2, 3, "01F0h/1", "switched") + End(1, 3, 0)},
        {File(2),
         "2026-12-25T13:30:43.5+01:00 pc2 kestrow: " + Pc(2) +
             " dmi_serial=\"CZC1\" dmi_uuid=\"1b4e28ba\" msg=1/2 drive=sda state=enabled outcome=read\n"
             "2026-12-25T13:30:44.5+01:00 pc2 kestrow: " +
             Pc(2) + " msg=2/2 run=end listed=1 worked=1 exit=0\n"}},
       "1767000000 52:54:00:00:00:01 10.0.2.11 * *\n1767000000 52:54:00:00:00:02 10.0.2.12 * *\n",
       Line(1, Switched1 + " | " + Switched2 + " | listed 2, worked 2, exit 0") +
           "52:54:00:00:00:02 ip=10.0.2.12 dmi_serial=\"CZC1\" dmi_uuid=\"1b4e28ba\" | sda read (enabled) | "
           "listed 1, worked 1, exit 0 | last heard 2026-12-25T13:30:44.5+01:00\n"
           "\n"
           "outcomes: read 1, switched 2\n"
           "messages missing: 0\n"
           "booted, sent nothing: 0\n",
       RoomAllWell},
      {"a drive's message and a closing message lost, a PC that booted and sent nothing",
       {{File(1), Drive(1, 1, 4, "01F0h/0", "switched") + Drive(1, 3, 4, "sda", "switched")},
        {File(2), Drive(2, 1, 2, "01F0h/0", "switched") + End(2, 2, 0)}},
       "1767000000 52:54:00:00:00:02 10.0.2.12 * *\n1767000000 52:54:00:00:00:05 10.0.2.15 pc5 *\n"
       "1767000000 52:54:00:00:00:04 10.0.2.14 pc4 *\n",
       Line(1,
            Switched1 +
                " | message 2 of 4 missing | sda switched (disabled -> enabled) \"QEMU HARDDISK\" \"QM00003\" | "
                "closing message (4 of 4) missing") +
           Line(2, Switched1 + " | listed 1, worked 1, exit 0") +
           "\n"
           "outcomes: switched 3\n"
           "messages missing: 2\n"
           "booted, sent nothing: 2\n"
           "  52:54:00:00:00:04 ip=10.0.2.14\n"
           "  52:54:00:00:00:05 ip=10.0.2.15\n",
       RoomSomethingMissing},
      {"drives that did not switch, a PC without drives, an outcome word not known: counted in order",
       {{File(1),
         Drive(1, 1, 5, "01F0h/0", "refused", " before=enabled") + Drive(1, 2, 5, "01F0h/1", "sparkled", "") +
             Drive(1, 3, 5, "0170h/0", "not-supported", " before=disabled") + Drive(1, 4, 5, "sda", "switched") +
             End(1, 5, 161)},
        {File(3), End(3, 1, 163, " unreached=\"NVMe controller 00:04.0\"")}},
       std::nullopt,
       Line(1,
            "01F0h/0 refused (was enabled) \"QEMU HARDDISK\" \"QM00001\" | 01F0h/1 sparkled \"QEMU HARDDISK\" "
            "\"QM00002\" | 0170h/0 not-supported (was disabled) \"QEMU HARDDISK\" \"QM00003\" | sda switched "
            "(disabled -> enabled) \"QEMU HARDDISK\" \"QM00004\" | listed 4, worked 4, exit 161") +
           Line(3, "no drive listed | listed 0, worked 0, exit 163 | unreached \"NVMe controller 00:04.0\"") +
           "\n"
           "outcomes: switched 1, not-supported 1, refused 1, sparkled 1\n"
           "messages missing: 0\n"
           "booted, sent nothing: not known without a lease file (--leases)\n",
       RoomNotAllWell},
      {"a PC's runs told apart: by the closing message, by a number again, by another count; the last shown",
       {{File(1),
         Drive(1, 1, 2, "01F0h/0", "refused") + End(1, 2, 161) +      // ended
             Drive(1, 1, 3, "01F0h/0", "switched") +                  // its closing message lost...
             Drive(1, 1, 3, "01F0h/0", "switched") +                  // ...a number again
             Drive(1, 2, 3, "01F0h/1", "switched") +                  // its closing message lost...
             Drive(1, 1, 2, "01F0h/0", "switched") + End(1, 2, 0)}},  // ...another count
       std::nullopt,
       Line(1, Switched1 + " | listed 1, worked 1, exit 0 | 3 earlier runs") +
           "\n"
           "outcomes: switched 1\n"
           "messages missing: 0\n"
           "booted, sent nothing: not known without a lease file (--leases)\n",
       RoomAllWell},
      {"hostile texts from drives and firmware escaped; a message without a MAC address under its file",
       {{File(1),
         Stamp + Pc(1) + " dmi_serial=\"\\u001b]2;owned\\u0007\" msg=1/2 drive=01F0h/0 model=\"A\\\"B\\\\C\\n" +
             "Dec 25 13:30:44 x kestrow: msg=2/2 run=end\" serial=\"\\u009b31m\\u00e9\" outcome=switched\n" +
             End(1, 2, 0, " unreached=\"\\u001b[2J\"")},
        {"/var/log/kestrow/DFLT.log", Stamp + "msg=1/1 run=end listed=0 worked=0 exit=163\n"}},
       std::nullopt,
       "52:54:00:00:00:01 ip=10.0.2.11 dmi_serial=\"\\x1b]2;owned\\x07\" | 01F0h/0 switched \"A\\\"B\\\\C\\x0aDec 25 "
       "13:30:44 x kestrow: msg=2/2 run=end\" \"\\u009b31m\xc3\xa9\" | listed 1, worked 1, exit 0 | unreached "
       "\"\\x1b[2J\" | last heard Dec 25 13:30:43\n"
       "file \"/var/log/kestrow/DFLT.log\" | no drive listed | listed 0, worked 0, exit 163 | last heard Dec 25 "
       "13:30:43\n"
       "\n"
       "outcomes: switched 1\n"
       "messages missing: 0\n"
       "booted, sent nothing: not known without a lease file (--leases)\n",
       RoomNotAllWell},
      {"lines that are not Kestrow's messages, listed with their place; an empty line passed over",
       {{File(1),
         Drive(1, 1, 2, "01F0h/0", "switched") + "\n" + "Dec 25 13:30:43 host sshd[9]: \x1b[2J\r\n" + Stamp +
             "msg=2/2 run=end listed=1 worked=1\n"}},
       std::nullopt,
       Line(1, Switched1 + " | closing message (2 of 2) missing") +
           "\n"
           "outcomes: switched 1\n"
           "messages missing: 1\n"
           "booted, sent nothing: not known without a lease file (--leases)\n"
           "lines not read: 2\n"
           "  \"/var/log/kestrow/52:54:00:00:00:01.log\" line 3: not a message of kestrow (no \"kestrow:\" after "
           "the host)\n"
           "  \"/var/log/kestrow/52:54:00:00:00:01.log\" line 4: the closing message has no exit=\n",
       RoomSomethingMissing},
      {"no PC sent anything: empty files, an empty lease file",
       {{File(1), ""}},
       "",
       "no PC sent a message\n"
       "\n"
       "outcomes: no drive\n"
       "messages missing: 0\n"
       "booted, sent nothing: 0\n",
       RoomSomethingMissing},
  };
}

TEST(RoomReport, TextAndExitCodeOfEachRoom) {
  for (const Case& c : Cases()) {
    // Names the case in a failure, as all of them run in this one test.
    SCOPED_TRACE(c.Name);
    std::optional<std::vector<Lease>> leases;
    // Called for an empty text too, so that an empty lease file does not end up as no lease file.
    if (c.Leases) leases = ReadLeases(*c.Leases);
    const RoomReport report = BuildRoomReport(c.Files, leases);
    // Not an ASSERT: a differing text still lets the exit code and the remaining cases be checked.
    EXPECT_EQ(RoomText(report), c.Text);
    EXPECT_EQ(RoomExitCode(report), c.ExitCode);
  }
}

}  // namespace
