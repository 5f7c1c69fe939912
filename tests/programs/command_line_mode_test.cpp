// The command-line mode as a script runs it: kestrow-sim with --list,
// --status, --offline and --json on the built-in PC and on machine files,
// its exit code, its lines and its document, and the port accesses it makes
// beside those of the dialogue for the same drive and key.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/spawn.h"

namespace {

using Json = nlohmann::json;

// The path comes from the build as a macro. RunSim and the report-lines test both start this one
// program, and the files they name on its command line are relative to the temporary folder given
// to Spawn.
const std::string Program = KESTROW_SIM_PATH;

// A drive as the machine file writes it, with optional extra keys.
std::string Drive(int unit, const std::string& model, const std::string& serial, bool capable, bool enabled,
                  const std::string& extra = "") {
  // The texts are spliced in raw, so model and serial must already be escaped for JSON: R"(ACME
  // \\0)" here is ACME \0 to the drive. Extra stands right after the auto_offline object, so it
  // has to bring its own leading comma, as Fault's result and SmartOff's smart key do. The
  // firmware is the same for each drive built here.
  return "{ \"unit\": " + std::to_string(unit) + ", \"model\": \"" + model + "\", \"serial\": \"" + serial +
         "\", \"firmware\": \"2.5\", \"auto_offline\": { \"capable\": " + (capable ? "true" : "false") +
         ", \"enabled\": " + (enabled ? "true" : "false") + " }" + extra + " }";
}

// The drives are given as the inside of the JSON array, joined by ", " when there are two, and ""
// gives a channel without a drive. What goes into more lands beside the channels key and needs a
// leading comma.
std::string Machine(const std::string& primaryDrives, const std::string& more = "") {
  return "{ \"channels\": [ { \"base\": \"1F0h\", \"drives\": [ " + primaryDrives + " ] } ]" + more + " }";
}

// Meant as Drive's extra, hence the comma in front. The count in from starts at 1 and names the
// first occurrence of the command that fails: with 2 the first one still gets its normal answer.
// Each call writes a whole faults key, so two of them in one drive would give the key twice.
std::string Fault(const std::string& command, const std::string& result, int from = 1) {
  return ", \"faults\": [ { \"command\": \"" + command + "\", \"result\": \"" + result +
         "\", \"from\": " + std::to_string(from) + " } ]";
}

// The PCs of the table: "" is the built-in one.
const std::string Refuses = Machine(Drive(0, "REFUSING DISK", "R1", true, false, Fault("auto-offline", "abort")));
// The drive completes the switch command but keeps its state, so only reading the state back shows
// the failure: the outcome is unchanged with exit code 162, where an abort gives refused and 161.
const std::string Ignores = Machine(Drive(0, "STUBBORN DISK", "S1", true, false, Fault("auto-offline", "ignore")));
// The read of the SMART data fails, so the run ends before there is a state to report or a mode to
// choose; the dialogue's keys for this drive are therefore only its number.
const std::string NoData = Machine(Drive(0, "MUTE DISK", "M1", true, false, Fault("smart-read-data", "abort")));
// SMART ENABLE OPERATIONS is taken in the choice's read and refused at the
// switch.
const std::string EnableRefused = Machine(Drive(0, "PICKY DISK", "P1", true, true, Fault("smart-enable", "abort", 2)));
// Gone after the probe's IDENTIFY, or after the choice's.
const std::string GoneAtChoice = Machine(Drive(0, "FLAKY DISK", "F1", true, false, Fault("identify", "vanish", 2)));
// IDENTIFY is counted over the run: the first is the probe's, the second the choice's, the third
// the verification's. From 3 thus leaves the switch itself to complete and takes the drive away
// just before its result is read.
const std::string GoneAtVerification =
    Machine(Drive(0, "FLAKY DISK", "F2", true, false, Fault("identify", "vanish", 3)));
// Gone with the switch command itself: it never completed ready.
const std::string GoneAtSwitch = Machine(Drive(0, "FLAKY DISK", "F3", true, false, Fault("auto-offline", "vanish")));
// Automatic off-line collection is on while SMART is off. The run has to turn SMART on to read the
// data, so the tests can tell whether it reports the SMART state from before the run.
const std::string SmartOff = Machine(Drive(0, "QUIET DISK", "Q1", true, true, ", \"smart\": { \"enabled\": false }"));
// Master and slave end with different outcomes under one command, 0 and 162, which shows how the
// exit code of a run over several drives is chosen.
const std::string Mixed = Machine(Drive(0, "GOOD DISK", "G1", true, false) + ", " +
                                  Drive(1, "STUBBORN DISK", "S2", true, false, Fault("auto-offline", "ignore")));
// A PCI BIOS, so that the table takes the extra position at 100h.
const std::string Extra = "{ \"pci_bios\": { \"last_bus\": 0 }, \"channels\": [ { \"base\": \"100h\", \"drives\": [ " +
                          Drive(0, "ISA DISK", "I1", true, true) + " ] } ] }";

// A port drive, and the kernel's disks: an ATA one on sda, a USB stick
// that is no ATA drive on sdb.
const std::string WithKernelDisks =
    "{ \"channels\": [ { \"base\": \"1F0h\", \"drives\": [ " + Drive(0, "PORT DISK", "P1", true, true) +
    " ] } ], \"kernel_disks\": [ { \"name\": \"sda\", \"drive\": { \"model\": \"AHCI DISK\", \"serial\": \"K1\" } " +
    " }, { \"name\": \"sdb\", \"bus\": \"usb\" } ] }";

// Tests compare standard error whole, so this is the complete line with its line end. It is
// expected only from runs that probe all the disks, not from a run that names one drive.
const std::string StickNote =
    "kestrow-sim: sdb: USB: takes no ATA pass-through: a USB stick, or an adapter the drive database does not know\n";

// What is left of a finished run. All of it is held by value, because the temporary folder with
// the log is gone once RunSim returns.
struct SimRun {
  int ExitCode;
  std::string Out, Err;
  std::vector<std::string> Ports;  // "W 01F6 A0", the tick left out
};

// Each line is cut at its last blank, which drops the tick: two runs that make the same accesses
// at different times then compare equal. A line without a blank stays whole, since rfind gives
// npos and substr takes that as the full length, and an empty text gives no lines.
std::vector<std::string> PortLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line.substr(0, line.rfind(' ')));
  return lines;
}

// kestrow-sim on the machine (the built-in one for ""), with a port log.
SimRun RunSim(const std::string& machine, std::vector<std::string> args, const std::string& keys = "") {
  // A new folder and a new process for each run: a drive switched in one run is back in its first
  // state in the next, so the order of the cases does not matter.
  TempFolder folder;
  // The options come first, then the machine file, then the arguments under test. Cases that look
  // at wrong or missing values rely on their arguments being last, with nothing after them that
  // could be taken for the value.
  std::vector<std::string> all = {"--virtual-clock", "--port-log", "ports.log"};
  if (!machine.empty()) {
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // on disk before Spawn starts the program that reads it.
    std::ofstream(folder.path() / "pc.json") << machine;
    all.push_back("pc.json");
  }
  all.insert(all.end(), args.begin(), args.end());
  Spawned s = Spawn(folder.path(), Program, all, keys);
  // The log has to be read here, while the folder still exists: the returned value is built before
  // the destructor of the folder runs.
  return {s.ExitCode, s.Out, s.Err, PortLines(ReadText(folder.path() / "ports.log"))};
}

// One row of the table: a run and all it must leave behind. NoPortTouched asks for an empty port
// log; when it is false the log is not looked at, which does not mean that a port must have been
// touched.
struct PlainCase {
  const char* Name;
  std::string Machine;
  std::vector<std::string> Args;
  int ExitCode;
  std::string Out;
  bool NoPortTouched = false;
};

// The rows tie each outcome to its exit code: 0 for a list, a read or a completed switch, 160 for
// a drive that cannot switch, 161 for one that refuses, has no SMART data or vanishes with the
// switch, 162 for a switch that did not take or could not be verified, 163 for a drive that is not
// found. The numbers in the lines are slot numbers, so the first kernel disk is 5 even when only
// one port drive answers.
TEST(CommandLineMode, ExitCodeAndPlainLines) {
  const std::vector<PlainCase> cases = {
      {"list",
       "",
       {"--list"},
       0,
       " 1) 01F0h/0. KESTROW SIMULATED DISK 1 (SIM0001)\n"
       " 2) 01F0h/1. KESTROW SIMULATED DISK 2 (SIM0002)\n"
       " 3) 0170h/0. KESTROW SIMULATED OLD DISK (SIM0003)\n"},
      {"list without a drive", Machine(""), {"--list"}, 0, ""},
      // A drive's texts are text here too: a backslash is no colour code,
      // and CR, LF and ESC are blanks, so no line can be forged.
      {"list of a drive whose texts hold markup and control bytes",
       Machine(Drive(0, R"(ACME \\0\\SECRET\\PART)", R"(\r\n 9) FAKE\u001b[2J)", true, false)),
       {"--list"},
       0,
       " 1) 01F0h/0. ACME \\0\\SECRET\\PART (   9) FAKE [2J)\n"},
      {"status of every drive, the one that cannot switch too",
       "",
       {"--status", "all"},
       0,
       " 1) 01F0h/0. KESTROW SIMULATED DISK 1 (SIM0001): read: Automatic Off-line Data Collection is disabled (can "
       "switch; SMART was enabled)\n"
       " 2) 01F0h/1. KESTROW SIMULATED DISK 2 (SIM0002): read: Automatic Off-line Data Collection is enabled (can "
       "switch; SMART was enabled)\n"
       " 3) 0170h/0. KESTROW SIMULATED OLD DISK (SIM0003): read: Automatic Off-line Data Collection is disabled "
       "(cannot switch; SMART was enabled)\n"},
      {"status, SMART off before",
       SmartOff,
       {"--status=1"},
       0,
       " 1) 01F0h/0. QUIET DISK (Q1): read: Automatic Off-line Data Collection is enabled (can switch; SMART was "
       "disabled)\n"},
      {"switch on by number",
       "",
       {"--offline", "on", "1"},
       0,
       " 1) 01F0h/0. KESTROW SIMULATED DISK 1 (SIM0001): switched: Switching successfull. (was disabled, now "
       "enabled)\n"},
      {"switch off by address, lower case",
       "",
       {"--offline=off", "1f0h/1"},
       0,
       " 2) 01F0h/1. KESTROW SIMULATED DISK 2 (SIM0002): switched: Switching successfull. (was enabled, now "
       "disabled)\n"},
      {"cannot switch",
       "",
       {"--offline", "on", "0170h/0"},
       160,
       " 3) 0170h/0. KESTROW SIMULATED OLD DISK (SIM0003): not-supported: Enable/disable Automatic Off-line "
       "subcommand is not supported !\n"},
      {"refuses the switch",
       Refuses,
       {"--offline", "on", "1"},
       161,
       " 1) 01F0h/0. REFUSING DISK (R1): refused: \xE2\x96\xA0 Enabling feature... Failed (was disabled, now "
       "disabled)\n"},
      {"refuses SMART ENABLE OPERATIONS",
       EnableRefused,
       {"--offline", "off", "1"},
       161,
       " 1) 01F0h/0. PICKY DISK (P1): refused: \xE2\x96\xA0 Enabling SMART... Failed\n"},
      {"no SMART data",
       NoData,
       {"--status", "1"},
       161,
       " 1) 01F0h/0. MUTE DISK (M1): no-smart-data: Can`t get S.M.A.R.T. information... :(\n"},
      {"switch not verified",
       Ignores,
       {"--offline", "on", "1"},
       162,
       " 1) 01F0h/0. STUBBORN DISK (S1): unchanged: Switching failed. (was disabled, now disabled)\n"},
      {"missing drive by number", "", {"--status", "4"}, 163, " 4): not-found: Invalid selection !\n"},
      {"gone after the probe", GoneAtChoice, {"--status", "1"}, 163, " 1) 01F0h/0: not-found: Internal error... :(\n"},
      {"gone at the verification: the switch completed, its result unread",
       GoneAtVerification,
       {"--offline", "on", "1"},
       162,
       " 1) 01F0h/0. FLAKY DISK (F2): not-verified: Internal error... :(\n"},
      {"gone with the switch: it never completed, nothing read back",
       GoneAtSwitch,
       {"--offline", "on", "1"},
       161,
       " 1) 01F0h/0. FLAKY DISK (F3): no-smart-data: Internal error... :(\n"},
      {"missing drive by address", "", {"--status", "0170h/1"}, 163, "0170h/1: not-found: Invalid selection !\n"},
      {"an address with no slot touches no port",
       "",
       {"--status", "0060h/0"},
       163,
       "0060h/0: not-found: Invalid selection !\n",
       true},
      {"a kernel name without such a disk touches no port",
       "",
       {"--status", "/dev/sda"},
       163,
       "sda: not-found: Invalid selection !\n",
       true},
      {"the kernel's disks listed after the port slots",
       WithKernelDisks,
       {"--list"},
       0,
       " 1) 01F0h/0. PORT DISK (P1)\n 5) sda. AHCI DISK (K1)\n"},
      {"a kernel drive by its name switches without a port touched",
       WithKernelDisks,
       {"--offline", "on", "/dev/sda"},
       0,
       "sda. AHCI DISK (K1): switched: Switching successfull. (was disabled, now enabled)\n",
       true},
      {"a USB disk that is no ATA drive",
       WithKernelDisks,
       {"--status", "sdb"},
       163,
       "sdb: not-found: Invalid selection !\n",
       true},
      {"all: port and kernel drives",
       WithKernelDisks,
       {"--offline", "off", "all"},
       0,
       " 1) 01F0h/0. PORT DISK (P1): switched: Switching successfull. (was enabled, now disabled)\n"
       " 5) sda. AHCI DISK (K1): switched: Switching successfull. (was disabled, now disabled)\n"},
      {"the extra position is a slot only for its master",
       Extra,
       {"--status", "0100h/1"},
       163,
       "0100h/1: not-found: Invalid selection !\n",
       true},
      {"the extra position by address",
       Extra,
       {"--status", "100H/0"},
       0,
       " 5) 0100h/0. ISA DISK (I1): read: Automatic Off-line Data Collection is enabled (can switch; SMART was "
       "enabled)\n"},
      {"all, mixed: the most severe decides",
       Mixed,
       {"--offline", "on", "all"},
       162,
       " 1) 01F0h/0. GOOD DISK (G1): switched: Switching successfull. (was disabled, now enabled)\n"
       " 2) 01F0h/1. STUBBORN DISK (S2): unchanged: Switching failed. (was disabled, now disabled)\n"},
  };
  for (const PlainCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const SimRun run = RunSim(c.Machine, c.Args);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
    EXPECT_EQ(run.Out, c.Out);
    // The whole probe names the USB stick it leaves out, on standard error.
    const bool wholeProbe = c.Args.front() == "--list" || c.Args.back() == "all";
    // The conditional binds last, so the note is due only when both hold: the machine with the
    // stick, and a run over all drives. "--status sdb" names the stick itself and still expects
    // nothing here, since only that one disk is asked for. For the other rows standard error must
    // be empty.
    EXPECT_EQ(run.Err, c.Machine == WithKernelDisks && wholeProbe ? StickNote : "");
    // An empty log proves more than the outcome does: the name was settled, or the kernel's disk
    // reached, without even a probe of the port slots.
    if (c.NoPortTouched) {
      EXPECT_EQ(run.Ports, std::vector<std::string>{});
    }
  }
}

// A wrong command line is told from a drive's failure by its exit code, 2 against 160 to 163. The
// rows also cover documents for --report-lines that cannot be opened or parsed, which end the same
// way.
TEST(CommandLineMode, WrongCommandLinesAreOneLineAndExitCode2) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--status"}, "kestrow-sim: --status needs a drive; see kestrow-sim --help\n"},
      {{"--status", "x1"},
       "kestrow-sim: --status: \"x1\" is not a drive; give the number the list shows, an address such as 01F0h/0, a "
       "device such as sda, or all\n"},
      {{"--status", "1F0h/2"},
       "kestrow-sim: --status: \"1F0h/2\" has a unit other than 0 (master) or 1 (slave) after "
       "the slash\n"},
      {{"--status", "10000h/0"},
       "kestrow-sim: --status: \"10000h/0\" has more than four hexadecimal digits in its base "
       "port\n"},
      {{"--offline", "maybe", "1"},
       "kestrow-sim: --offline: \"maybe\" is neither on nor off; see kestrow-sim --help\n"},
      {{"--offline", "on"}, "kestrow-sim: --offline needs a drive after on or off; see kestrow-sim --help\n"},
      {{"--list", "--status", "1"},
       "kestrow-sim: more than one of --list, --status and --offline (--status); give one; see kestrow-sim --help\n"},
      {{"--json"}, "kestrow-sim: --json needs --list, --status or --offline; see kestrow-sim --help\n"},
      {{"--list=1"}, "kestrow-sim: --list takes no value; see kestrow-sim --help\n"},
      {{"--report-lines"}, "kestrow-sim: --report-lines needs a form, then a document; see kestrow-sim --help\n"},
      {{"--report-lines", "summary"},
       "kestrow-sim: --report-lines needs a document after the form (a file --json wrote, or - for standard "
       "input); see kestrow-sim --help\n"},
      {{"--report-lines", "lines", "-"},
       "kestrow-sim: --report-lines: \"lines\" is not a form; give summary, message or kernel-disks; see "
       "kestrow-sim --help\n"},
      {{"--list", "--report-lines", "summary", "-"},
       "kestrow-sim: --report-lines reads a document and goes without --list, --status or --offline; see "
       "kestrow-sim --help\n"},
      {{"--report-lines", "summary", "-", "--json"},
       "kestrow-sim: --json needs --list, --status or --offline; see kestrow-sim --help\n"},
      {{"--report-lines", "summary", "-", "--pc", "mac=52:54:00:00:00:01"},
       "kestrow-sim: --pc needs --report-lines message; see kestrow-sim --help\n"},
      {{"--report-lines", "message", "-", "--pc", "host=pc1"},
       "kestrow-sim: --pc: \"host=pc1\" is not NAME=VALUE with NAME mac, ip, dmi_serial or dmi_uuid; see "
       "kestrow-sim --help\n"},
      {{"--report-lines", "message", "-", "--pc=ip=10.0.0.1", "--pc", "ip=10.0.0.2"},
       "kestrow-sim: --pc: ip is given twice; give it once\n"},
      {{"--report-lines", "summary", "missing.json"},
       "kestrow-sim: missing.json: cannot open the document: No such file or directory\n"},
      {{"--report-lines", "summary", "-"},
       "kestrow-sim: standard input: not a document that --json writes: not valid JSON: parse error at line 1, "
       "column 1: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal\n"},
  };
  for (const auto& [args, err] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const SimRun run = RunSim("", args);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "");
    // Comparing the whole text also holds the promise of a single line: a second message or a
    // usage text after the first would fail here.
    EXPECT_EQ(run.Err, err);
  }
}

// For runs that must be silent on standard error; a run that expects a message there has to parse
// its output itself. The parser takes the text as a whole, so anything printed before or after the
// document throws and fails the test.
Json Document(const SimRun& run) {
  EXPECT_EQ(run.Err, "");
  return Json::parse(run.Out);
}

TEST(CommandLineMode, JsonStatusCarriesSmartctlsFields) {
  const Json doc = Document(RunSim("", {"--status", "all", "--json"}));
  // Expected values are parsed from text and compared as JSON values: the order of an object's
  // keys and the spacing do not matter, but a missing or an additional key makes the objects
  // unequal.
  EXPECT_EQ(doc["json_format_version"], Json::parse("[1, 1]"));
  EXPECT_EQ(doc["kestrow"]["command"], "status");
  // This has to be an ASSERT: the lines below index up to drives[2], and nlohmann does not check
  // an index on a const document.
  ASSERT_EQ(doc["drives"].size(), 3u);
  const Json& first = doc["drives"][0];
  EXPECT_EQ(first["number"], 1);
  EXPECT_EQ(first["device"], Json::parse(R"({"name": "01F0h/0", "type": "ata", "protocol": "ATA"})"));
  EXPECT_EQ(first["model_name"], "KESTROW SIMULATED DISK 1");
  EXPECT_EQ(first["serial_number"], "SIM0001");
  EXPECT_EQ(first["firmware_version"], "1.0");
  EXPECT_EQ(first["smart_support"], Json::parse(R"({"available": true, "enabled": true})"));
  // The raw status byte beside the state read from it: drive 1 has 0x02 with enabled false, drive
  // 2 below has 0x82 with enabled true. The two differ by 0x80 alone.
  EXPECT_EQ(first["ata_smart_data"]["offline_data_collection"]["status"]["value"], 0x02);
  EXPECT_EQ(first["auto_offline"], Json::parse(R"({"supported": true, "enabled": false})"));
  EXPECT_EQ(first["outcome"], "read");
  EXPECT_EQ(first["message"], "Automatic Off-line Data Collection is disabled");
  EXPECT_EQ(doc["drives"][1]["ata_smart_data"]["offline_data_collection"]["status"]["value"], 0x82);
  EXPECT_EQ(doc["drives"][1]["auto_offline"]["enabled"], true);
  // A drive that cannot switch is still read in full: supported is false, yet the outcome is read,
  // as a status run asks for no switch.
  EXPECT_EQ(doc["drives"][2]["auto_offline"], Json::parse(R"({"supported": false, "enabled": false})"));
  EXPECT_EQ(doc["drives"][2]["outcome"], "read");

  // The enabled field tells how SMART stood before the run, not after the run had turned it on to
  // read the data; available stays true, for a drive with SMART off still has it.
  const Json quiet = Document(RunSim(SmartOff, {"--status", "1", "--json"}));
  EXPECT_EQ(quiet["drives"][0]["smart_support"], Json::parse(R"({"available": true, "enabled": false})"));
}

// The auto_offline object grows with the run's progress: enabled_before comes from the choice's
// read, switch_completed once the switch command was sent, enabled_after once the state was read
// back. A key that is absent means that the step was not reached or gave no answer, which is not
// the same as false.
TEST(CommandLineMode, JsonOfflineHasStateBeforeAndAfterAndTheOutcome) {
  struct Case {
    std::string Machine;
    std::vector<std::string> Args;
    int ExitCode;
    std::string Outcome, Message;
    // Compared as a whole object, so a row also fails when the document claims a step that the run
    // did not get to.
    Json AutoOffline;
  };
  // Two refusals differ here. When the drive aborts the switch itself, switch_completed is false
  // and the state is still read back. When it refuses SMART ENABLE OPERATIONS before that, the
  // switch is not sent and both later keys are absent. A drive gone at the verification has
  // switch_completed true and no enabled_after.
  const std::vector<Case> cases = {
      {"",
       {"--offline", "on", "1"},
       0,
       "switched",
       "Switching successfull.",
       Json::parse(R"({"supported": true, "enabled_before": false, "switch_completed": true, "enabled_after": true})")},
      {Refuses,
       {"--offline", "on", "1"},
       161,
       "refused",
       "\xE2\x96\xA0 Enabling feature... Failed",
       Json::parse(
           R"({"supported": true, "enabled_before": false, "switch_completed": false, "enabled_after": false})")},
      {Ignores,
       {"--offline", "on", "1"},
       162,
       "unchanged",
       "Switching failed.",
       Json::parse(
           R"({"supported": true, "enabled_before": false, "switch_completed": true, "enabled_after": false})")},
      {GoneAtVerification,
       {"--offline", "on", "1"},
       162,
       "not-verified",
       "Internal error... :(",
       Json::parse(R"({"supported": true, "enabled_before": false, "switch_completed": true})")},
      {EnableRefused,
       {"--offline", "off", "1"},
       161,
       "refused",
       "\xE2\x96\xA0 Enabling SMART... Failed",
       Json::parse(R"({"supported": true, "enabled_before": true})")},
      {"",
       {"--offline", "on", "3"},
       160,
       "not-supported",
       "Enable/disable Automatic Off-line subcommand is not supported !",
       Json::parse(R"({"supported": false, "enabled_before": false})")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Outcome);
    std::vector<std::string> args = c.Args;
    args.push_back("--json");
    const SimRun run = RunSim(c.Machine, args);
    // The exit code is the one the plain run of the same case gives; --json changes the form of
    // the output only.
    EXPECT_EQ(run.ExitCode, c.ExitCode);
    const Json doc = Document(run);
    EXPECT_EQ(doc["kestrow"]["command"], "offline");
    ASSERT_EQ(doc["drives"].size(), 1u);
    EXPECT_EQ(doc["drives"][0]["outcome"], c.Outcome);
    EXPECT_EQ(doc["drives"][0]["message"], c.Message);
    EXPECT_EQ(doc["drives"][0]["auto_offline"], c.AutoOffline);
  }

  // An address without a slot has no list number and no device type, and there is no model, serial
  // or SMART key either: the whole entry is compared, so none may appear as null or as an empty
  // text.
  const Json missing = Document(RunSim("", {"--offline", "on", "0060h/0", "--json"}));
  EXPECT_EQ(missing["drives"][0], Json::parse(R"({"device": {"name": "0060h/0", "protocol": "ATA"},
      "outcome": "not-found", "message": "Invalid selection !"})"));
}

// The lines an unattended run routes, from the document a run wrote: a
// port drive, an AHCI disk and a disk in a USB dock, each switched.
TEST(CommandLineMode, ReportLinesComeFromTheRunsDocument) {
  // The port drive's model has quotes in it: the C++ literal gives \" to the machine file, whose
  // parser makes it a plain quote. The disk sdc has a bus but no drive behind it, so it can turn
  // up only as not reached.
  const std::string machine =
      "{ \"channels\": [ { \"base\": \"1F0h\", \"drives\": [ " + Drive(0, "PORT \\\"DISK\\\"", "P1", true, false) +
      " ] } ], \"kernel_disks\": [ { \"name\": \"sda\", \"drive\": { \"model\": \"AHCI DISK\", \"serial\": \"K1\" } }, "
      "{ \"name\": \"sdb\", \"bus\": \"usb\", \"drive\": { \"model\": \"DOCKED DISK\", \"serial\": \"USB1\" } }, "
      "{ \"name\": \"sdc\", \"bus\": \"usb\" } ] }";
  // The stick does not spoil the exit code: the three drives that answered were switched, and that
  // gives 0.
  const SimRun run = RunSim(machine, {"--offline", "on", "all", "--json"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  TempFolder folder;
  // The document is written out anew because the folder of the run that made it is already gone.
  std::ofstream(folder.path() / "run.json") << run.Out;
  // Uses Spawn directly and not RunSim: turning a document into lines needs no machine file, clock
  // or port log, and it must run in the folder that holds run.json. The second argument is
  // standard input, for the form that reads "-".
  const auto lines = [&](std::vector<std::string> args, const std::string& input = "") {
    const Spawned s = Spawn(folder.path(), Program, args, input);
    EXPECT_EQ(s.ExitCode, 0);
    EXPECT_EQ(s.Err, "");
    return s.Out;
  };
  // Port drives go by their address and kernel disks by /dev/ and their name. Quotes in a model
  // come out with a backslash before them, in this form too, where the text is not itself in
  // quotes.
  EXPECT_EQ(lines({"--report-lines", "summary", "run.json"}),
            "01F0h/0 PORT \\\"DISK\\\" (P1): switched (was disabled, now enabled)\n"
            "/dev/sda AHCI DISK (K1): switched (was disabled, now enabled)\n"
            "/dev/sdb DOCKED DISK (USB1): switched (was disabled, now enabled)\n");
  // Options with the value after = and as the next argument are mixed on purpose; in
  // --pc=dmi_serial=PC "1" the first = ends the option and the second the name. The empty ip
  // leaves no field in the lines, and a value with blanks or quotes is quoted and escaped. Three
  // drives and the closing line make four messages, so the count in msg=1/4 includes the end line,
  // which also names the disk that was not reached.
  EXPECT_EQ(lines({"--report-lines=message",
                   "run.json",
                   "--pc",
                   "mac=52:54:00:00:00:01",
                   "--pc",
                   "ip=",
                   "--pc=dmi_serial=PC \"1\"",
                   "--exit-code",
                   "0"}),
            "mac=52:54:00:00:00:01 dmi_serial=\"PC \\\"1\\\"\" msg=1/4 drive=01F0h/0 model=\"PORT \\\"DISK\\\"\" "
            "serial=\"P1\" before=disabled after=enabled outcome=switched\n"
            "mac=52:54:00:00:00:01 dmi_serial=\"PC \\\"1\\\"\" msg=2/4 drive=/dev/sda model=\"AHCI DISK\" "
            "serial=\"K1\" before=disabled after=enabled outcome=switched\n"
            "mac=52:54:00:00:00:01 dmi_serial=\"PC \\\"1\\\"\" msg=3/4 drive=/dev/sdb model=\"DOCKED DISK\" "
            "serial=\"USB1\" before=disabled after=enabled outcome=switched\n"
            "mac=52:54:00:00:00:01 dmi_serial=\"PC \\\"1\\\"\" msg=4/4 run=end listed=3 worked=3 exit=0 "
            "unreached=\"sdc: USB: takes no ATA pass-through: a USB stick, or an adapter the drive database does not "
            "know\"\n");
  // The USB stick without an ATA drive behind it is no drive of the run.
  EXPECT_EQ(lines({"--report-lines", "kernel-disks", "-"}, run.Out), "sda\nsdb\n");
}

// The dialogue's accesses from the drive choice on: the whole log of a run
// with these keys, less that of a run whose choice is refused at once.
std::vector<std::string> FromTheChoiceOn(const std::string& machine, const std::string& keys) {
  // Both runs start from the same machine, so they probe alike, and the "0" adds no accesses of
  // its own: its log has the probe's length.
  const SimRun whole = RunSim(machine, {}, keys);
  const SimRun probeOnly = RunSim(machine, {}, "0\r");
  EXPECT_GE(whole.Ports.size(), probeOnly.Ports.size());
  // The cut below is right only if the longer log begins with the probe line for line, so that is
  // checked first. With the ticks already removed, only the accesses and their order count.
  EXPECT_TRUE(std::equal(probeOnly.Ports.begin(), probeOnly.Ports.end(), whole.Ports.begin()));
  // If the probe took 1000 lines, the choice starts at index 1000, the first access after it.
  std::vector<std::string> choice(whole.Ports.begin() + static_cast<long>(probeOnly.Ports.size()), whole.Ports.end());
  // Another block's accesses belong to the other drives' probe.
  return choice;
}

// The first IDENTIFY DEVICE of a log: up to its 256th data word.
std::vector<std::string> FirstIdentify(const std::vector<std::string>& log) {
  // IDENTIFY DEVICE answers with 512 bytes, read as 256 words of 16 bits. Only the lines of 16-bit
  // reads are counted; the register accesses between them are kept but do not advance the count.
  int words = 0;
  // The end of a range is exclusive, so i + 1 keeps the 256th word's line as the last one. Status
  // reads that follow it are not part of the result.
  for (size_t i = 0; i < log.size(); ++i)
    if (log[i].rfind("R16 ", 0) == 0 && ++words == 256) return {log.begin(), log.begin() + static_cast<long>(i) + 1};
  // Fewer than 256 words means no complete IDENTIFY, and the caller gets the whole log back rather
  // than an empty part.
  return log;
}

// The part has to stand in the log in one piece and in order; the same lines with others between
// them do not count. An empty part is found in any log that is not itself empty.
bool Contains(const std::vector<std::string>& log, const std::vector<std::string>& part) {
  return std::search(log.begin(), log.end(), part.begin(), part.end()) != log.end();
}

// --list is the dialogue's probe; --status N its choice of N, then 3
// (cancel), which sends nothing more; --offline on|off N its keys 1 and 2.
TEST(CommandLineMode, ByNumberSendsExactlyTheDialoguesAccesses) {
  // The keys are the drive's number with Enter, then one key for the mode without Enter. Drives
  // that cannot switch or give no SMART data get no mode key, since the dialogue does not reach
  // that question. For the kernel drive, number 5, the port logs hold the probe alone, as its own
  // commands go past the ports.
  const struct {
    const char* Name;
    std::string Machine;
    std::vector<std::string> Args;
    std::string Keys;
  } cases[] = {
      {"list", "", {"--list"}, "0\r"},
      {"status", "", {"--status", "2"}, "2\r3"},
      {"status of a drive that cannot switch", "", {"--status", "3"}, "3\r"},
      {"switch on", "", {"--offline", "on", "1"}, "1\r1"},
      {"switch off the slave", "", {"--offline", "off", "2"}, "2\r2"},
      {"cannot switch", "", {"--offline", "on", "3"}, "3\r"},
      {"refused", Refuses, {"--offline", "on", "1"}, "1\r1"},
      {"not verified", Ignores, {"--offline", "on", "1"}, "1\r1"},
      {"no SMART data", NoData, {"--offline", "off", "1"}, "1\r"},
      {"a kernel drive", WithKernelDisks, {"--offline", "on", "5"}, "5\r1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Script and dialogue each get a fresh machine: run one after the other on the same drive, the
    // second would find it already switched.
    const SimRun script = RunSim(c.Machine, c.Args);
    const SimRun dialogue = RunSim(c.Machine, {}, c.Keys);
    // Two empty logs would be equal and prove nothing, so the dialogue must have touched the ports
    // before the comparison means anything.
    ASSERT_FALSE(dialogue.Ports.empty()) << dialogue.Out << dialogue.Err;
    EXPECT_EQ(script.Ports, dialogue.Ports);
  }
}

// A drive named by address spares the other slots their probe. The expected log cannot be taken
// from one dialogue run, which probes all slots, so it is put together from pieces of one.
TEST(CommandLineMode, OfflineByAddressProbesThatSlotAloneThenSendsTheDialoguesCommands) {
  const struct {
    const char* Name;
    std::string Machine;
    std::vector<std::string> Args;
    std::string Keys;
  } cases[] = {
      {"the slave", "", {"--offline", "off", "01F0h/1"}, "2\r2"},
      {"the secondary master", "", {"--offline", "on", "170h/0"}, "3\r"},
      {"not verified", Ignores, {"--offline", "on", "1F0H/0"}, "1\r1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The keys must choose the same drive as the address: 01F0h/1 is number 2 and 0170h/0 number 3
    // in the built-in PC.
    const std::vector<std::string> choice = FromTheChoiceOn(c.Machine, c.Keys);
    // The probe's IDENTIFY of the slot is the choice's: the same drive gives
    // the same answer, as the dialogue's own probe shows.
    const std::vector<std::string> identify = FirstIdentify(choice);
    // Checks the piece before it is used: the IDENTIFY cut from the choice must also stand
    // somewhere in the dialogue's probe, or it could not serve as the probe's part of the expected
    // log.
    const SimRun probeOnly = RunSim(c.Machine, {}, "0\r");
    EXPECT_TRUE(Contains(probeOnly.Ports, identify));
    // The IDENTIFY is in the expected log twice, once as the probe of the slot and once as the
    // start of the choice. If it took 300 lines of a choice of 900, the log has 1200.
    std::vector<std::string> expected = identify;
    expected.insert(expected.end(), choice.begin(), choice.end());
    const SimRun script = RunSim(c.Machine, c.Args);
    EXPECT_EQ(script.Ports, expected);
  }
}

}  // namespace

// A refused kernel disk is that drive's outcome: the drives before it keep
// theirs (the port drive is switched and verified), the document is whole,
// the refusal's line stands on standard error, and no-access (1) outranks
// every drive outcome.
TEST(CommandLineMode, ARefusalIsOneDrivesOutcomeAndTheRunGoesOn) {
  struct Case {
    const char* Name;
    std::string Fault;  // the pass-through fault on sda
    std::vector<std::string> Args;
    bool SdaIdentified;  // its IDENTIFY came before the refusal
  };
  // The from counts follow IDENTIFY through the run: 1 is the probe's, 2 the choice's, 3 the
  // verification's. With 2 the probe's went through, yet the entry carries no model name; it has
  // one only when the choice's IDENTIFY was answered.
  const std::vector<Case> cases = {
      {"at the probe's IDENTIFY", R"({ "command": "identify", "result": "eperm" })", {"--offline", "on", "all"}, false},
      {"at the choice's IDENTIFY",
       R"({ "command": "identify", "result": "eperm", "from": 2 })",
       {"--offline", "on", "all"},
       false},
      {"at the switch", R"({ "command": "auto-offline", "result": "eperm" })", {"--offline", "on", "all"}, true},
      {"at the verification",
       R"({ "command": "identify", "result": "eperm", "from": 3 })",
       {"--offline", "on", "all"},
       true},
      {"in the list", R"({ "command": "identify", "result": "eperm" })", {"--list"}, false},
      {"named by itself", R"({ "command": "identify", "result": "eperm" })", {"--status", "sda"}, false},
  };
  // The same line is expected wherever the refusal falls, and once per run: after it sda gets no
  // further command that could be refused and reported again.
  const std::string refusal =
      "kestrow-sim: no access to /dev/sda through SG_IO: Operation not permitted (run as root)\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The faults stand beside the drive and not in it: the kernel's pass-through refuses, while
    // the disk behind it is in order. The port drive is there to show that its own result
    // survives.
    const std::string machine = "{ \"channels\": [ { \"base\": \"1F0h\", \"drives\": [ " +
                                Drive(0, "PORT DISK", "P1", true, false) +
                                " ] } ], \"kernel_disks\": [ { \"name\": \"sda\", \"pass_through_faults\": [ " +
                                c.Fault + " ], \"drive\": { \"model\": \"AHCI DISK\", \"serial\": \"K1\" } } ] }";
    std::vector<std::string> args = c.Args;
    args.push_back("--json");
    const SimRun run = RunSim(machine, args);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, refusal);
    // Parsed here and not through Document, which would object to the refusal on standard error.
    const Json doc = Json::parse(run.Out);
    const Json& drives = doc["drives"];
    // Kernel disks come after the port drives, so sda is last in the runs over all drives, at
    // index 1, and the only entry, at index 0, when it is named by itself.
    const Json& sda = drives[drives.size() - 1];
    EXPECT_EQ(sda["device"]["name"], "/dev/sda");
    EXPECT_EQ(sda["outcome"], "no-access");
    EXPECT_EQ(sda.contains("model_name"), c.SdaIdentified);
    // The run that names sda does not work on the port drive, so there is no second entry to
    // check.
    if (c.Args[0] == "--status") continue;
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0]["device"]["name"], "01F0h/0");
    // An entry of a list has the outcome read though nothing was switched.
    EXPECT_EQ(drives[0]["outcome"], c.Args[0] == "--list" ? "read" : "switched");
  }

  // The rank, not the larger number: no-access (1) over not-supported (160).
  const std::string machine = "{ \"channels\": [ { \"base\": \"1F0h\", \"drives\": [ " +
                              Drive(0, "OLD DISK", "O1", false, false) +
                              " ] } ], \"kernel_disks\": [ { \"name\": \"sda\", \"pass_through_faults\": [ " +
                              R"({ "command": "identify", "result": "eperm" })" + " ], \"drive\": { } } ] }";
  const SimRun run = RunSim(machine, {"--offline", "on", "all"});
  EXPECT_EQ(run.ExitCode, 1);
  // Refused at the probe, sda has neither a number nor a model in its line, just its name; the
  // text of the refusal follows the outcome and is the same as on standard error.
  EXPECT_EQ(run.Out,
            " 1) 01F0h/0. OLD DISK (O1): not-supported: Enable/disable Automatic Off-line subcommand is not "
            "supported !\n"
            "sda: no-access: no access to /dev/sda through SG_IO: Operation not permitted (run as root)\n");
}

// `all` with no drive to work on is not-found, with one line; standard
// output stays one document. The empty list is no failure.
TEST(CommandLineMode, AllWithoutADriveIsNotFound) {
  // An empty object is a PC with no channels and no kernel disks. An empty string would not do, as
  // RunSim takes it for the built-in PC with its three drives.
  const std::string empty = "{ }";
  SimRun run = RunSim(empty, {"--status", "all", "--json"});
  EXPECT_EQ(run.ExitCode, 163);
  EXPECT_EQ(run.Err, "kestrow-sim: No drive found\n");
  // The key must be there with an empty array: a missing key would come back as null, which is not
  // equal to it.
  EXPECT_EQ(Json::parse(run.Out)["drives"], Json::array());
  run = RunSim(empty, {"--offline", "off", "all"});
  EXPECT_EQ(run.ExitCode, 163);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "kestrow-sim: No drive found\n");
  // Listing nothing is a complete answer, while status and offline for all were asked to work on
  // something; hence 0 here without a message and 163 above.
  run = RunSim(empty, {"--list"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Err, "");
}

namespace {

// The sd driver's names in its order: sda to sdz, then sdaa on.
std::string SdName(int index) {
  std::string suffix;
  // The letters count from 1 to 26 without a zero, so 1 is taken off before each remainder and
  // each division. Index 25 gives n = 26 and just z; index 26 gives n = 27, first a, then n = 1
  // and another a: sdaa. The last letter is found first, so each new one goes in front.
  for (int n = index + 1; n > 0; n = (n - 1) / 26) suffix.insert(suffix.begin(), static_cast<char>('a' + (n - 1) % 26));
  return "sd" + suffix;
}

// Ten USB sticks that are no ATA drive, then `count` ATA disks.
std::string ManyKernelDisks(int count) {
  std::string disks;
  for (int i = 0; i < 10 + count; ++i) {
    if (!disks.empty()) disks += ", ";
    const std::string name = SdName(i);
    // Indices 0 to 9 are the sticks sda to sdj, a bus without a drive; the ATA disks start at
    // index 10 with sdk. Each has its own name in its model, so a line shows which disk really
    // answered.
    disks += i < 10 ? R"({ "name": ")" + name + R"(", "bus": "usb" })"
                    : R"({ "name": ")" + name + R"(", "drive": { "model": "DISK )" + name + R"(" } })";
  }
  return R"({ "kernel_disks": [ )" + disks + " ] }";
}

}  // namespace

// Only drives that answered take a number: ten silent USB sticks take none,
// 95 of 120 ATA disks are listed (numbers 5 to 99) and the rest counted, in a line on
// standard error and in the document; a disk past the list is still found
// by its name.
TEST(CommandLineMode, DrivesPastTheListAreCountedAndFoundByName) {
  // The disks have the indices 10 to 129. The first 95, up to 104, fill the numbers 5 to 99, and
  // the other 25, from 105 on, are left out.
  const std::string machine = ManyKernelDisks(120);
  SimRun run = RunSim(machine, {"--list", "--json"});
  EXPECT_EQ(run.ExitCode, 0);
  std::string sticks;
  for (int i = 0; i < 10; ++i)
    sticks += "kestrow-sim: " + SdName(i) +
              ": USB: takes no ATA pass-through: a USB stick, or an adapter the drive database does not know\n";
  // The order counts too: first the sticks' lines in the order of their names, then the one line
  // for the disks past the end of the list.
  EXPECT_EQ(run.Err,
            sticks + "kestrow-sim: 25 more drives left out (the list holds 99): reach one with --status sdX\n");
  Json doc = Json::parse(run.Out);
  ASSERT_EQ(doc["drives"].size(), 95u);  // numbers 5 to 99, after the legacy slots
  EXPECT_EQ(doc["drives"][0]["number"], 5);
  EXPECT_EQ(doc["drives"][0]["device"],
            Json::parse(R"({"name": "/dev/)" + SdName(10) +
                        R"(", "type": "sat", "protocol": "ATA", "kestrow_cdb_bytes": 16})"));
  // The last place ties both counts together: number 5 + 94 = 99 belongs to disk 10 + 94 = 104.
  // Had the sticks taken numbers, a lower index would stand here.
  EXPECT_EQ(doc["drives"][94]["number"], 99);
  EXPECT_EQ(doc["drives"][94]["device"]["name"], "/dev/" + SdName(104));
  EXPECT_EQ(doc["kestrow"]["drives_left_out"], 25);
  // Only the disks that gave no ATA answer are here, one text each. The 25 left out did answer and
  // appear just as a count.
  ASSERT_EQ(doc["not_reached"].size(), 10u);
  EXPECT_EQ(doc["not_reached"][0],
            "sda: USB: takes no ATA pass-through: a USB stick, or an adapter the drive database does not know");

  const std::string last = SdName(129);
  // Pins SdName itself on a two-letter name: index 129 gives n = 130, whose last letter is z, and
  // n = 4 then gives d.
  EXPECT_EQ(last, "sddz");
  run = RunSim(machine, {"--status", last});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  // Only the start of the line is compared: rfind with position 0 can match nowhere else. The line
  // begins with the name and no number, since this disk has no place in the list.
  EXPECT_EQ(run.Out.rfind(last + ". DISK " + last + " ", 0), 0u) << run.Out;

  // On the same machine --list exits with 0 but all with 163: drives that were left out were not
  // worked on, and a script has to learn that. The sticks are not the reason, as the earlier run
  // over all drives with a stick exits with 0.
  run = RunSim(machine, {"--status", "all"});
  EXPECT_EQ(run.ExitCode, 163);
  EXPECT_NE(run.Err.find("25 more drives left out"), std::string::npos);
}
