// Whole runs of the program on the simulated PC: a machine, the keys typed,
// the screen read back in the program's own colour markup, the exit code,
// and the commands that reached the drives.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/dialogue.h"
#include "platform/ports.h"
#include "platform/sim/machine_file/machine_file.h"
#include "platform/sim/model/sim_machine.h"
#include "status_screen.h"
#include "support/drive_commands.h"
#include "support/keys.h"
#include "support/machine_run.h"
#include "support/port_accesses.h"
#include "support/screen.h"

namespace {

using namespace std::string_literals;
using Rows = std::vector<std::string>;

using namespace taken;

// What the chosen drive takes in a run, phase by phase: IDENTIFY at the
// probe; IDENTIFY and SmartReadAll (SMART ENABLE OPERATIONS, thresholds,
// data) at the choice; SMART ENABLE OPERATIONS and the switch; the choice's
// four again at the verification.
const DriveCommands Probe = {Identify};
const DriveCommands ReadAgain = {Identify, SmartEnable, ReadThresholds, ReadData};
const DriveCommands UpToTheModePrompt = Then(Probe, ReadAgain);
const DriveCommands UpToTheSwitch = Then(UpToTheModePrompt, {SmartEnable, AutoOffline});
const DriveCommands WholeRun = Then(UpToTheSwitch, ReadAgain);

// The code-page-437 square that marks the switch steps.
const std::string Square = "\xFE";

Rows Join(Rows a, const Rows& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Bytes written to the screen after the first occurrence of marker.
std::string OutputAfter(const std::string& marker) {
  const std::string out = WrittenText();
  size_t at = out.find(marker);
  return at == std::string::npos ? "<no " + marker + ">" : out.substr(at + marker.size());
}

DriveCommands CommandsOf(uint16_t base, uint8_t unit) {
  SimDrive* drive = SimFindDrive(base, unit);
  return drive ? drive->Commands : DriveCommands{};
}

const Rows Banner = {R"(\11\Kestrow v1.0)", "", R"(\15\Please wait...)"};

// One drive on the primary master that can switch, with the feature off.
const std::string OneDrive = R"({ "channels": [ { "base": "1F0h", "drives": [
    { "unit": 0, "model": "DISK ONE", "serial": "SN1", "auto_offline": { "capable": true, "enabled": false } } ] } ] })";

const std::string OneDriveLine = R"( 1) \14\01F0h\2\/\14\0\2\. \15\DISK ONE\2\ (\14\SN1\2\))";

// The lines of the choice's refusals, the switch and its verification.
const std::string SmartOk = R"(\15\ )" + Square + R"( \2\Enabling SMART... \15\Ok)";
const std::string SmartFailed = R"(\15\ )" + Square + R"( \2\Enabling SMART... \12\Failed)";
const std::string Ok = R"(\15\Ok)";
const std::string Failed = R"(\12\Failed)";
const std::string Checked = R"(\2\Checking device... \15\Ok)";

const std::string Successful = R"(\15\Switching successfull.)";
const std::string Unsuccessful = R"(\12\Switching failed.)";
const std::string NoSmartData = R"(\12\Can`t get S.M.A.R.T. information... :()";
const std::string NotIdentifiedAgain = R"(\12\Internal error... :()";

// SMART enabled, then the switch step ("Enabling" or "Disabling") with its
// result, an empty line and the verification's lines.
Rows SwitchLines(const std::string& step, const std::string& result, const Rows& verification) {
  return Join({SmartOk, R"(\14\ )" + Square + R"( \2\)" + step + " feature... " + result, ""}, verification);
}

// The runner holds every run to the port rules: an access the program must
// never make, here one to Sector Number before the run, fails the test.
TEST(Dialogue, ARunIsHeldToThePortRules) {
  EXPECT_NONFATAL_FAILURE(
      {
        BuildMachine(OneDrive);
        PortReadByte(0x1F3);
        RunProgram("0\r");
      },
      "R 1F3 Sector Number 00: register 3 (Sector Number) is never accessed");
}

TEST(Dialogue, MultitaskerHostStopsTheRunBeforeAnyPort) {
  MachineRun run = RunMachine(
      R"({ "multiplex": { "1687h": "0000h" }, "channels": [ { "base": "1F0h", "drives": [ { "unit": 0 } ] } ] })", "");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Screen, (Rows{R"(\11\Kestrow v1.0)", "", R"(\12\Multi-task environment present !)"}));
  EXPECT_TRUE(Machine.Ports.Accesses.empty()) << DescribePortLog(Machine.Ports.Accesses);
}

TEST(Dialogue, NoDriveTurnsTheSpinnerOncePerSlot) {
  MachineRun run = RunMachine(R"({})", "1\r");
  EXPECT_EQ(run.ExitCode, 0);
  // The last spinner character, a backslash, stays where the cursor left it.
  EXPECT_EQ(run.Screen, Join(Banner, {R"(\12\\\)", R"(\12\No IDE drives found)"}));
  EXPECT_EQ(OutputAfter("Please wait...\r\n"), "|\b/\b-\b\\\b\r\nNo IDE drives found\r\n");
  EXPECT_EQ(Machine.Console.Keys.size(), 2u) << "the drive prompt read a key";
}

TEST(Dialogue, SpinnerPhaseCarriesAcrossFoundDrivesAndThePromptWipesIt) {
  // Slots 1 and 3 silent, 2 and 4 answering.
  MachineRun run = RunMachine(R"({ "channels": [
      { "base": "1F0h", "drives": [ { "unit": 1, "model": "SLAVE ONE", "serial": "A" } ] },
      { "base": "170h", "drives": [ { "unit": 1, "model": "SLAVE TWO", "serial": "B" } ] } ] })",
                              "0\r");
  const std::string probe = "|\b 2) 01F0h/1. SLAVE ONE (A)\r\n/\b 4) 0170h/1. SLAVE TWO (B)\r\n\r   \n\r";
  EXPECT_EQ(OutputAfter("Please wait...\r\n").substr(0, probe.size()), probe);
  // Each spinner character and its backspace in light red.
  const std::vector<SimCell>& written = Machine.Console.Written;
  int spinners = 0;
  for (size_t i = 1; i < written.size(); ++i) {
    if (written[i].Char != '\b') continue;
    ++spinners;
    EXPECT_EQ(written[i - 1].Attr, 12) << written[i - 1].Char;
    EXPECT_EQ(written[i].Attr, 12);
  }
  EXPECT_EQ(spinners, 2);
  EXPECT_EQ(run.Screen,
            Join(Banner,
                 {R"( 2) \14\01F0h\2\/\14\1\2\. \15\SLAVE ONE\2\ (\14\A\2\))",
                  R"( 4) \14\0170h\2\/\14\1\2\. \15\SLAVE TWO\2\ (\14\B\2\))",
                  "",
                  R"(\2\Select drive (any other=exit): \7\0)",
                  "",
                  R"(\12\Invalid selection !)"}));
}

// Two RAID controllers give slots 5 to 12, port 100h slot 13; the machine
// file goes on with its channels.
const std::string ThirteenSlots = R"({ "pci_bios": { "last_bus": 0 },
      "pci": [ { "device": 1, "vendor_id": "1095h", "device_id": "3112h", "class": 1, "subclass": 4,
                 "bars": [ "C001h", "C009h", "C011h", "C019h" ] },
               { "device": 2, "vendor_id": "1095h", "device_id": "3114h", "class": 1, "subclass": 4,
                 "bars": [ "D001h", "D009h", "D011h", "D019h" ] } ],
      "channels": [)";

TEST(Dialogue, SlotNumbersStandInTwoColumnsUpTo13) {
  // Drives on slots 1, 9, 10 and 13 only: the list has gaps, and 13 can be
  // chosen.
  const std::string machine = ThirteenSlots + R"(
        { "base": "1F0h", "drives": [ { "unit": 0, "model": "ONE", "serial": "1" } ] },
        { "base": "D000h", "drives": [ { "unit": 0, "model": "NINE", "serial": "9" },
                                       { "unit": 1, "model": "TEN", "serial": "10" } ] },
        { "base": "100h", "drives": [ { "unit": 0, "model": "THIRTEEN", "serial": "13" } ] } ] })";
  MachineRun run = RunMachine(machine, "13\r3");
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_EQ(DriveCount, 13);
  ASSERT_GE(run.Screen.size(), 3u);
  EXPECT_EQ(run.Screen[1], R"(\2\Model: \15\THIRTEEN  \2\S/N: \15\13)") << ScreenDump();
  EXPECT_EQ(Machine.Console.VideoModeCalls, std::vector<uint8_t>{0x03});

  // The list itself, before the status screen cleared it.
  run = RunMachine(machine, "12\r");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Screen,
            Join(Banner,
                 {R"( 1) \14\01F0h\2\/\14\0\2\. \15\ONE\2\ (\14\1\2\))",
                  R"( 9) \14\D000h\2\/\14\0\2\. \15\NINE\2\ (\14\9\2\))",
                  R"(10) \14\D000h\2\/\14\1\2\. \15\TEN\2\ (\14\10\2\))",
                  R"(13) \14\0100h\2\/\14\0\2\. \15\THIRTEEN\2\ (\14\13\2\))",
                  "",
                  R"(\2\Select drive (any other=exit): \7\12)",
                  "",
                  R"(\12\Invalid selection !)"}));
}

TEST(Dialogue, ADriveOnTheLastSlotAloneIsAList) {
  // Twelve silent slots, then the drive at port 100h: the spinner turned
  // twelve times and the drive's line overwrote it; the prompt follows.
  MachineRun run = RunMachine(ThirteenSlots + R"(
        { "base": "100h", "drives": [ { "unit": 0, "model": "THIRTEEN", "serial": "13" } ] } ] })",
                              "12\r");
  EXPECT_EQ(run.ExitCode, 0);
  ASSERT_EQ(DriveCount, 13);
  const std::string turn = "|\b/\b-\b\\\b";
  EXPECT_EQ(OutputAfter("Please wait...\r\n").substr(0, 3 * turn.size() + 4), turn + turn + turn + "13) ");
  EXPECT_EQ(run.Screen,
            Join(Banner,
                 {R"(13) \14\0100h\2\/\14\0\2\. \15\THIRTEEN\2\ (\14\13\2\))",
                  "",
                  R"(\2\Select drive (any other=exit): \7\12)",
                  "",
                  R"(\12\Invalid selection !)"}));
}
TEST(Dialogue, EveryBadAnswerAtTheDrivePromptIsRefused) {
  // Drives on slots 1 and 3; slot 2 is silent.
  const std::string machine = R"({ "channels": [
      { "base": "1F0h", "drives": [ { "unit": 0, "model": "DISK ONE", "serial": "SN1" } ] },
      { "base": "170h", "drives": [ { "unit": 0, "model": "DISK THREE", "serial": "SN3" } ] } ] })";
  for (const char* answer : {"0", "14", "-1", "256", "4294967297", "2", "4", "2x", "abc", "$E"}) {
    SCOPED_TRACE(answer);
    MachineRun run = RunMachine(machine, std::string(answer) + "\r");
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Screen,
              Join(Banner,
                   {OneDriveLine,
                    R"( 3) \14\0170h\2\/\14\0\2\. \15\DISK THREE\2\ (\14\SN3\2\))",
                    "",
                    std::string(R"(\2\Select drive (any other=exit): \7\)") + answer,
                    "",
                    R"(\12\Invalid selection !)"}));
    // Nothing beyond the probe reached either drive.
    EXPECT_EQ(CommandsOf(0x1F0, 0), Probe);
    EXPECT_EQ(CommandsOf(0x170, 0), Probe);
  }
}

TEST(Dialogue, BlanksAndEmptyLinesBeforeTheNumberAndTextAfterIt) {
  const std::string machine = R"({ "channels": [
      { "base": "1F0h", "drives": [ { "unit": 0, "model": "DISK ONE", "serial": "SN1" } ] },
      { "base": "170h", "drives": [ { "unit": 0, "model": "DISK THREE", "serial": "SN3" } ] } ] })";
  for (const char* keys : {"3\r", "\r\r   3\r", "  \r 3 and 1 more\r", "$3\r", "+3 x\r"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(keys)));
    MachineRun run = RunMachine(machine, std::string(keys) + "3");
    EXPECT_EQ(run.ExitCode, 0);
    ASSERT_GE(run.Screen.size(), 2u) << ScreenDump();
    EXPECT_EQ(run.Screen[1], R"(\2\Model: \15\DISK THREE  \2\S/N: \15\SN3)");
    EXPECT_EQ(run.Screen.back(), R"(\12\Operation canceled.)");
  }
}

TEST(Dialogue, RefusalsAtTheChosenDriveStandUnderTheList) {
  struct Case {
    const char* Name;
    const char* Drive;
    std::string Line;
    DriveCommands Commands;  // every command the drive received
  } cases[] = {
      {"no capability",
       R"("auto_offline": { "capable": false })",
       R"(\12\Enable/disable Automatic Off-line subcommand is not supported !)",
       UpToTheModePrompt},
      {"gone since the probe",
       R"("faults": [ { "command": "identify", "from": 2, "result": "vanish" } ])",
       NotIdentifiedAgain,
       Then(Probe, {Identify})},
      {"identify aborted",
       R"("faults": [ { "command": "identify", "from": 2, "result": "abort" } ])",
       NotIdentifiedAgain,
       Then(Probe, {Identify})},
      {"thresholds unreadable",
       R"("faults": [ { "command": "smart-read-thresholds", "result": "timeout" } ])",
       NoSmartData,
       Then(Probe, {Identify, SmartEnable, ReadThresholds})},
      {"data unreadable",
       R"("faults": [ { "command": "smart-read-data", "result": "error" } ])",
       NoSmartData,
       UpToTheModePrompt},
      {"data refused (51h)",
       R"("faults": [ { "command": "smart-read-data", "result": "abort" } ])",
       NoSmartData,
       UpToTheModePrompt},
      {"data refused after 2 busy ticks",
       R"("busy_ticks": 2, "faults": [ { "command": "smart-read-data", "result": "abort" } ])",
       NoSmartData,
       UpToTheModePrompt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MachineRun run = RunMachine(std::string(R"({ "channels": [ { "base": "1F0h", "drives": [
        { "unit": 0, "model": "DISK ONE", "serial": "SN1", )") +
                                    c.Drive + "} ] } ] }",
                                "1\r1");
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Screen, Join(Banner, {OneDriveLine, "", R"(\2\Select drive (any other=exit): \7\1)", "", c.Line}));
    EXPECT_EQ(CommandsOf(0x1F0, 0), c.Commands);
    EXPECT_TRUE(Machine.Console.VideoModeCalls.empty());
    EXPECT_EQ(Machine.Console.Keys.size(), 1u) << "the mode key was read";
  }
}

TEST(Dialogue, StatusLineFollowsBit7OfByte362Alone) {
  struct Case {
    uint8_t Byte362;
    const char* State;
  } cases[] = {{0x00, "disabled"}, {0x80, "enabled"}, {0x7F, "disabled"}, {0xFF, "enabled"}, {0x82, "enabled"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "byte 362 = " << std::hex << int(c.Byte362));
    BuildMachine(OneDrive);
    SimFindDrive(0x1F0, 0)->SmartData[362] = c.Byte362;
    MachineRun run = RunProgram("1\r3");
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Screen, Join(StatusScreen("DISK ONE", "SN1", c.State, '3'), {R"(\12\Operation canceled.)"}));
  }
}

TEST(Dialogue, BlankModelAndSerialShowAsEmptyTexts) {
  MachineRun run = RunMachine(
      R"({ "channels": [ { "base": "1F0h", "drives": [ { "unit": 0, "model": "", "serial": "        " } ] } ] })",
      "1\r3");
  EXPECT_NE(WrittenText().find(" 1) 01F0h/0.  ()\r\n"), std::string::npos) << WrittenText();
  EXPECT_EQ(run.Screen, Join(StatusScreen("", "", "disabled", '3'), {R"(\12\Operation canceled.)"}));
  EXPECT_EQ(run.Screen[1], R"(\2\Model: \15\  \2\S/N:)");
}

// A drive's model and serial are text, never markup: a backslash shows as a
// backslash wherever it stands (first, last, in pairs, after a colour code,
// at the very end of the status line), and a byte below 20h as a blank, so
// that CR and LF cannot start a forged list line. Bytes from 7Fh up are
// glyphs of code page 437. Printable text without a backslash is shown as
// before: the OneDrive cases of the other tests pin that.
TEST(Dialogue, DriveTextsAreShownAsTextNeverAsMarkup) {
  struct Case {
    const char* Name;
    std::string Model, Serial;            // as JSON strings
    std::string ShownModel, ShownSerial;  // as the screen renders them: a backslash cell as "\\"
  } cases[] = {
      {"colour codes in the model", R"(ACME \\0\\SECRET\\PART)", "SN1", R"(ACME \\0\\SECRET\\PART)", "SN1"},
      {"a backslash first and last", R"(\\12\\RED)", R"(SN\\)", R"(\\12\\RED)", R"(SN\\)"},
      {"backslash pairs, the status line's last", R"(\\\\)", R"(\\\\)", R"(\\\\)", R"(\\\\)"},
      {"a lone backslash each", R"(\\)", R"(\\)", R"(\\)", R"(\\)"},
      {"CR and LF forging a list line", R"(M\r\n 9) FAKE)", R"(S\u0000\u0001\u001f)", "M   9) FAKE", "S   "},
      {"ESC, TAB, DEL and glyphs",
       R"(M\u001b[2J\t\u007f\u00e9\u00ff)",
       R"(\u001b]0;T\u0007)",
       "M [2J \x7f\xe9\xff",
       " ]0;T "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string machine = R"({ "channels": [ { "base": "1F0h", "drives": [ { "unit": 0, "model": ")" + c.Model +
                                R"(", "serial": ")" + c.Serial +
                                R"(", "auto_offline": { "capable": true, "enabled": false } } ] } ] })";
    MachineRun list = RunMachine(machine, "");
    ASSERT_GE(list.Screen.size(), 4u) << ScreenDump();
    EXPECT_EQ(list.Screen[3],
              " 1) \\14\\01F0h\\2\\/\\14\\0\\2\\. \\15\\" + c.ShownModel + "\\2\\ (\\14\\" + c.ShownSerial + "\\2\\)")
        << ScreenDump();
    EXPECT_EQ(list.Screen[4], "") << ScreenDump();

    MachineRun status = RunMachine(machine, "1\r3");
    // The serial ends the row, and a row's trailing blanks do not show.
    const std::string serialAtRowEnd = c.ShownSerial.substr(0, c.ShownSerial.find_last_not_of(' ') + 1);
    EXPECT_EQ(status.Screen,
              Join(StatusScreen(c.ShownModel, serialAtRowEnd, "disabled", '3'), {R"(\12\Operation canceled.)"}))
        << ScreenDump();
  }
}

// The mode prompt and everything after it, on the status screen.
TEST(Dialogue, ModeSwitchAndVerification) {
  struct Case {
    const char* Name;
    const char* Drive;  // machine-file keys of the primary master
    std::string Keys;   // typed at the mode prompt; the last one is echoed
    const char* State;  // shown on the status screen
    Rows After;
    DriveCommands Commands;  // every command the drive received
  } cases[] = {
      {"switch on",
       R"("auto_offline": { "capable": true, "enabled": false }, "busy_ticks": 3)",
       "1",
       "disabled",
       SwitchLines("Enabling", Ok, {Checked, Successful}),
       WholeRun},
      {"switch off",
       R"("auto_offline": { "capable": true, "enabled": true })",
       "2",
       "enabled",
       SwitchLines("Disabling", Ok, {Checked, Successful}),
       WholeRun},
      {"other keys ignored",
       R"("auto_offline": { "capable": true, "enabled": true })",
       "\r\x1b"
       "a0 4\x7f\b"
       "\0\x48\0\x3b"
       "2"s,
       "enabled",
       SwitchLines("Disabling", Ok, {Checked, Successful}),
       WholeRun},
      // Alt+N comes as 00h and scan code 31h, the character 1.
      {"a scan code 31h counts as 1",
       R"("auto_offline": { "capable": true, "enabled": false })",
       "\0\x31"s,
       "disabled",
       SwitchLines("Enabling", Ok, {Checked, Successful}),
       WholeRun},
      {"cancel",
       R"("auto_offline": { "capable": true, "enabled": false })",
       "3",
       "disabled",
       {R"(\12\Operation canceled.)"},
       UpToTheModePrompt},
      {"SMART refuses to switch on",
       R"("faults": [ { "command": "smart-enable", "from": 2, "result": "error" } ])",
       "1",
       "disabled",
       {SmartFailed},
       Then(UpToTheModePrompt, {SmartEnable})},
      {"a fault that has ended",
       R"("faults": [ { "command": "smart-enable", "from": 1, "until": 1, "result": "error" } ])",
       "1",
       "disabled",
       SwitchLines("Enabling", Ok, {Checked, Successful}),
       WholeRun},
      {"switch fails on a drive already on",
       R"("auto_offline": { "capable": true, "enabled": true }, "faults": [ { "command": "auto-offline", "result": "error" } ])",
       "1",
       "enabled",
       SwitchLines("Enabling", Failed, {Checked, Successful}),
       WholeRun},
      {"switch completes but the bit stays",
       R"("faults": [ { "command": "auto-offline", "result": "ignore" } ])",
       "1",
       "disabled",
       SwitchLines("Enabling", Ok, {Checked, Unsuccessful}),
       WholeRun},
      // The switch stays busy for 200 ticks: its own wait gives up after 160,
      // and the drive is still busy when the verification's IDENTIFY waits
      // its 32 ticks for it, so IDENTIFY DEVICE is never sent.
      {"switch times out and the drive is still busy at the verification",
       R"("auto_offline": { "capable": true, "enabled": true }, "faults": [ { "command": "auto-offline", "result": "timeout" } ])",
       "2",
       "enabled",
       SwitchLines("Disabling", Failed, {R"(\2\Checking device... )" + NotIdentifiedAgain}),
       UpToTheSwitch},
      {"drive gone at the verification",
       R"("faults": [ { "command": "identify", "from": 3, "result": "vanish" } ])",
       "1",
       "disabled",
       SwitchLines("Enabling", Ok, {R"(\2\Checking device... )" + NotIdentifiedAgain}),
       Then(UpToTheSwitch, {Identify})},
      {"SMART refuses to switch on (51h)",
       R"("faults": [ { "command": "smart-enable", "from": 2, "result": "abort" } ])",
       "1",
       "disabled",
       {SmartFailed},
       Then(UpToTheModePrompt, {SmartEnable})},
      {"switch on refused (51h)",
       R"("faults": [ { "command": "auto-offline", "result": "abort" } ])",
       "1",
       "disabled",
       SwitchLines("Enabling", Failed, {Checked, Unsuccessful}),
       WholeRun},
      // BSY for 3 ticks before the refusal: the completion wait sees 51h on
      // the second read of a pass, not the first.
      {"switch off refused after 3 busy ticks",
       R"("auto_offline": { "capable": true, "enabled": true }, "busy_ticks": 3,
          "faults": [ { "command": "auto-offline", "result": "abort" } ])",
       "2",
       "enabled",
       SwitchLines("Disabling", Failed, {Checked, Unsuccessful}),
       WholeRun},
      {"switch off refused and SMART data refused at the verification",
       R"("auto_offline": { "capable": true, "enabled": true }, "faults": [
          { "command": "auto-offline", "result": "abort" },
          { "command": "smart-read-data", "from": 2, "result": "abort" } ])",
       "2",
       "enabled",
       SwitchLines("Disabling", Failed, {Checked, NoSmartData}),
       WholeRun},
      {"SMART data refused at the verification",
       R"("faults": [ { "command": "smart-read-data", "from": 2, "result": "abort" } ])",
       "1",
       "disabled",
       SwitchLines("Enabling", Ok, {Checked, NoSmartData}),
       WholeRun},
      // The drive goes with the verification's READ DATA: its position reads
      // 00h, so the command ends at once, without DRDY and without data.
      {"drive gone at the verification's SMART data",
       R"("auto_offline": { "capable": true, "enabled": true },
          "faults": [ { "command": "smart-read-data", "from": 2, "result": "vanish" } ])",
       "2",
       "enabled",
       SwitchLines("Disabling", Ok, {Checked, NoSmartData}),
       WholeRun},
      // Nothing in a run reads the thresholds: a drive that refuses them is
      // switched all the same.
      {"thresholds refused every time",
       R"("faults": [ { "command": "smart-read-thresholds", "result": "abort" } ])",
       "1",
       "disabled",
       SwitchLines("Enabling", Ok, {Checked, Successful}),
       WholeRun},
      {"SMART data unreadable at the verification",
       R"("faults": [ { "command": "smart-read-data", "from": 2, "result": "error" } ])",
       "2",
       "disabled",
       SwitchLines("Disabling", Ok, {Checked, NoSmartData}),
       WholeRun},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MachineRun run = RunMachine(std::string(R"({ "channels": [ { "base": "1F0h", "drives": [
        { "unit": 0, "model": "DISK ONE", "serial": "SN1", )") +
                                    c.Drive + "} ] } ] }",
                                "1\r" + c.Keys);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Screen, Join(StatusScreen("DISK ONE", "SN1", c.State, c.Keys.back()), c.After)) << ScreenDump();
    EXPECT_EQ(CommandsOf(0x1F0, 0), c.Commands);
    EXPECT_TRUE(Machine.Console.Keys.empty()) << "keys left unread";
    // A verdict is followed by an empty line; every other end by nothing.
    const std::string last = c.After.back().substr(c.After.back().rfind('\\') + 1);
    const bool verdict = last.rfind("Switching", 0) == 0;
    EXPECT_EQ(OutputAfter(last), verdict ? "\r\n\r\n" : "\r\n");
  }
}

TEST(Dialogue, ChosenSlotIsTheDriveSwitched) {
  // The default machine: the probe ends on slot 4; slot 2, the primary
  // slave with the feature on, is chosen and switched off.
  MachineRun run = RunMachine(DefaultMachineText, "2\r2");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Screen[1], R"(\2\Model: \15\KESTROW SIMULATED DISK 2  \2\S/N: \15\SIM0002)");
  EXPECT_EQ(run.Screen.back(), R"(\15\Switching successfull.)");
  EXPECT_EQ(CommandsOf(0x1F0, 0), Probe);
  EXPECT_EQ(CommandsOf(0x170, 0), Probe);
  EXPECT_EQ(CommandsOf(0x1F0, 1), WholeRun);
  EXPECT_FALSE(SimFindDrive(0x1F0, 1)->AutoOfflineEnabled());
  // The switch went to the slave: device select B0h and sector count 00h.
  std::vector<PortAccess> writes;
  for (const PortAccess& a : Machine.Ports.Accesses) {
    if (a.Direction == PortDirection::Write && a.Port >= 0x1F1 && a.Port <= 0x1F7) writes.push_back(a);
  }
  bool found = false;
  for (size_t i = 0; i + 5 < writes.size(); ++i) {
    if (writes[i].Port == 0x1F1 && writes[i].Value == 0xDB) {
      found = true;
      EXPECT_TRUE(SameAccess(writes[i + 1], LogWrite(0x1F2, 0x00)));
      EXPECT_TRUE(SameAccess(writes[i + 4], LogWrite(0x1F6, 0xB0)));
      EXPECT_TRUE(SameAccess(writes[i + 5], LogWrite(0x1F7, 0xB0)));
    }
  }
  EXPECT_TRUE(found) << DescribePortLog(Machine.Ports.Accesses);
}

TEST(Dialogue, DefaultMachineWholeDialogue) {
  MachineRun run = RunMachine(DefaultMachineText, "1\r1");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Screen,
            Join(StatusScreen("KESTROW SIMULATED DISK 1", "SIM0001", "disabled", '1'),
                 SwitchLines("Enabling", Ok, {Checked, Successful})));
  EXPECT_TRUE(SimFindDrive(0x1F0, 0)->AutoOfflineEnabled());
  EXPECT_EQ(CommandsOf(0x1F0, 0), WholeRun);
}

TEST(Dialogue, DefaultMachineList) {
  MachineRun run = RunMachine(DefaultMachineText, "3\r");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Screen,
            Join(Banner,
                 {R"( 1) \14\01F0h\2\/\14\0\2\. \15\KESTROW SIMULATED DISK 1\2\ (\14\SIM0001\2\))",
                  R"( 2) \14\01F0h\2\/\14\1\2\. \15\KESTROW SIMULATED DISK 2\2\ (\14\SIM0002\2\))",
                  R"( 3) \14\0170h\2\/\14\0\2\. \15\KESTROW SIMULATED OLD DISK\2\ (\14\SIM0003\2\))",
                  "",
                  R"(\2\Select drive (any other=exit): \7\3)",
                  "",
                  R"(\12\Enable/disable Automatic Off-line subcommand is not supported !)"}));
}

// A drive that pulses the obsolete IDX bit every n-th Status read, at every
// phase of the pulse: found by the probe, answering the choice and the
// verification, switched.
TEST(Dialogue, AnIndexPulseNeverHidesADrive) {
  for (uint32_t every : {2u, 3u, 10u}) {
    for (uint32_t phase = 0; phase < every; ++phase) {
      SCOPED_TRACE(testing::Message() << "IDX every " << every << " reads, " << phase << " reads before the run");
      BuildMachine(R"({ "channels": [ { "base": "1F0h", "drives": [
          { "unit": 0, "model": "DISK ONE", "serial": "SN1", "index_pulse_every": )" +
                   std::to_string(every) + "} ] } ] }");
      SimFindDrive(0x1F0, 0)->StatusReads = phase;
      MachineRun run = RunProgram("1\r1");
      EXPECT_EQ(run.ExitCode, 0);
      EXPECT_EQ(
          run.Screen,
          Join(StatusScreen("DISK ONE", "SN1", "disabled", '1'), SwitchLines("Enabling", Ok, {Checked, Successful})))
          << ScreenDump();
      EXPECT_TRUE(SimFindDrive(0x1F0, 0)->AutoOfflineEnabled());
    }
  }
}

// A master that hangs on the probe's IDENTIFY keeps BSY, so the write that
// would select its slave is lost, as on a real channel: the slave is not
// found and gets no command. The secondary channel is probed as usual.
TEST(Dialogue, AHungMasterHidesItsSlave) {
  MachineRun run = RunMachine(R"({ "channels": [
      { "base": "1F0h", "drives": [ { "unit": 0, "faults": [ { "command": "identify", "result": "busy" } ] },
                                    { "unit": 1, "model": "SLAVE", "serial": "S" } ] },
      { "base": "170h", "drives": [ { "unit": 0, "model": "OTHER", "serial": "O" } ] } ] })",
                              "");
  EXPECT_EQ(run.Screen,
            Join(Banner,
                 {R"( 3) \14\0170h\2\/\14\0\2\. \15\OTHER\2\ (\14\O\2\))",
                  "",
                  R"(\2\Select drive (any other=exit):)",
                  R"(\12\Invalid selection !)"}));
  EXPECT_EQ(CommandsOf(0x1F0, 1), DriveCommands{});
  EXPECT_EQ(SimFindDrive(0x1F0, 1)->Dropped, 0u);
  EXPECT_EQ(Machine.Ata.Channels.at(0x1F0).DeviceHead, 0xA0);
}

// A drive still spinning up is found once BSY clears within the probe's 32
// ticks, and missed when it takes longer. A board that pulls the bus down
// (7Fh) shows an empty channel without BSY: the probe then sends IDENTIFY
// there and waits in vain for the data; with the usual FFh it gives up
// before sending anything.
TEST(Dialogue, DrivesBusyAtPowerOnAndAPulledDownBus) {
  struct Case {
    uint32_t BusyAtStart;
    uint8_t FloatingBus;
    bool Listed;
  } cases[] = {{20, 0xFF, true}, {40, 0xFF, false}, {20, 0x7F, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.BusyAtStart << " ticks busy, bus floats at " << std::hex
                                    << int(c.FloatingBus));
    MachineRun run = RunMachine(R"({ "floating_bus": )" + std::to_string(c.FloatingBus) +
                                    R"(, "channels": [ { "base": "1F0h", "drives": [
        { "unit": 0, "model": "DISK ONE", "serial": "SN1", "busy_at_start_ticks": )" +
                                    std::to_string(c.BusyAtStart) + "} ] } ] }",
                                "");
    ASSERT_GE(run.Screen.size(), 4u);
    EXPECT_EQ(run.Screen[3], c.Listed ? OneDriveLine : R"(\12\\\)") << ScreenDump();
    bool identifyAt177 = false;
    for (const PortAccess& a : Machine.Ports.Accesses) {
      identifyAt177 |= SameAccess(a, LogWrite(0x177, Identify.Command));
    }
    EXPECT_EQ(identifyAt177, c.FloatingBus == 0x7F);
  }
}

TEST(Dialogue, CtrlBreakAtTheModePromptEndsWith255AndSendsNothing) {
  BuildMachine(OneDrive);
  TypeKeys("1\r");
  TypeBreak();
  MachineRun run = RunProgram("");
  EXPECT_EQ(run.ExitCode, 255);
  ASSERT_FALSE(run.Screen.empty());
  EXPECT_EQ(run.Screen.back(), R"(\2\Select new mode: \7\^C)");
  EXPECT_EQ(CommandsOf(0x1F0, 0), UpToTheModePrompt);
}

TEST(Dialogue, PlainAttributeIsTheScreensAtStartUp) {
  // Text outside colour codes (the slot number, the typed number) is drawn
  // in the attribute the console found on the screen.
  MachineRun run = RunMachine(R"({ "startup_attribute": "1Fh", "channels": [ { "base": "1F0h", "drives": [
      { "unit": 0, "model": "DISK ONE", "serial": "SN1" } ] } ] })",
                              "7\r");
  EXPECT_EQ(run.ExitCode, 0);
  Rows expected = {R"(\11\Kestrow v1.0)",
                   "",
                   R"(\15\Please wait...)",
                   R"(\31\ 1) \14\01F0h\2\/\14\0\2\. \15\DISK ONE\2\ (\14\SN1\2\))",
                   "",
                   R"(\2\Select drive (any other=exit): \31\7)",
                   "",
                   R"(\12\Invalid selection !)"};
  EXPECT_EQ(run.Screen, expected);
}

}  // namespace
