// kestrow-capture-sim as a user runs it: the file it writes, what it
// tells, what it leaves when it cannot capture or is killed.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ata/capture/capture.h"
#include "platform/sim/machine_file/machine_file.h"
#include "platform/sim/model/sim_machine.h"
#include "support/spawn.h"

#ifdef KESTROW_CAPTURE_SIM
namespace {

// The file the in-process capture makes, as bytes: the program's file is
// held against it.
std::vector<uint8_t> CaptureImage() {
  std::vector<uint8_t> image;
  for (uint32_t k = 0; k < CaptureRecordCount(); ++k) {
    const auto* record = reinterpret_cast<const uint8_t*>(CaptureRecord(k));
    if (record)
      image.insert(image.end(), record, record + DriveRecordBytes);
    else
      image.resize(image.size() + DriveRecordBytes, 0);
  }
  return image;
}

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
            "01F0h/1 KESTROW SIMULATED DISK 2 (SIM0002) not captured: the file holds one drive per channel\n"
            "Captured 2 drives into QUINDAX.IDE: 497 records, 820547 bytes; not captured: 01F0h/1 (the file holds "
            "one drive per channel).\n");
  SimReset();
  std::string error;
  ASSERT_TRUE(LoadMachineText(DefaultMachineText, error)) << error;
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

// Every drive the file cannot hold is named, on its line and in the
// summary: here both slaves, each behind its channel's master.
TEST(KestrowCapture, NamesEveryDriveLeftOut) {
  TempFolder folder;
  std::ofstream(folder.path() / "m.json") << R"({ "channels": [
      { "base": "1F0h", "drives": [ { "unit": 0, "model": "PM", "serial": "S1" }, { "unit": 1, "model": "PS", "serial": "S2" } ] },
      { "base": "170h", "drives": [ { "unit": 0, "model": "SM", "serial": "S3" }, { "unit": 1, "model": "SS\u001b", "serial": "" } ] } ] })";
  Spawned s = Spawn(folder.path(), KESTROW_CAPTURE_SIM, {"--sim", "m.json", "four.ide"});
  EXPECT_EQ(s.ExitCode, 0) << s.Err;
  EXPECT_EQ(s.Out,
            "01F0h/0  record 496  PM (S1)\n"
            "0170h/0  record 368  SM (S3)\n"
            "01F0h/1 PS (S2) not captured: the file holds one drive per channel\n"
            "0170h/1 SS. () not captured: the file holds one drive per channel\n"
            "Captured 2 drives into four.ide: 497 records, 820547 bytes; not captured: 01F0h/1, 0170h/1 (the file "
            "holds one drive per channel).\n");
}

// A drive the kernel reaches has no base port for its record: each is
// identified and named, the USB stick without an ATA drive is not.
TEST(KestrowCapture, NamesEveryKernelDriveLeftOut) {
  TempFolder folder;
  std::ofstream(folder.path() / "m.json") << R"({ "channels": [
      { "base": "1F0h", "drives": [ { "unit": 0, "model": "PM", "serial": "S1" } ] } ],
      "kernel_disks": [ { "name": "sda", "drive": { "model": "AHCI ONE", "serial": "K1" } }, { "name": "sdb", "bus": "usb" },
                        { "name": "sdc", "bus": "usb", "drive": { "model": "DOCKED", "serial": "K3" } } ] })";
  Spawned s = Spawn(folder.path(), KESTROW_CAPTURE_SIM, {"--sim", "m.json", "k.ide"});
  EXPECT_EQ(s.ExitCode, 0) << s.Err;
  EXPECT_EQ(
      s.Out,
      "01F0h/0  record 496  PM (S1)\n"
      "sda AHCI ONE (K1) not captured: reached through the kernel, and the file holds drives by their base port\n"
      "sdc DOCKED (K3) not captured: reached through the kernel, and the file holds drives by their base port\n"
      "Captured 1 drive into k.ide: 497 records, 820547 bytes; not captured: sda, sdc (reached through the kernel, "
      "and the file holds drives by their base port).\n");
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
      // A locked-down kernel closes every port: the drive on one stays silent.
      {"under lockdown",
       R"({ "lockdown": "integrity", "channels": [ { "base": "1F0h", "drives": [ { "unit": 0 } ] } ] })",
       {"--sim", "m.json", "out.ide"},
       1,
       "kestrow-capture-sim: the kernel is locked down (Secure Boot), which closes every I/O port: no drive can be "
       "captured; turn Secure Boot off to capture; nothing written\n"},
      {"a bad machine file", "{ \"chanels\": [] }", {"--sim", "m.json", "out.ide"}, 2, ""},
      {"no such folder",
       "{}",
       {"--sim", "m.json", "nowhere/out.ide"},
       1,
       "kestrow-capture-sim: there is no folder nowhere to write out.ide into\n"},
      // The names as the user gave them, their control bytes escaped.
      {"no such folder, its name a control sequence",
       "{}",
       {"--sim", "m.json", "\x1b[2J/out\a.ide"},
       1,
       "kestrow-capture-sim: there is no folder \\x1b[2J to write out\\x07.ide into\n"},
      {"an unknown option",
       "{}",
       {"--sim", "m.json", "-f"},
       2,
       "kestrow-capture-sim: unknown option \"-f\"; see kestrow-capture-sim --help\n"},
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

// A file name is the user's text: every line that shows it escapes what
// could act on the terminal, as the other programs do.
TEST(KestrowCapture, FileNamesCannotActOnTheTerminal) {
  TempFolder folder;
  std::ofstream(folder.path() / "m.json") << R"({ "channels": [ { "base": "1F0h", "drives": [ { "unit": 0 } ] } ] })";
  std::filesystem::create_directory(folder.path() / "d\x1b[7m");
  struct Row {
    std::vector<std::string> Args;
    int ExitCode;
    std::string OutEnd;
    std::string Err;
  } rows[] = {
      {{"--sim", "m.json", "no\x1b]0;T\x07/out\x1b[2J.ide"},
       1,
       "",
       R"(kestrow-capture-sim: there is no folder no\x1b]0;T\x07 to write out\x1b[2J.ide into)"
       "\n"},
      {{"--sim", "m.json", "d\x1b[7m"},
       1,
       "",
       R"(kestrow-capture-sim: d\x1b[7m is a directory; give the name of the file to write)"
       "\n"},
      {{"--sim", "m.json", "ok\x1b[7mINV"},
       0,
       R"(Captured 1 drive into ok\x1b[7mINV: 497 records, 820547 bytes.)"
       "\n",
       ""},
      {{"--sim", "m.json", "ok\x1b[7mINV"},
       1,
       "",
       R"(kestrow-capture-sim: ok\x1b[7mINV already exists; give --force to replace it, or another file name)"
       "\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.Args));
    Spawned s = Spawn(folder.path(), KESTROW_CAPTURE_SIM, row.Args);
    EXPECT_EQ(s.ExitCode, row.ExitCode) << s.Err;
    EXPECT_GE(s.Out.size(), row.OutEnd.size());
    EXPECT_EQ(s.Out.substr(s.Out.size() - std::min(s.Out.size(), row.OutEnd.size())), row.OutEnd);
    EXPECT_EQ(s.Err, row.Err);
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
}  // namespace
#endif
