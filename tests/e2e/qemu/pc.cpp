/*
 * Runs a virtual PC as a child process and lets a test watch and drive it. Start turns a PcSetup
 * into a QEMU command line, forks and connects to the monitor socket; screen reads, keys and stick
 * changes then go through that connection, while serial output comes from a file in the scenario's
 * folder. The waiting methods poll until their condition holds, time runs out or QEMU ends. They
 * share the process id, which is above 0 only while a child is still to be reaped.
 */
#include "pc.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "guest.h"
#include "pc_keyboard.h"

namespace fs = std::filesystem;

namespace {

// UEFI firmware (Debian's ovmf): the code read-only, a copy of the
// variable store per boot. Secure Boot is off in the plain build; the
// secboot build's store with Microsoft's keys enrolled turns it on.
const char* const OvmfCode = "/usr/share/OVMF/OVMF_CODE_4M.fd";
const char* const OvmfVars = "/usr/share/OVMF/OVMF_VARS_4M.fd";
const char* const OvmfSecureBootCode = "/usr/share/OVMF/OVMF_CODE_4M.secboot.fd";
const char* const OvmfMicrosoftKeysVars = "/usr/share/OVMF/OVMF_VARS_4M.ms.fd";
// GRUB on OVMF runs out of memory loading the kernel with 256 MB.
constexpr int BiosMemoryMb = 256;
constexpr int UefiMemoryMb = 512;

// The capture stick's USB device, for pulling it out.
const char* const CaptureStickId = "capturestick";

// How long a key stays down.
constexpr int KeyHoldMs = 30;

// The steady clock keeps deadlines right when the system's time is changed.
double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// A file that cannot be opened reads as empty text, so a poll may begin before QEMU has made it.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Returns an empty string on failure, with the reason in error. What is already under that name is
// deleted, so two running scenarios must not share one.
std::string Pc::Folder(const std::string& name, std::string& error) {
  const char* cache = std::getenv("KESTROW_E2E_CACHE");
  if (!cache || !*cache) {
    error = "KESTROW_E2E_CACHE must be set (ctest sets it)";
    return "";
  }
  std::string folder = std::string(cache) + "/" + name;
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  if (ec) error = "cannot make " + folder + ": " + ec.message();
  return ec ? "" : folder;
}

// Returns once the monitor answers, not once the guest is up. Stop an earlier QEMU of this object
// first, as its process id is overwritten here.
bool Pc::Start(const std::string& folder, const PcSetup& setup, std::string& error) {
  const char* imageEnv = std::getenv("KESTROW_IMAGE");
  std::string image = !setup.image.empty() ? setup.image : imageEnv ? imageEnv : "";
  bool network = !setup.netbootFolder.empty() || !setup.tap.empty();
  if (!network && (image.empty() || !fs::exists(image))) {
    error = "no boot image at KESTROW_IMAGE (" + image + "): make image builds it";
    return false;
  }
  folder_ = folder;
  bool secureBoot = setup.firmware == Firmware::UefiSecureBoot;
  bool uefi = setup.firmware == Firmware::Uefi || secureBoot;
  bool usbKeyboard = setup.keyboard == Keyboard::UsbOnly;
  // Secure Boot takes q35 with SMM whatever the setup's machine says. For a USB keyboard alone the
  // PS/2 controller is switched off, so the default becomes "pc,i8042=off".
  std::string machine = secureBoot ? "q35,smm=on" : setup.machine.empty() ? "pc" : setup.machine;
  if (usbKeyboard) machine += ",i8042=off";
  std::vector<std::string> qemu = {"qemu-system-x86_64",
                                   "-accel",
                                   "tcg",
                                   "-machine",
                                   machine,
                                   "-m",
                                   std::to_string(uefi ? UefiMemoryMb : BiosMemoryMb),
                                   "-display",
                                   "none",
                                   "-vga",
                                   "std",
                                   "-no-reboot",
                                   "-qmp",
                                   "unix:" + folder + "/qmp.sock,server=on,wait=off",
                                   "-serial",
                                   "file:" + folder + "/serial.log"};
  if (uefi) {
    const char* code = secureBoot ? OvmfSecureBootCode : OvmfCode;
    const char* vars = secureBoot ? OvmfMicrosoftKeysVars : OvmfVars;
    std::error_code ec;
    // The firmware writes to this store while it runs. Overwriting gives a second start in the
    // same folder fresh variables too.
    fs::copy_file(vars, folder + "/OVMF_VARS.fd", fs::copy_options::overwrite_existing, ec);
    if (ec) {
      error = std::string("cannot copy the UEFI variable store ") + vars + ": " + ec.message() + " (install ovmf)";
      return false;
    }
    // The flash is writable only from SMM, so the guest cannot change the keys.
    if (secureBoot) qemu.insert(qemu.end(), {"-global", "driver=cfi.pflash01,property=secure,value=on"});
    qemu.insert(qemu.end(),
                {"-drive",
                 std::string("if=pflash,format=raw,readonly=on,file=") + code,
                 "-drive",
                 "if=pflash,format=raw,file=" + folder + "/OVMF_VARS.fd"});
  }
  // A tap device wins over the netboot folder when both are set; the folder and boot file are then
  // not used.
  if (network)
    qemu.insert(qemu.end(),
                {"-netdev",
                 setup.tap.empty() ? "user,id=net0,tftp=" + setup.netbootFolder + ",bootfile=" + setup.netbootFile
                                   : "tap,id=net0,ifname=" + setup.tap + ",script=no,downscript=no",
                 "-device",
                 setup.nic + ",netdev=net0,bootindex=0" + (setup.mac.empty() ? "" : ",mac=" + setup.mac),
                 "-boot",
                 "n"});
  else
    qemu.insert(qemu.end(), {"-nic", "none"});
  if (!setup.systemInfo.empty()) qemu.insert(qemu.end(), {"-smbios", "type=1," + setup.systemInfo});
  bool stick = setup.bootFrom == BootFrom::UsbStick && !network;
  AddGuestDrives(qemu, folder, {setup.disks, setup.devices}, stick || network ? "" : image);
  // The USB devices below name the bus xhci.0, so their controller has to come before them.
  // PlugCaptureStick needs that bus as well.
  if (stick || usbKeyboard || !setup.captureStick.empty()) qemu.insert(qemu.end(), {"-device", "qemu-xhci,id=xhci"});
  // The image written to a stick; what the PC writes to it is kept apart.
  if (stick)
    qemu.insert(qemu.end(),
                {"-drive",
                 "if=none,id=bootstick,format=raw,snapshot=on,file=" + image,
                 "-device",
                 "usb-storage,bus=xhci.0,drive=bootstick,bootindex=0"});
  if (!setup.captureStick.empty()) {
    qemu.insert(qemu.end(), {"-drive", "if=none,id=capturedisk,format=raw,file=" + setup.captureStick});
    // With UAS the disk is a SCSI device on the bus "capturestick.0". Either way the id belongs to
    // the USB device, so UnplugCaptureStick pulls both kinds by the same name.
    if (setup.captureStickProtocol == StickProtocol::Uas)
      qemu.insert(qemu.end(),
                  {"-device",
                   std::string("usb-uas,bus=xhci.0,id=") + CaptureStickId,
                   "-device",
                   std::string("scsi-hd,bus=") + CaptureStickId + ".0,drive=capturedisk"});
    else
      qemu.insert(qemu.end(),
                  {"-device", std::string("usb-storage,bus=xhci.0,drive=capturedisk,id=") + CaptureStickId});
  }
  if (usbKeyboard) qemu.insert(qemu.end(), {"-device", "usb-kbd,bus=xhci.0"});

  std::string log = folder + "/qemu.log";
  started_ = Now();
  qemu_ = fork();
  if (qemu_ < 0) {
    error = "cannot start QEMU: fork failed";
    return false;
  }
  if (qemu_ == 0) {
    // QEMU ends with the test, however the test ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Both output streams go to the log, which the parent quotes when the monitor does not
    // connect.
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    // The pointers refer to the strings in qemu, which must stay unchanged until execvp; the null
    // ends the list.
    std::vector<char*> args;
    for (std::string& a : qemu) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. _exit skips the exit handlers and buffered output that the
    // child inherited from the test.
    _exit(127);
  }
  if (!monitor_.Connect(folder + "/qmp.sock", 30, error)) {
    error += "; QEMU says: " + ReadFile(log);
    Stop();
    return false;
  }
  return true;
}

// May be called repeatedly, and the destructor does so. The check matters because kill with -1
// would signal every process the user may signal; waitpid then clears the zombie.
void Pc::Stop() {
  monitor_.Close();
  if (qemu_ > 0) {
    kill(qemu_, SIGKILL);
    waitpid(qemu_, nullptr, 0);
  }
  qemu_ = -1;
}

// Also reaps a QEMU that has ended. Its process id may be reused from then on, so it is forgotten
// here and Stop cannot kill a stranger.
bool Pc::Running() {
  if (qemu_ <= 0) return false;
  if (waitpid(qemu_, nullptr, WNOHANG) == qemu_) qemu_ = -1;
  return qemu_ > 0;
}

double Pc::Seconds() const { return Now() - started_; }

// 2000 halfwords are 80 x 25 cells of two bytes each.
Screen Pc::TextScreen() { return ParseVideoMemory(monitor_.Human("xp /2000xh 0xb8000")); }

// The screen is read before the deadline is checked, so even 0 seconds gives one look. On failure
// last holds the final screen read, for the test's message.
bool Pc::WaitForText(const std::function<bool(const Screen&)>& shown, double seconds, Screen* last) {
  double end = Now() + seconds;
  for (;;) {
    Screen s = TextScreen();
    if (last) *last = s;
    if (shown(s)) return true;
    if (Now() > end || !Running()) return false;
    Sleep(0.1);
  }
}

bool Pc::WaitForText(const std::string& needle, double seconds, Screen* last) {
  return WaitForText([&](const Screen& s) { return s.Find(needle) >= 0; }, seconds, last);
}

// A failed dump gives a default Screen rather than an error, so WaitForCells just looks again.
Screen Pc::FramebufferCells() {
  std::string file = folder_ + "/screen.ppm";
  nlohmann::json ignored;
  std::string error;
  if (!monitor_.Command("screendump", {{"filename", file}}, ignored, error)) return Screen();
  return ParseFramebuffer(ReadFile(file));
}

bool Pc::WaitForCells(int row, const std::string& markup, double seconds, Screen* last) {
  double end = Now() + seconds;
  for (;;) {
    Screen s = FramebufferCells();
    if (last) *last = s;
    if (CellColoursMatch(s, row, markup)) return true;
    if (Now() > end || !Running()) return false;
    Sleep(0.25);
  }
}

// Keys in one command are held down together, which makes a combination. The reply is dropped, so
// a refused key shows only in what the PC does.
void Pc::SendKeys(const std::vector<std::string>& qcodes) {
  nlohmann::json keys = nlohmann::json::array();
  for (const std::string& k : qcodes) keys.push_back({{"type", "qcode"}, {"data", k}});
  nlohmann::json ignored;
  std::string error;
  monitor_.Command("send-key", {{"keys", keys}, {"hold-time", KeyHoldMs}}, ignored, error);
}

// A character without a key is skipped silently. Each other one is a command of its own: "A" goes
// out as shift and a together.
void Pc::Type(const std::string& text) {
  for (char c : text) {
    std::string key;
    bool shift = false;
    if (!QemuKeyFor(c, key, shift)) continue;
    if (shift)
      SendKeys({"shift", key});
    else
      SendKeys({key});
  }
}

// Splits at the hyphens: "ctrl-c" becomes "ctrl" and "c", pressed together.
void Pc::Key(const std::string& keys) {
  std::vector<std::string> qcodes;
  std::istringstream in(keys);
  for (std::string k; std::getline(in, k, '-');) qcodes.push_back(k);
  SendKeys(qcodes);
}

bool Pc::UnplugCaptureStick(std::string& error) {
  nlohmann::json ignored;
  return monitor_.Command("device_del", {{"id", CaptureStickId}}, ignored, error);
}

// Opens the image as a block node, then attaches a stick to it; if the first step fails, the
// second is not tried. The stick reuses the capture stick's id, so the earlier one must be gone,
// while disks are numbered "pluggeddisk1", "pluggeddisk2" across all PCs of the test process.
bool Pc::PlugCaptureStick(const std::string& path, bool readOnly, std::string& error) {
  // A disk of a name of its own: the pulled stick's may still be going.
  static int plugged = 0;
  std::string disk = "pluggeddisk" + std::to_string(++plugged);
  nlohmann::json ignored;
  return monitor_.Command("blockdev-add",
                          {{"driver", "raw"},
                           {"node-name", disk},
                           {"read-only", readOnly},
                           {"file", {{"driver", "file"}, {"filename", path}}}},
                          ignored,
                          error) &&
         monitor_.Command("device_add",
                          {{"driver", "usb-storage"}, {"bus", "xhci.0"}, {"drive", disk}, {"id", CaptureStickId}},
                          ignored,
                          error);
}

std::string Pc::Monitor(const std::string& command) { return monitor_.Human(command); }

std::string Pc::Serial() const { return ReadFile(folder_ + "/serial.log"); }

bool Pc::WaitForSerial(const std::string& needle, double seconds) {
  double end = Now() + seconds;
  for (;;) {
    if (Serial().find(needle) != std::string::npos) return true;
    // The last read catches text written between the check above and QEMU's end.
    if (Now() > end || !Running()) return Serial().find(needle) != std::string::npos;
    Sleep(0.1);
  }
}

// True means that the process is gone, whatever ended it. As QEMU runs with -no-reboot, a guest
// that resets also counts.
bool Pc::WaitForPowerOff(double seconds) {
  double end = Now() + seconds;
  while (Running()) {
    if (Now() > end) return false;
    Sleep(0.1);
  }
  return true;
}
