// The capture, in-process on the simulated PC (live build), and the
// kestrow-capture-sim program around it.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "ata/capture/capture.h"
#include "platform/sim/machine_file/machine_file.h"
#include "platform/sim/model/sim_ata.h"
#include "platform/sim/model/sim_machine.h"
#include "support/spawn.h"

namespace {

std::vector<uint8_t> Bytes(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  return std::vector<uint8_t>(b, b + n);
}

std::string Text(const uint8_t* bytes, size_t n) { return std::string(reinterpret_cast<const char*>(bytes), n); }

// The file the capture makes, as bytes.
std::vector<uint8_t> CaptureImage() {
  std::vector<uint8_t> image;
  for (uint32_t k = 0; k < CaptureRecordCount(); ++k) {
    const DriveRecordLayout* r = CaptureRecord(k);
    std::vector<uint8_t> bytes = r ? Bytes(r, DriveRecordBytes) : std::vector<uint8_t>(DriveRecordBytes, 0);
    image.insert(image.end(), bytes.begin(), bytes.end());
  }
  return image;
}

void DefaultMachine() {
  SimReset();
  std::string error;
  ASSERT_TRUE(LoadMachineText(DefaultMachineText, error)) << error;
}

TEST(Capture, StoresEachChannelsMasterAtTheRecordOfItsBasePort) {
  DefaultMachine();
  CaptureDrives();

  ASSERT_EQ(CapturedCount, 2);
  EXPECT_EQ(CaptureRecordCount(), 497u);
  struct Row {
    uint16_t Base;
    uint8_t Unit;
    const char* Model;
    const char* Serial;
  };
  const Row rows[] = {{0x1F0, 0, "KESTROW SIMULATED DISK 1", "SIM0001"},
                      {0x170, 0, "KESTROW SIMULATED OLD DISK", "SIM0003"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Model);
    const DriveRecordLayout* r = CaptureRecord(row.Base);
    ASSERT_NE(r, nullptr);
    const SimDrive* drive = SimFindDrive(row.Base, row.Unit);
    EXPECT_EQ(+r->BasePort, row.Base);
    EXPECT_EQ(r->Unit, row.Unit);
    std::string model = row.Model, serial = row.Serial;
    model.resize(IdentifyModelLength, ' ');
    serial.resize(IdentifySerialLength, ' ');
    EXPECT_EQ(Text(r->Identify.Bytes + IdentifyModelOffset, IdentifyModelLength), model);
    EXPECT_EQ(Text(r->Identify.Bytes + IdentifySerialOffset, IdentifySerialLength), serial);
    EXPECT_EQ(+r->IdentifyWord47, drive->Identify[47]);
    EXPECT_EQ(Bytes(r->Thresholds.Bytes, 512), Bytes(drive->Thresholds.data(), 512));
    EXPECT_EQ(Bytes(r->SmartData.Bytes, 512), Bytes(drive->SmartData.data(), 512));
    // Reserved bytes as a live run leaves them.
    EXPECT_EQ(Bytes(r->Reserved0, 2), std::vector<uint8_t>(2, 0));
    EXPECT_EQ(Bytes(r->Reserved519, 6), std::vector<uint8_t>(6, 0));
    EXPECT_EQ(Bytes(r->Reserved1551, 100), std::vector<uint8_t>(100, 0));
  }
  for (uint32_t k = 0; k < 497; ++k) {
    if (k != 0x1F0 && k != 0x170) {
      ASSERT_EQ(CaptureRecord(k), nullptr) << k;
    }
  }
}

TEST(Capture, SendsOnlyIdentifyAndSmartEnableAndReads) {
  DefaultMachine();
  CaptureDrives();
  struct Row {
    uint16_t Base;
    uint8_t Unit;
    std::vector<uint8_t> Commands;
  };
  // The primary's slave is never asked: its master answered.
  const Row rows[] = {{0x1F0, 0, {0xEC, 0xB0, 0xB0, 0xB0}}, {0x1F0, 1, {}}, {0x170, 0, {0xEC, 0xB0, 0xB0, 0xB0}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.Base << "/" << int(row.Unit));
    const SimDrive* d = SimFindDrive(row.Base, row.Unit);
    EXPECT_EQ(d->Commands, row.Commands);
    if (!row.Commands.empty()) {
      EXPECT_EQ(d->Count(SimAtaCommand::SmartEnable), 1u);
      EXPECT_EQ(d->Count(SimAtaCommand::SmartReadThresholds), 1u);
      EXPECT_EQ(d->Count(SimAtaCommand::SmartReadData), 1u);
    }
  }
  // Every register write: device selects, the SMART signature, the three
  // subcommands, the two commands; never the Sector Count.
  for (const PortAccess& a : Machine.Ports.Accesses) {
    if (a.Direction != PortDirection::Write) continue;
    SCOPED_TRACE(DescribePortAccess(a));
    switch (a.Port & 7) {
      case 1: EXPECT_TRUE(a.Value == 0xD8 || a.Value == 0xD1 || a.Value == 0xD0); break;
      case 4: EXPECT_EQ(a.Value, 0x4F); break;
      case 5: EXPECT_EQ(a.Value, 0xC2); break;
      case 6: EXPECT_TRUE(a.Value == 0xA0 || a.Value == 0xB0); break;
      case 7: EXPECT_TRUE(a.Value == 0xEC || a.Value == 0xB0); break;
      default: ADD_FAILURE() << "write to a register the capture never writes";
    }
  }
  EXPECT_EQ(DescribeViolations(Machine.Ports.Violations), "");
}

TEST(Capture, TakesTheSlaveWhenTheMasterIsSilentAndTheExtraPosition) {
  SimReset();
  SimDriveSetup slave;
  slave.Model = "ONLY A SLAVE";
  SimAddDrive(0x170, 1, slave);
  SimDriveSetup extra;
  extra.Model = "AT 100H";
  SimAddDrive(0x100, 0, extra);
  Machine.Pci.Bios.Present = true;  // discovery then probes 100h
  CaptureDrives();

  ASSERT_EQ(CapturedCount, 2);
  EXPECT_EQ(CaptureRecordCount(), 0x171u);
  ASSERT_NE(CaptureRecord(0x170), nullptr);
  EXPECT_EQ(CaptureRecord(0x170)->Unit, 1);
  EXPECT_EQ(Text(CaptureRecord(0x170)->Identify.Bytes + IdentifyModelOffset, 12), "ONLY A SLAVE");
  ASSERT_NE(CaptureRecord(0x100), nullptr);
  EXPECT_EQ(Text(CaptureRecord(0x100)->Identify.Bytes + IdentifyModelOffset, 7), "AT 100H");
  EXPECT_EQ(CaptureRecord(0x1F0), nullptr);
}

// Each record starts from zeros: a block one drive could not deliver is not
// the block the drive before it left in the DriveRecord.
TEST(Capture, ABlockThatCouldNotBeReadIsZeros) {
  SimReset();
  SimAddDrive(0x1F0, 0);
  SimDriveSetup failing;
  failing.Faults = {{SimAtaCommand::SmartReadThresholds, SimFaultResult::Error, 1, 0}};
  SimAddDrive(0x170, 0, failing);
  CaptureDrives();

  ASSERT_EQ(CapturedCount, 2);
  EXPECT_TRUE(CapturedDrives[0].ThresholdsRead);
  EXPECT_FALSE(CapturedDrives[1].ThresholdsRead);
  EXPECT_TRUE(CapturedDrives[1].DataRead);  // the data are still asked for
  EXPECT_EQ(Bytes(CaptureRecord(0x170)->Thresholds.Bytes, 512), std::vector<uint8_t>(512, 0));
  EXPECT_EQ(Bytes(CaptureRecord(0x170)->SmartData.Bytes, 512), Bytes(SimFindDrive(0x170, 0)->SmartData.data(), 512));
}

TEST(Capture, NoDriveNoRecords) {
  SimReset();
  CaptureDrives();
  EXPECT_EQ(CapturedCount, 0);
  EXPECT_EQ(CaptureRecordCount(), 0u);
}

#ifdef KESTROW_CAPTURE_SIM
std::vector<uint8_t> FileBytes(const std::filesystem::path& p) {
  std::string s = ReadText(p);
  return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(KestrowCapture, WritesTheDefaultMachinesFileAndRefusesToOverwriteIt) {
  TempFolder folder;
  Spawned first = Spawn(folder.path(), KESTROW_CAPTURE_SIM, {});
  EXPECT_EQ(first.ExitCode, 0) << first.Err;
  EXPECT_EQ(first.Out,
            "01F0h/0  record 496  KESTROW SIMULATED DISK 1 (SIM0001)\n"
            "0170h/0  record 368  KESTROW SIMULATED OLD DISK (SIM0003)\n"
            "Captured 2 drives into QUINDAX.IDE: 497 records, 820547 bytes.\n");
  DefaultMachine();
  CaptureDrives();
  const std::vector<uint8_t> image = CaptureImage();
  EXPECT_EQ(FileBytes(folder.path() / "QUINDAX.IDE"), image);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"QUINDAX.IDE"});

  std::filesystem::resize_file(folder.path() / "QUINDAX.IDE", 10);
  Spawned again = Spawn(folder.path(), KESTROW_CAPTURE_SIM, {"QUINDAX.IDE"});
  EXPECT_EQ(again.ExitCode, 1);
  EXPECT_EQ(again.Out, "");
  EXPECT_EQ(again.Err,
            "kestrow-capture-sim: QUINDAX.IDE already exists; give --force to replace it, or another file name\n");
  EXPECT_EQ(FileBytes(folder.path() / "QUINDAX.IDE").size(), 10u);

  Spawned forced = Spawn(folder.path(), KESTROW_CAPTURE_SIM, {"--force"});
  EXPECT_EQ(forced.ExitCode, 0) << forced.Err;
  EXPECT_EQ(FileBytes(folder.path() / "QUINDAX.IDE"), image);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"QUINDAX.IDE"});
}

TEST(KestrowCapture, TellsWhichSmartReadFailed) {
  TempFolder folder;
  std::ofstream(folder.path() / "m.json") << R"({ "channels": [
      { "base": "1F0h", "drives": [ { "unit": 1, "model": "NO THRESHOLDS", "serial": "S1",
          "faults": [ { "command": "smart-read-thresholds", "result": "error" } ] } ] },
      { "base": "170h", "drives": [ { "unit": 0, "model": "NO SMART", "serial": "S2",
          "faults": [ { "command": "smart-read-thresholds", "result": "error" },
                      { "command": "smart-read-data", "result": "error" } ] } ] } ] })";
  Spawned s = Spawn(folder.path(), KESTROW_CAPTURE_SIM, {"--sim", "m.json", "two.ide"});
  EXPECT_EQ(s.ExitCode, 0) << s.Err;
  EXPECT_EQ(s.Out,
            "01F0h/1  record 496  NO THRESHOLDS (S1)  (SMART thresholds not read)\n"
            "0170h/0  record 368  NO SMART (S2)  (SMART not read)\n"
            "Captured 2 drives into two.ide: 497 records, 820547 bytes.\n");
}

TEST(KestrowCapture, WritesNothingWhenItCannotCapture) {
  struct Row {
    const char* Name;
    std::string Machine;
    std::vector<std::string> Args;
    int ExitCode;
    std::string Err;
  };
  const Row rows[] = {
      {"no drive answers",
       "{}",
       {"--sim", "m.json", "out.ide"},
       1,
       "kestrow-capture-sim: no drive answered IDENTIFY DEVICE; nothing written\n"},
      {"a bad machine file", "{ \"chanels\": [] }", {"--sim", "m.json", "out.ide"}, 2, ""},
      {"no such folder",
       "{}",
       {"--sim", "m.json", "nowhere/out.ide"},
       1,
       "kestrow-capture-sim: there is no folder nowhere to write out.ide into\n"},
      {"an unknown option",
       "{}",
       {"--sim", "m.json", "-f"},
       2,
       "kestrow-capture-sim: unknown option '-f'; see kestrow-capture-sim --help\n"},
      // A folder that takes no new file, root or not; found out before any
      // drive is touched, so no drive is listed.
      {"a folder it cannot write",
       "",
       {"/sys/out.ide"},
       1,
       "kestrow-capture-sim: cannot create a temporary file in /sys: Permission denied\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TempFolder folder;
    std::ofstream(folder.path() / "m.json") << row.Machine;
    Spawned s = Spawn(folder.path(), KESTROW_CAPTURE_SIM, row.Args);
    EXPECT_EQ(s.ExitCode, row.ExitCode) << s.Err;
    EXPECT_EQ(s.Out, "");
    if (!row.Err.empty()) {
      EXPECT_EQ(s.Err, row.Err);
    } else {
      EXPECT_NE(s.Err.find("m.json: "), std::string::npos) << s.Err;
    }
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"m.json"});
  }
}

// One drive on a PCI channel at C000h: a file of 49153 records (81 MB),
// long enough in the writing to be caught at it.
const char* const FarDriveMachine = R"({ "pci_bios": { "last_bus": 0 },
  "pci": [ { "bus": 0, "device": 4, "function": 0, "vendor_id": "1095h", "device_id": "3112h",
             "class": "01h", "subclass": "04h", "bars": ["C001h", "C101h", "C201h", "C301h"] } ],
  "channels": [ { "base": "C000h", "drives": [ { "unit": 0, "model": "FAR DISK", "serial": "F0001" } ] } ] })";

// kestrow-capture-sim capturing that machine into folder/out.ide, its output
// thrown away, with preload (if any) as LD_PRELOAD; no core file on SIGQUIT.
pid_t StartCapture(const std::filesystem::path& folder, const char* preload) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(folder.c_str()) != 0) _exit(127);
  rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  if (preload) {
    setenv("LD_PRELOAD", preload, 1);
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
  }
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  dup2(null, 2);
  execl(KESTROW_CAPTURE_SIM, KESTROW_CAPTURE_SIM, "--sim", "m.json", "out.ide", static_cast<char*>(nullptr));
  _exit(127);
}

// Stops the capture once the file it writes into folder holds at least
// bytes; the file's name as the process sees it ("#123 (deleted)" for a
// file with no name). Empty when the capture ended first or took too long.
std::string StopWhenWritten(pid_t pid, const std::filesystem::path& folder, off_t bytes) {
  const std::string prefix = std::filesystem::canonical(folder).string() + "/";
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator(fds, ec)) {
      const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
      struct stat st;
      if (ec || target.rfind(prefix, 0) != 0 || target == prefix + "m.json" || stat(fd.path().c_str(), &st) != 0 ||
          st.st_size < bytes)
        continue;
      kill(pid, SIGSTOP);
      int status = 0;
      waitpid(pid, &status, WUNTRACED);
      if (WIFSTOPPED(status)) return target.substr(prefix.size());
      return "";
    }
    if (waitpid(pid, nullptr, WNOHANG) == pid) return "";
  }
  return "";
}

// A capture killed while its file is being made leaves nothing: not the
// file, not a partial one under another name. Without O_TMPFILE (a FAT
// stick) the hidden name is removed on every signal a program can catch.
TEST(KestrowCapture, AKilledCaptureLeavesNoFile) {
  struct Way {
    const char* Name;
    const char* Preload;
    std::vector<int> Signals;
  };
  const Way ways[] = {
      {"a file with no name (O_TMPFILE)", nullptr, {SIGKILL, SIGTERM, SIGINT, SIGHUP, SIGQUIT}},
      {"a hidden name (no O_TMPFILE)", NO_UNNAMED_FILES, {SIGTERM, SIGINT, SIGHUP, SIGQUIT}},
  };
  struct Moment {
    const char* Name;
    off_t Written;
  };
  const Moment moments[] = {{"as soon as the file is made", 0}, {"1 MB into the writing", 1 << 20}};
  for (const Way& way : ways) {
    for (const Moment& moment : moments) {
      for (int sig : way.Signals) {
        SCOPED_TRACE(std::string(way.Name) + ", " + moment.Name + ", " + strsignal(sig));
        TempFolder folder;
        std::ofstream(folder.path() / "m.json") << FarDriveMachine;
        const pid_t pid = StartCapture(folder.path(), way.Preload);
        const std::string name = StopWhenWritten(pid, folder.path(), moment.Written);
        if (name.empty()) {
          kill(pid, SIGKILL);
          waitpid(pid, nullptr, 0);
          ADD_FAILURE() << "the capture was not caught writing its file";
          continue;
        }
        if (way.Preload)
          EXPECT_EQ(name.rfind(".out.ide.", 0), 0u) << name;
        else
          EXPECT_NE(name.find(" (deleted)"), std::string::npos) << name;
        kill(pid, sig);
        kill(pid, SIGCONT);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "wait status " << status;
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"m.json"});
      }
    }
  }
}
#endif

}  // namespace
