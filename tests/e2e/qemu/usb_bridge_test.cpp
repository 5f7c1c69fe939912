// USB-to-ATA bridges of every pass-through protocol smartctl knows, emulated
// in a QEMU guest and proven with smartctl, the oracle.
//
// The emulator (tests/e2e/usb_bridge/, the static kestrow-usb-bridge in the
// guest) is a user-space FunctionFS gadget on dummy_hcd: the guest's own
// usb-storage attaches it as a USB mass-storage Bulk-Only disk with the
// vendor:product and revision of a real bridge from smartmontools' drive
// database. It answers what usb-storage and sd send (INQUIRY, TEST UNIT
// READY, READ CAPACITY, MODE SENSE, READ from the drive; writes are
// refused) and its protocol's pass-through, which it decodes and forwards
// to the guest's QEMU ide-hd disk under ata_piix (ATA PASS-THROUGH(16)
// through SG_IO on its sd node), answering with registers as that bridge
// does. It is written from the protocols' descriptions and smartctl's
// behaviour, not from the program's encoders. The bridges (argument, USB
// ID, smartctl -d type):
//   sat16      0aec:3050 rev 0100  sat            Initio INIC-1810PL (Neodio)
//   sat12      13fd:1640 rev 0100  sat,12         Initio
//   jmicron    152d:2338 rev 0100  usbjmicron     JMicron JM20337/8
//   jmicron-port1                                 the same, its drive on port 1
//   jmicron-p  067b:3507 rev 0001  usbjmicron,p   Prolific PL3507
//   sunplus    04fc:0c25 rev 0103  usbsunplus     SunPlus SPDIF225
//   cypress    1058:0701 rev 0240  usbcypress     WD My Passport (IDE), Cypress
//   prolific   067b:2773 rev 0100  usbprolific    Prolific PL2773
// No ID is one the kernel's ums-cypress claims, so usb-storage takes each.
// The modes (--mode): normal; refuse (every pass-through gets ILLEGAL
// REQUEST, INVALID COMMAND OPERATION CODE); silent (a pass-through is never
// answered: the host's time-out and reset end it, and the bridge serves
// the next command); late (--late-seconds N, 10 by default: the first
// pass-through is answered N s late, as a drive spinning up from standby;
// SIGUSR1 to the emulator puts the drive back in standby).
//
// From a test, in this guest (UsbBridgePc() below, one IDE disk):
//   usb-bridge-up jmicron [--mode silent | --mode late --late-seconds 5]
// loads the drivers (usb-bridge.order: ata_piix, sd_mod, dummy_hcd,
// libcomposite, usb_f_fs, usb_storage), starts the emulator in front of the
// libata disk and waits for its disk: "usb-bridge: jmicron 152d:2338 rev
// 0100 /dev/sdb drive /dev/sda". Then run anything against both disks, e.g.
// "json-on-screen kestrow --list --json" lists /dev/sda (the drive itself,
// libata) and /dev/sdb (behind the bridge), told apart by the device path.
// /tmp/usb-bridge.log holds every CDB the bridge received and every ATA
// command it sent the drive; usb-bridge-down unplugs the bridge, so the next
// one can be plugged in. By hand: "kestrow-usb-bridge" alone lists the
// bridges; "kestrow-usb-bridge sunplus --disk /dev/sda --mode refuse &".
//
// --offline-switch on|off gives the drive, as the bridge passes it on, the
// automatic off-line switch QEMU's lacks (so kestrow --offline can switch
// it through the bridge; the drive's own node still reads QEMU's bytes).
//
// This PC boots a guest of its own, once for every bridge and mode.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <tuple>

#include "guest.h"
#include "shown_document.h"

namespace {

constexpr double StepSeconds = 60;
// A command the silent bridge leaves unanswered: smartctl's 60-s time-out,
// the host's reset, and the SCSI layer's one retry.
constexpr double SilentStepSeconds = 200;
const char* const DriveModel = "KESTROW BRIDGED DISK";
const char* const DriveSerial = "KSN-USB-0001";
const char* const DriveMark = "KESTROW-BRIDGE-DISK";

GuestMachine UsbBridgePc() {
  GuestMachine pc{{{"ide.0", 0, DriveModel, DriveSerial, false, "", DriveMark}}, {}, "usb-bridge"};
  pc.RigPrograms = {"kestrow-usb-bridge"};
  return pc;
}

struct BridgeCase {
  const char* Name;  // kestrow-usb-bridge's
  const char* Type;  // smartctl's -d, which its drive database gives the ID
  const char* UsbId;
  // How smartctl's line begins that says what failed when the bridge
  // refuses every pass-through.
  const char* Refused = "Read Device Identity failed: ";
};

const BridgeCase Bridges[] = {
    {"sat16", "sat", "0aec:3050 rev 0100"},
    {"sat12", "sat,12", "13fd:1640 rev 0100"},
    {"jmicron", "usbjmicron", "152d:2338 rev 0100", "Smartctl open device: /dev/sdb [USB JMicron] failed: "},
    {"jmicron-p", "usbjmicron,p", "067b:3507 rev 0001"},
    {"sunplus", "usbsunplus", "04fc:0c25 rev 0103"},
    {"cypress", "usbcypress", "1058:0701 rev 0240"},
    {"prolific", "usbprolific", "067b:2773 rev 0100"},
};

// What smartctl -c says of a drive: the status byte of automatic off-line
// data collection (SMART data byte 362) and the off-line capabilities (byte
// 367), "(0x82)" in their lines; -1 when it printed neither.
struct SmartValues {
  int OfflineStatus = -1;
  int OfflineCapabilities = -1;
};

int ByteInLine(const std::string& line) {
  std::smatch m;
  return std::regex_search(line, m, std::regex("\\(0x([0-9a-f]{2})\\)")) ? std::stoi(m[1], nullptr, 16) : -1;
}

class E2eUsbBridges : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Pc.Boot(BootError, UsbBridgePc())) return;
    std::printf("[ guest    ] the USB bridge PC booted in %.1f s\n", Pc.BootSeconds());
    StepResult r = Pc.Run("sh -c 'load-modules usb-bridge.order && sleep 1 && ls /sys/block/sda'", StepSeconds);
    if (!r.Finished || r.Exit != 0) BootError = "the drivers did not load:\n" + r.Shown.Dump();
  }
  static void TearDownTestSuite() { Pc.PowerOff(); }
  // A test that stopped early leaves no bridge plugged in for the next.
  void TearDown() override {
    if (BootError.empty()) Pc.Run("usb-bridge-down", StepSeconds);
  }
  void SetUp() override {
    if (!BootError.empty()) FAIL() << "the USB bridge PC did not boot: " << BootError;
    if (!Pc.Has("kestrow-usb-bridge")) GTEST_SKIP() << "kestrow-usb-bridge was not built";
    if (std::system("command -v smartctl >/dev/null") != 0) GTEST_SKIP() << "smartctl is not installed (smartmontools)";
  }

  // Plugs the bridge in and checks that the kernel took it with its ID.
  static void Plug(const BridgeCase& b, const std::string& options = "") {
    StepResult r = Pc.Run("usb-bridge-up " + std::string(b.Name) + options, StepSeconds);
    ASSERT_TRUE(r.Finished && r.Exit == 0) << r.Shown.Dump();
    ASSERT_EQ(r.Shown.FindLine("usb-bridge: "),
              "usb-bridge: " + std::string(b.Name) + " " + b.UsbId + " /dev/sdb drive /dev/sda")
        << r.Shown.Dump();
  }
  static void Unplug() {
    StepResult r = Pc.Run("usb-bridge-down", StepSeconds);
    ASSERT_TRUE(r.Finished && r.Exit == 0) << r.Shown.Dump();
  }
  static StepResult Smartctl(const std::string& options, double seconds = StepSeconds) {
    StepResult r = Pc.Run("smartctl " + options, seconds);
    EXPECT_TRUE(r.Finished) << r.Shown.Dump();
    return r;
  }
  // smartctl -c's lines run past the screen: the two are picked out (the
  // capabilities' label takes two lines, "Offline data collection" and
  // "capabilities:").
  static SmartValues SmartctlValues(const std::string& options) {
    StepResult r =
        Pc.Run("sh -c \"smartctl " + options + " | grep -E 'collection status|^capabilities'\"", StepSeconds);
    EXPECT_TRUE(r.Finished) << r.Shown.Dump();
    return {ByteInLine(r.Shown.FindLine("Offline data collection status:")),
            ByteInLine(r.Shown.FindLine("capabilities:"))};
  }
  static std::string FieldOf(const Screen& shown, const std::string& label) {
    const std::string line = shown.FindLine(label);
    const size_t value = line.find_first_not_of(' ', label.size());
    return value == std::string::npos ? "" : line.substr(value);
  }

  static Guest Pc;
  static std::string BootError;
};

Guest E2eUsbBridges::Pc;
std::string E2eUsbBridges::BootError;

// Through every bridge smartctl finds the bridge's type in its drive
// database by the USB ID; and with that type it reads what it reads on the
// drive itself:
// IDENTIFY (model, serial), the SMART data (bytes 362 and 367), the health
// status, the attributes and the logs, line for line. The bridge's disk
// reads the drive's sector 0.
TEST_F(E2eUsbBridges, SmartctlReadsTheDriveThroughEveryBridge) {
  const SmartValues direct = SmartctlValues("-c /dev/sda");
  EXPECT_EQ(direct.OfflineStatus, 0x82);
  EXPECT_EQ(direct.OfflineCapabilities, 0x19);
  for (const BridgeCase& b : Bridges) {
    SCOPED_TRACE(b.Name);
    Plug(b);
    if (HasFatalFailure()) return;
    // Without -d smartctl takes the type from its drive database: the
    // bridge answers only that protocol's commands, of that CDB length
    // ("-d test" names the type without its options).
    StepResult detected = Smartctl("-d test /dev/sdb");
    std::smatch m;
    const std::string line = detected.Shown.FindLine("Device of type");
    ASSERT_TRUE(std::regex_search(line, m, std::regex("Device of type '([^']*)' \\[ATA\\] detected"))) << line;
    EXPECT_EQ(m[1], std::string(b.Type).substr(0, std::string(b.Type).find(',')));
    StepResult found = Smartctl("-i /dev/sdb");
    EXPECT_EQ(found.Exit, 0) << found.Shown.Dump();
    EXPECT_EQ(FieldOf(found.Shown, "Serial Number:"), DriveSerial) << found.Shown.Dump();

    StepResult both = Pc.Run(std::string("smartctl-both ") + b.Type + " -i -c -H -A '-l error' '-l selftest'", 120);
    ASSERT_TRUE(both.Finished) << both.Shown.Dump();
    EXPECT_EQ(both.Exit, 0) << both.Shown.Dump();
    for (const char* options : {"-i", "-c", "-H", "-A", "-l error", "-l selftest"})
      EXPECT_EQ(both.Shown.FindLine("smartctl " + std::string(options) + ":"),
                "smartctl " + std::string(options) + ": same, exit 0")
          << both.Shown.Dump();

    StepResult identity = Smartctl(std::string("-d ") + b.Type + " -i /dev/sdb");
    EXPECT_EQ(FieldOf(identity.Shown, "Device Model:"), DriveModel) << identity.Shown.Dump();
    EXPECT_EQ(FieldOf(identity.Shown, "Serial Number:"), DriveSerial) << identity.Shown.Dump();
    const SmartValues bridged = SmartctlValues(std::string("-d ") + b.Type + " -c /dev/sdb");
    EXPECT_EQ(bridged.OfflineStatus, direct.OfflineStatus);
    EXPECT_EQ(bridged.OfflineCapabilities, direct.OfflineCapabilities);

    StepResult sector = Pc.Run("sh -c 'dd if=/dev/sdb bs=512 count=1 2>/dev/null | head -c 19; echo'", StepSeconds);
    EXPECT_TRUE(sector.Finished && sector.Exit == 0) << sector.Shown.Dump();
    EXPECT_EQ(sector.Shown.FindLine(DriveMark), DriveMark) << sector.Shown.Dump();
    Unplug();
  }
}

// Through every bridge smartctl's switches act on the drive, as smartctl
// on the drive itself reads it back: SMART off (SMART READ DATA is then
// aborted) and on again (byte 362 as before). QEMU's drive refuses the
// automatic off-line switch (byte 367 has no bit for it): smartctl's -o on
// fails through every bridge as on the drive (exit code 4). Last, through
// the last bridge, attribute autosave off clears bit 7 of byte 362 (QEMU
// takes it back on only with F1h in LBA Low, which smartctl does not send).
TEST_F(E2eUsbBridges, SmartctlSwitchesTheDriveThroughEveryBridge) {
  StepResult refusedDirect = Smartctl("-o on /dev/sda");
  EXPECT_EQ(refusedDirect.Exit, 4) << refusedDirect.Shown.Dump();
  for (const BridgeCase& b : Bridges) {
    SCOPED_TRACE(b.Name);
    Plug(b);
    if (HasFatalFailure()) return;
    const std::string through = std::string("-d ") + b.Type + " ";
    StepResult off = Smartctl(through + "-s off /dev/sdb");
    EXPECT_EQ(off.Exit, 0) << off.Shown.Dump();
    EXPECT_NE(off.Shown.Find("SMART Disabled."), -1) << off.Shown.Dump();
    StepResult disabled = Smartctl("-c /dev/sda");
    EXPECT_NE(disabled.Shown.Find("Read SMART Data failed: scsi error aborted command"), -1) << disabled.Shown.Dump();

    StepResult on = Smartctl(through + "-s on /dev/sdb");
    EXPECT_EQ(on.Exit, 0) << on.Shown.Dump();
    EXPECT_NE(on.Shown.Find("SMART Enabled."), -1) << on.Shown.Dump();
    EXPECT_EQ(SmartctlValues("-c /dev/sda").OfflineStatus, 0x82);

    StepResult refused = Smartctl(through + "-o on /dev/sdb");
    EXPECT_EQ(refused.Exit, refusedDirect.Exit) << refused.Shown.Dump();
    EXPECT_EQ(refused.Shown.FindLine("SMART Enable Automatic Offline failed")
                  .rfind("SMART Enable Automatic Offline failed: ", 0),
              0u)
        << refused.Shown.Dump();
    if (&b == &Bridges[std::size(Bridges) - 1]) {
      StepResult autosave = Smartctl(through + "-S off /dev/sdb");
      EXPECT_EQ(autosave.Exit, 0) << autosave.Shown.Dump();
      EXPECT_EQ(SmartctlValues("-c /dev/sda").OfflineStatus, 0x02);
    }
    Unplug();
  }
}

// The drive as the emulator gives it the automatic off-line switch: through
// every bridge smartctl reads the capability (byte 367 bit 1) and turns the
// switch on and off (DBh with count F8h and 00h), as byte 362 bit 7 and its
// line then say.
TEST_F(E2eUsbBridges, SmartctlSwitchesAutomaticOfflineThroughEveryBridge) {
  for (const BridgeCase& b : Bridges) {
    SCOPED_TRACE(b.Name);
    Plug(b, " --offline-switch off");
    if (HasFatalFailure()) return;
    const std::string through = std::string("-d ") + b.Type + " ";
    SmartValues before = SmartctlValues(through + "-c /dev/sdb");
    EXPECT_EQ(before.OfflineCapabilities, 0x1b);
    EXPECT_EQ(before.OfflineStatus & 0x80, 0);
    for (const char* state : {"on", "off"}) {
      SCOPED_TRACE(state);
      StepResult r = Smartctl(through + "-o " + state + " /dev/sdb");
      EXPECT_EQ(r.Exit, 0) << r.Shown.Dump();
      const bool on = std::string(state) == "on";
      EXPECT_NE(r.Shown.FindLine(on ? "SMART Automatic Offline Testing Enabled every four hours."
                                    : "SMART Automatic Offline Testing Disabled."),
                "")
          << r.Shown.Dump();
      StepResult c = Pc.Run(
          "sh -c \"smartctl " + through + "-c /dev/sdb | grep -E 'collection status|Auto Offline Data'\"", StepSeconds);
      EXPECT_EQ(ByteInLine(c.Shown.FindLine("collection status")) & 0x80, on ? 0x80 : 0) << c.Shown.Dump();
      EXPECT_NE(c.Shown.FindLine(std::string("Auto Offline Data Collection: ") + (on ? "Enabled." : "Disabled.")), "")
          << c.Shown.Dump();
    }
    Unplug();
  }
}

// kestrow through every bridge, the protocol chosen from the drive database
// by the USB ID: --list lists the drive twice, as the libata disk itself
// (/dev/sda, type sat) and behind the bridge (/dev/sdb, the bridge's type),
// with QEMU's model and serial; --status reads it as smartctl does; with
// the bridge's own off-line switch, --offline on and off switch and verify
// it, and the dialogue lists it.
TEST_F(E2eUsbBridges, KestrowListsReadsAndSwitchesTheDriveThroughEveryBridge) {
  if (!Pc.Has("kestrow")) GTEST_SKIP() << "the static kestrow was not built";
  for (const BridgeCase& b : Bridges) {
    SCOPED_TRACE(b.Name);
    Plug(b, " --offline-switch off");
    if (HasFatalFailure()) return;
    const std::string type = std::string(b.Type).substr(0, std::string(b.Type).find(','));
    StepResult list = Pc.Run("json-on-screen kestrow --list --json", StepSeconds);
    ASSERT_TRUE(list.Finished) << list.Shown.Dump();
    EXPECT_EQ(list.Exit, 0) << list.Shown.Dump();
    const nlohmann::json listed = ShownDocument(list.Shown);
    ASSERT_TRUE(listed.is_object()) << list.Shown.Dump();
    ASSERT_EQ(listed["drives"].size(), 2u) << listed.dump(2);
    for (const auto& [index, device, kind] :
         {std::tuple{0, "/dev/sda", std::string("sat")}, std::tuple{1, "/dev/sdb", type}}) {
      const nlohmann::json& drive = listed["drives"][index];
      EXPECT_EQ(drive["device"]["name"], device) << listed.dump(2);
      EXPECT_EQ(drive["device"]["type"], kind) << listed.dump(2);
      EXPECT_EQ(drive["model_name"], DriveModel);
      EXPECT_EQ(drive["serial_number"], DriveSerial);
    }
    const SmartValues smartctl = SmartctlValues(std::string("-d ") + b.Type + " -c /dev/sdb");
    StepResult status = Pc.Run("json-on-screen kestrow --status sdb --json", StepSeconds);
    const nlohmann::json read = ShownDocument(status.Shown);
    ASSERT_TRUE(read.is_object()) << status.Shown.Dump();
    EXPECT_EQ(status.Exit, 0) << status.Shown.Dump();
    const nlohmann::json& values = read["drives"][0]["ata_smart_data"]["offline_data_collection"];
    EXPECT_EQ(values["status"]["value"], smartctl.OfflineStatus) << read.dump(2);
    EXPECT_EQ(read["drives"][0]["ata_smart_data"]["capabilities"]["values"][0], smartctl.OfflineCapabilities);
    for (const char* state : {"on", "off"}) {
      SCOPED_TRACE(state);
      StepResult r = Pc.Run(std::string("json-on-screen kestrow --offline ") + state + " sdb --json", StepSeconds);
      const nlohmann::json done = ShownDocument(r.Shown);
      ASSERT_TRUE(done.is_object()) << r.Shown.Dump();
      EXPECT_EQ(r.Exit, 0) << r.Shown.Dump();
      EXPECT_EQ(done["drives"][0]["outcome"], "switched") << done.dump(2);
      const SmartValues after = SmartctlValues(std::string("-d ") + b.Type + " -c /dev/sdb");
      EXPECT_EQ(after.OfflineStatus & 0x80, std::string(state) == "on" ? 0x80 : 0);
    }
    StepResult dialogue = Pc.Run("sh -c 'echo 0 | kestrow'", StepSeconds);
    EXPECT_NE(dialogue.Shown.FindLine(std::string(" 6) sdb. ") + DriveModel), "") << dialogue.Shown.Dump();
    Unplug();
  }
}

// A JMicron bridge whose drive is on its second port: smartctl and kestrow
// both find the port from the bridge's register 720Fh. kestrow lists the
// drive on port 1, reads what smartctl reads and switches it, and never
// sends a command to the empty port 0, which the bridge would abort.
TEST_F(E2eUsbBridges, KestrowFindsTheDriveOnTheJMicronBridgesSecondPort) {
  if (!Pc.Has("kestrow")) GTEST_SKIP() << "the static kestrow was not built";
  Plug({"jmicron-port1", "usbjmicron", "152d:2338 rev 0100"}, " --offline-switch off");
  if (HasFatalFailure()) return;
  StepResult read = Smartctl("-d usbjmicron -i /dev/sdb");
  EXPECT_EQ(read.Exit, 0) << read.Shown.Dump();
  EXPECT_EQ(FieldOf(read.Shown, "Serial Number:"), DriveSerial) << read.Shown.Dump();
  StepResult list = Pc.Run("sh -c ': > /tmp/usb-bridge.log; json-on-screen kestrow --list --json'", StepSeconds);
  const nlohmann::json listed = ShownDocument(list.Shown);
  ASSERT_TRUE(listed.is_object()) << list.Shown.Dump();
  ASSERT_EQ(listed["drives"].size(), 2u) << listed.dump(2);
  EXPECT_EQ(listed["drives"][1]["device"]["kestrow_bridge_port"], 1) << listed.dump(2);
  EXPECT_EQ(listed["drives"][1]["serial_number"], DriveSerial) << listed.dump(2);
  const SmartValues smartctl = SmartctlValues("-d usbjmicron,1 -c /dev/sdb");
  StepResult status = Pc.Run("json-on-screen kestrow --status sdb --json", StepSeconds);
  const nlohmann::json values = ShownDocument(status.Shown);
  ASSERT_TRUE(values.is_object()) << status.Shown.Dump();
  EXPECT_EQ(values["drives"][0]["ata_smart_data"]["offline_data_collection"]["status"]["value"], smartctl.OfflineStatus)
      << values.dump(2);
  StepResult on =
      Pc.Run("sh -c ': > /tmp/usb-bridge.log; json-on-screen kestrow --offline on sdb --json'", StepSeconds);
  const nlohmann::json done = ShownDocument(on.Shown);
  ASSERT_TRUE(done.is_object()) << on.Shown.Dump();
  EXPECT_EQ(done["drives"][0]["outcome"], "switched") << done.dump(2);
  EXPECT_EQ(SmartctlValues("-d usbjmicron,1 -c /dev/sdb").OfflineStatus & 0x80, 0x80);
  StepResult empty =
      Pc.Run("sh -c 'echo \"to port 0: $(grep -c \"no drive on port 0\" /tmp/usb-bridge.log)\"'", StepSeconds);
  EXPECT_EQ(empty.Shown.FindLine("to port 0: "), "to port 0: 0") << empty.Shown.Dump();
  Unplug();
}

// A bridge that refuses every pass-through: smartctl cannot read the drive
// (exit code 2) and says what failed: IDENTIFY, or for JMicron the register
// read that finds the drive's port when the device is opened (its reason
// differs by protocol: "scsi error unsupported scsi opcode", for Cypress
// "Unknown error").
TEST_F(E2eUsbBridges, RefusingBridgeFailsSmartctl) {
  for (const BridgeCase& b : Bridges) {
    SCOPED_TRACE(b.Name);
    Plug(b, " --mode refuse");
    if (HasFatalFailure()) return;
    StepResult r = Smartctl(std::string("-d ") + b.Type + " -i /dev/sdb");
    EXPECT_EQ(r.Exit, 2) << r.Shown.Dump();
    EXPECT_NE(r.Shown.FindLine(b.Refused), "") << r.Shown.Dump();
    EXPECT_EQ(r.Shown.Find(DriveSerial), -1) << r.Shown.Dump();
    Unplug();
  }
}

// kestrow's run through a bridge that refuses every pass-through, and one
// that answers none: the disk behind it is not listed but named after the
// list, and the run's time is printed (the silent bridge's bound is
// written in doc/ata-access.md); the libata disk is still listed. A drive
// that spins up late behind a bridge is listed when it answers.
TEST_F(E2eUsbBridges, KestrowNamesABridgeThatAnswersNoPassThrough) {
  if (!Pc.Has("kestrow")) GTEST_SKIP() << "the static kestrow was not built";
  const struct {
    const char* Bridge;
    const char* Mode;
    const char* Why;
    double Seconds;  // the run's limit here, under TCG
  } cases[] = {
      {"sat16", " --mode refuse", "sdb: USB 0aec:3050", 30},
      {"jmicron", " --mode refuse", "sdb: USB 152d:2338", 30},
      {"sat16", " --mode silent", "sdb: USB 0aec:3050", 60},
      {"sat12", " --mode late --late-seconds 8", nullptr, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Bridge) + c.Mode);
    const BridgeCase* bridge = nullptr;
    for (const BridgeCase& b : Bridges)
      if (std::string(b.Name) == c.Bridge) bridge = &b;
    ASSERT_NE(bridge, nullptr);
    Plug(*bridge, c.Mode);
    if (HasFatalFailure()) return;
    StepResult r = Pc.Run("time -f 'took %e s' json-on-screen kestrow --list --json", c.Seconds + 30);
    ASSERT_TRUE(r.Finished) << r.Shown.Dump();
    std::smatch m;
    const std::string took = r.Shown.FindLine("took ");
    ASSERT_TRUE(std::regex_search(took, m, std::regex("took ([0-9.]+) s"))) << r.Shown.Dump();
    std::printf("[ usb      ] kestrow --list through %s%s: %s s\n", c.Bridge, c.Mode, m[1].str().c_str());
    EXPECT_LT(std::stod(m[1]), c.Seconds);
    const nlohmann::json listed = ShownDocument(r.Shown);
    ASSERT_TRUE(listed.is_object()) << r.Shown.Dump();
    const size_t drives = c.Why ? 1 : 2;
    ASSERT_EQ(listed["drives"].size(), drives) << listed.dump(2);
    EXPECT_EQ(listed["drives"][0]["device"]["name"], "/dev/sda");
    if (c.Why) {
      ASSERT_TRUE(listed.contains("not_reached")) << listed.dump(2);
      EXPECT_EQ(listed["not_reached"][0].get<std::string>().rfind(c.Why, 0), 0u) << listed.dump(2);
    } else {
      EXPECT_EQ(listed["drives"][1]["serial_number"], DriveSerial) << listed.dump(2);
    }
    Unplug();
  }
}

// A file system on the disk behind a JMicron bridge, mounted: kestrow sends
// the bridge nothing, not even the port register read, and names the disk
// after the list; unmounted, the disk is listed again. The drive's first
// MiB is put back afterwards, for the tests that read its mark.
TEST_F(E2eUsbBridges, KestrowSendsAMountedDiskNoVendorCommand) {
  if (!Pc.Has("kestrow")) GTEST_SKIP() << "the static kestrow was not built";
  StepResult made = Pc.Run(
      "sh -c 'dd if=/dev/sda of=/tmp/drive-head bs=64k count=16 2>/dev/null && mkdosfs /dev/sda >/dev/null && "
      "load-modules usb-mount.order'",
      StepSeconds);
  ASSERT_TRUE(made.Finished && made.Exit == 0) << made.Shown.Dump();
  // However the test ends: unplugged (TearDown), then the drive as it was.
  struct PutBack {
    ~PutBack() {
      Pc.Run("usb-bridge-down", StepSeconds);
      StepResult back = Pc.Run("dd if=/tmp/drive-head of=/dev/sda bs=64k conv=fsync 2>/dev/null", StepSeconds);
      EXPECT_TRUE(back.Finished && back.Exit == 0) << back.Shown.Dump();
    }
  } putBack;
  Plug(Bridges[2]);
  if (HasFatalFailure()) return;
  StepResult mount = Pc.Run("sh -c 'mkdir -p /tmp/fat && mount -o ro /dev/sdb /tmp/fat'", StepSeconds);
  EXPECT_TRUE(mount.Finished && mount.Exit == 0) << mount.Shown.Dump();
  for (const bool mounted : {true, false}) {
    SCOPED_TRACE(mounted ? "mounted" : "unmounted");
    StepResult r = Pc.Run("sh -c ': > /tmp/usb-bridge.log; json-on-screen kestrow --list --json'", StepSeconds);
    ASSERT_TRUE(r.Finished) << r.Shown.Dump();
    const nlohmann::json listed = ShownDocument(r.Shown);
    ASSERT_TRUE(listed.is_object()) << r.Shown.Dump();
    StepResult sent = Pc.Run("sh -c 'echo \"DFh CDBs: $(grep -c \"cbw  df\" /tmp/usb-bridge.log)\"'", StepSeconds);
    const std::string count = sent.Shown.FindLine("DFh CDBs: ");
    if (mounted) {
      ASSERT_EQ(listed["drives"].size(), 1u) << listed.dump(2);
      EXPECT_EQ(listed["not_reached"],
                nlohmann::json::array({"sdb: USB 152d:2338 JMicron JM20337/8: a partition is mounted: no vendor "
                                       "pass-through is sent (unmount it, then run again)"}))
          << listed.dump(2);
      EXPECT_EQ(count, "DFh CDBs: 0") << sent.Shown.Dump();
      Pc.Run("umount /tmp/fat", StepSeconds);
    } else {
      ASSERT_EQ(listed["drives"].size(), 2u) << listed.dump(2);
      EXPECT_EQ(listed["drives"][1]["device"]["type"], "usbjmicron") << listed.dump(2);
      EXPECT_NE(count, "DFh CDBs: 0") << sent.Shown.Dump();
      EXPECT_NE(count, "") << sent.Shown.Dump();
    }
  }
}

// A drive spinning up behind the bridge: smartctl waits for the first
// answer and reads the drive; the next run is answered at once.
TEST_F(E2eUsbBridges, LateBridgeAnswersOnceTheDriveSpunUp) {
  for (const BridgeCase& b : Bridges) {
    SCOPED_TRACE(b.Name);
    Plug(b, " --mode late --late-seconds 3");
    if (HasFatalFailure()) return;
    for (double atLeast : {3.0, 0.0}) {
      StepResult r = Pc.Run(std::string("time -f 'took %e s' smartctl -d ") + b.Type + " -i /dev/sdb", StepSeconds);
      ASSERT_TRUE(r.Finished) << r.Shown.Dump();
      EXPECT_EQ(r.Exit, 0) << r.Shown.Dump();
      EXPECT_EQ(FieldOf(r.Shown, "Serial Number:"), DriveSerial) << r.Shown.Dump();
      std::smatch m;
      const std::string took = r.Shown.FindLine("took ");
      ASSERT_TRUE(std::regex_search(took, m, std::regex("took ([0-9.]+) s"))) << r.Shown.Dump();
      if (atLeast > 0)
        EXPECT_GE(std::stod(m[1]), atLeast);
      else
        EXPECT_LT(std::stod(m[1]), 3.0);
    }
    Unplug();
  }
}

// A bridge that never answers a pass-through: smartctl's command times out,
// usb-storage resets the bridge's port (the emulator sees its interface
// disabled and enabled again), smartctl gives up, and the disk still reads.
// One bridge: the wait is the same for every protocol.
TEST_F(E2eUsbBridges, SilentBridgeIsResetByTheHost) {
  const BridgeCase& b = Bridges[2];
  Plug(b, " --mode silent");
  if (HasFatalFailure()) return;
  StepResult r = Pc.Run(std::string("time -f 'took %e s' smartctl -d ") + b.Type + " -i /dev/sdb", SilentStepSeconds);
  ASSERT_TRUE(r.Finished) << r.Shown.Dump();
  EXPECT_EQ(r.Exit, 2) << r.Shown.Dump();
  EXPECT_EQ(r.Shown.Find(DriveSerial), -1) << r.Shown.Dump();
  std::printf("[ silent   ] %s\n", r.Shown.FindLine("took ").c_str());
  StepResult reset = Pc.Run("grep -c 'interface disabled' /tmp/usb-bridge.log", StepSeconds);
  EXPECT_TRUE(reset.Finished && reset.Exit == 0) << reset.Shown.Dump();
  StepResult sector = Pc.Run("sh -c 'dd if=/dev/sdb bs=512 count=1 2>/dev/null | head -c 19; echo'", StepSeconds);
  EXPECT_EQ(sector.Shown.FindLine(DriveMark), DriveMark) << sector.Shown.Dump();
  Unplug();
}

}  // namespace
