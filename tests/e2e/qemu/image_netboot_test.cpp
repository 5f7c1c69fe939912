// A room of three PCs booted side by side over the network from the
// netboot folder (make netboot), each with its own MAC address and two IDE
// disks on the primary channel, on QEMU's user network: the e1000 NIC's
// own iPXE firmware fetches boot.ipxe from QEMU's TFTP server, and the
// script's words ask for an unattended switch that reports to a syslog
// collector, here a UDP socket on the host's 127.0.0.1 (10.0.2.2 to the
// guests), then a power off. QEMU's disks cannot switch (SMART data byte
// 367 has no bit 1), so every drive's outcome is not-supported. One PC's
// firmware names it by a DMI serial and UUID, and its first disk's model
// and that serial carry quotes, backslashes and a control byte, which the
// messages must keep as text. The first two PCs have a FAT stick in too,
// which takes the JSON document under the PC's UUID or, on the second,
// whose firmware gives none, under the first free number, and which their
// closing messages name as not reached.
//
// QEMU's TFTP server serves a copy of the folder (tftp=DIR,
// bootfile=boot.ipxe), each PC booting with -boot n and its own mac=. The
// script's words are kestrow.offline=on kestrow.syslog=10.0.2.2:PORT
// kestrow.then=poweroff. The collector must receive exactly one RFC 3164
// message per drive, compared whole (MAC, address, model, serial,
// before=enabled outcome=not-supported); each serial line carries the JSON
// document with the same drives and "kestrow ended with exit code 160";
// every PC powers off, and mtools then reads the documents off the sticks
// (REPORT1.JSON on the second). The suite prints each PC's time from QEMU's
// start to its last message.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "capture_stick.h"
#include "image_scenario.h"
#include "netboot_folder.h"
#include "room_wait.h"

namespace fs = std::filesystem;

namespace {

constexpr int Pcs = 3;
constexpr int DrivesPerPc = 2;
constexpr int PcsWithSticks = 2;
// Three PCs under TCG share the machine's cores.
constexpr double RoomSeconds = 3 * BootSeconds;

const char* const DmiSerial = "PC-1 \"LAB\" \\ 7\x01";
const char* const DmiSerialInMessage = R"("PC-1 \"LAB\" \\ 7\u0001")";
const char* const DmiUuid = "1b4e28ba-2fa1-11d2-883f-0016d3cca427";
const char* const HostileModel = "KESTROW \"NET\" \\ DISK";
const char* const HostileModelInMessage = R"("KESTROW \"NET\" \\ DISK")";

std::string Mac(int pc) { return "52:54:00:00:00:0" + std::to_string(pc + 1); }

std::vector<GuestDisk> Disks(int pc) {
  std::string n = std::to_string(pc + 1);
  return {{"ide.0", 0, pc == 0 ? HostileModel : "KESTROW NET PC" + n + " DISK 1", "KSN-NET-" + n + "-1", false},
          {"ide.0", 1, "KESTROW NET PC" + n + " DISK 2", "KSN-NET-" + n + "-2", false}};
}

// The PC's fields that lead each of its messages.
std::string PcFieldsInMessage(int pc) {
  std::string fields = "mac=" + Mac(pc) + " ip=10.0.2.15";
  if (pc == 0) fields += std::string(" dmi_serial=") + DmiSerialInMessage + " dmi_uuid=\"" + DmiUuid + "\"";
  return fields;
}

// Each PC sends a message per drive, numbered n of N, then its closing one.
constexpr int MessagesPerPc = DrivesPerPc + 1;

// The message's text after the tag: the PC, its number, then the drive.
std::string ExpectedReport(int pc, int drive) {
  GuestDisk disk = Disks(pc)[size_t(drive)];
  std::string model = pc == 0 && drive == 0 ? HostileModelInMessage : "\"" + disk.Model + "\"";
  return PcFieldsInMessage(pc) + " msg=" + std::to_string(drive + 1) + "/" + std::to_string(MessagesPerPc) +
         " drive=01F0h/" + std::to_string(drive) + " model=" + model + " serial=\"" + disk.Serial +
         "\" before=enabled outcome=not-supported";
}

// Its closing message: both drives listed and worked on, exit 160; the
// stick, in since the PC was switched on, not reached.
std::string ExpectedClosing(int pc) {
  return PcFieldsInMessage(pc) + " msg=" + std::to_string(MessagesPerPc) + "/" + std::to_string(MessagesPerPc) +
         " run=end listed=" + std::to_string(DrivesPerPc) + " worked=" + std::to_string(DrivesPerPc) + " exit=160" +
         (pc < PcsWithSticks
              ? " unreached=\"sda: USB " + std::string(QemuUsbStorageId) +
                    ": takes no ATA pass-through: a USB stick, or an adapter the drive database does not "
                    "know\""
              : "");
}

class ImageNetboot : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string folder = Pc::Folder("image-netboot", BootError_);
    if (folder.empty() || !Collector.Open(BootError_) ||
        !CopyNetbootFolder(folder + "/tftp",
                           "boot.ipxe",
                           "set kestrow kestrow.offline=on kestrow.syslog=10.0.2.2:" +
                               std::to_string(Collector.Port()) + " kestrow.then=poweroff",
                           BootError_))
      return;
    for (int pc = 0; pc < Pcs; ++pc) {
      PcSetup setup;
      setup.disks = Disks(pc);
      setup.netbootFolder = folder + "/tftp";
      setup.mac = Mac(pc);
      if (pc == 0) setup.systemInfo = std::string("serial=") + DmiSerial + ",uuid=" + DmiUuid;
      std::string& pcFolder = PcFolders[pc];
      pcFolder = folder + "/pc" + std::to_string(pc + 1);
      fs::create_directories(pcFolder);
      if (pc < PcsWithSticks) {
        setup.captureStick = pcFolder + "/stick.img";
        if (!MakeCaptureStick(setup.captureStick, BootError_)) return;
      }
      if (!Room[pc].Start(pcFolder, setup, BootError_)) return;
    }
    // A PC that goes off short of its messages fails the room at once.
    std::vector<RoomPc> room;
    for (int pc = 0; pc < Pcs; ++pc) room.push_back({Mac(pc), [pc] { return Room[pc].Running(); }});
    BootError_ = WaitForRoom(Collector, room, MessagesPerPc, RoomSeconds);
    if (!BootError_.empty()) {
      for (int pc = 0; pc < Pcs; ++pc) BootError_ += "\nPC " + std::to_string(pc + 1) + ":\n" + Room[pc].Serial();
      return;
    }
    double now = SteadySeconds(), last = 0;
    for (int pc = 0; pc < Pcs; ++pc) {
      double sent = 0;
      for (const SyslogDatagram& d : Collector.Received())
        if (d.Bytes.find("mac=" + Mac(pc)) != std::string::npos) sent = Room[pc].Seconds() - (now - d.Seconds);
      last = std::max(last, sent);
      std::printf(
          "[ image    ] network boot, PC %d: last syslog message %.1f s after its QEMU started\n", pc + 1, sent);
    }
    std::printf(
        "[ image    ] network boot, %d PCs side by side: last syslog message %.1f s after the first QEMU "
        "started\n",
        Pcs,
        last);
  }
  static void TearDownTestSuite() {
    for (Pc& pc : Room) pc.Stop();
  }
  void SetUp() override {
    if (!BootError_.empty()) GTEST_FAIL() << BootError_;
  }

  // The document a PC wrote onto its stick, once it is off.
  static std::string StickDocument(int pc, const std::string& file) {
    std::string stick = StickPartition(PcFolders[pc] + "/stick.img"), out;
    if (RunProgram({"mtype", "-i", stick, "::KESTROW/REPORTS/" + file}, &out) != 0) return "(mtype: " + out + ")";
    return out;
  }

  static inline Pc Room[Pcs];
  static inline std::string PcFolders[Pcs];
  static inline SyslogListener Collector;
  static inline std::string BootError_;
};

TEST_F(ImageNetboot, EachPcSendsOneRfc3164MessagePerDriveNamedByItsMac) {
  std::vector<std::string> reports;
  for (const SyslogDatagram& d : Collector.Received()) {
    std::string message;
    ASSERT_TRUE(KestrowMessage(d.Bytes, message)) << d.Bytes;
    reports.push_back(message);
  }
  for (int pc = 0; pc < Pcs; ++pc) {
    for (int drive = 0; drive < DrivesPerPc; ++drive)
      EXPECT_EQ(std::count(reports.begin(), reports.end(), ExpectedReport(pc, drive)), 1)
          << "PC " << pc + 1 << ", drive " << drive << ": " << ExpectedReport(pc, drive) << "\nreceived:\n"
          << ::testing::PrintToString(reports);
    EXPECT_EQ(std::count(reports.begin(), reports.end(), ExpectedClosing(pc)), 1)
        << "PC " << pc + 1 << ": " << ExpectedClosing(pc) << "\nreceived:\n"
        << ::testing::PrintToString(reports);
  }
  EXPECT_EQ(reports.size(), size_t(Pcs * MessagesPerPc));
}

TEST_F(ImageNetboot, TheSerialLineCarriesTheSameResultAsJson) {
  for (int pc = 0; pc < Pcs; ++pc) {
    SCOPED_TRACE("PC " + std::to_string(pc + 1));
    nlohmann::json document = SerialJson(Room[pc].Serial());
    ASSERT_TRUE(document.is_object()) << Room[pc].Serial();
    EXPECT_EQ(document["kestrow"], nlohmann::json({{"command", "offline"}, {"offline", "on"}}));
    const nlohmann::json& drives = document["drives"];
    ASSERT_EQ(drives.size(), size_t(DrivesPerPc)) << document.dump(2);
    for (int drive = 0; drive < DrivesPerPc; ++drive) {
      const nlohmann::json& d = drives[size_t(drive)];
      EXPECT_EQ(d["device"]["name"], "01F0h/" + std::to_string(drive));
      EXPECT_EQ(d["model_name"], Disks(pc)[size_t(drive)].Model);
      EXPECT_EQ(d["serial_number"], Disks(pc)[size_t(drive)].Serial);
      EXPECT_EQ(d["auto_offline"], nlohmann::json({{"supported", false}, {"enabled_before", true}}));
      EXPECT_EQ(d["outcome"], "not-supported");
    }
    EXPECT_NE(Room[pc].Serial().find(EndLine("kestrow", 160)), std::string::npos) << Room[pc].Serial();
  }
}

TEST_F(ImageNetboot, EveryPcPowersOffAfterItsReport) {
  for (int pc = 0; pc < Pcs; ++pc) EXPECT_TRUE(Room[pc].WaitForPowerOff(RunSeconds)) << "PC " << pc + 1;
}

}  // namespace

TEST_F(ImageNetboot, TheStickTakesTheDocumentNamedByThePcsUuidElseANumber) {
  for (int pc = 0; pc < PcsWithSticks; ++pc) ASSERT_TRUE(Room[pc].WaitForPowerOff(RunSeconds)) << "PC " << pc + 1;
  nlohmann::json first = SerialJson(Room[0].Serial()), second = SerialJson(Room[1].Serial());
  ASSERT_TRUE(first.is_object() && second.is_object());
  EXPECT_EQ(nlohmann::json::parse(StickDocument(0, std::string(DmiUuid) + ".JSON"), nullptr, false), first);
  EXPECT_EQ(nlohmann::json::parse(StickDocument(1, "REPORT1.JSON"), nullptr, false), second);
}
