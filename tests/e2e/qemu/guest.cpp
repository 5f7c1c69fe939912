#include "guest.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

namespace fs = std::filesystem;

const char* const SectorZeroMark = "KESTROW-SECTOR-ZERO";
const std::vector<GuestDisk> GuestDisks = {
    {"ide.0", 0, "KESTROW MASTER DISK", "KSN-PM-0001", false, "", SectorZeroMark},
    {"ide.0", 1, "KESTROW SLAVE DISK", "KSN-PS-0002", false},
    {"ide.1", 0, "", "", true},
    {"isaide.0", 0, "KESTROW ISA DISK 100H", "KSN-ISA-0005", false},
};

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv, std::string* output) {
  // Output goes through a file, not a pipe: a tmux server that the command
  // starts keeps the descriptors it inherited, and a pipe would never end.
  char path[] = "/tmp/kestrow-e2e-out.XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return -1;
  unlink(path);
  pid_t pid = fork();
  if (pid < 0) {
    close(fd);
    return -1;
  }
  if (pid == 0) {
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (output) {
    output->clear();
    lseek(fd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) output->append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void AddGuestDrives(std::vector<std::string>& qemu, const std::string& folder, const GuestMachine& machine,
                    const std::string& cdMedium) {
  qemu.insert(qemu.end(), {"-device", "isa-ide,iobase=0x100,iobase2=0x10e,irq=11,id=isaide"});
  for (const std::string& device : machine.Devices) qemu.insert(qemu.end(), {"-device", device});
  int n = 0;
  for (const GuestDisk& d : machine.Disks) {
    std::string id = "d" + std::to_string(n++);
    std::string place = "bus=" + d.Bus + ",unit=" + std::to_string(d.Unit) + ",drive=" + id;
    if (d.Cdrom) {
      if (cdMedium.empty())
        qemu.insert(qemu.end(), {"-drive", "if=none,id=" + id + ",media=cdrom", "-device", "ide-cd," + place});
      else
        qemu.insert(qemu.end(),
                    {"-drive",
                     "if=none,id=" + id + ",media=cdrom,readonly=on,format=raw,file=" + cdMedium,
                     "-device",
                     "ide-cd," + place + ",bootindex=0"});
      continue;
    }
    // Fresh disks each boot; a disk's mark in sector 0 is read back in the
    // guest through the kernel's driver.
    std::string image = d.Image.empty() ? folder + "/" + id + ".img" : d.Image;
    if (d.Image.empty()) {
      std::ofstream img(image, std::ios::binary | std::ios::trunc);
      img << d.Mark;
      img.seekp(8 * 1024 * 1024 - 1);
      img.put('\0');
    }
    qemu.insert(qemu.end(),
                {"-drive",
                 "if=none,id=" + id + ",file=" + image + ",format=raw",
                 "-device",
                 d.Device.empty() ? "ide-hd," + place + ",model=" + d.Model + ",serial=" + d.Serial
                                  : d.Device + ",drive=" + id});
  }
}

std::vector<std::string> Guest::Tmux(std::vector<std::string> args) const {
  std::vector<std::string> argv = {"tmux", "-u", "-L", socket_, "-f", cacheDir_ + "/tmux.conf"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

bool Guest::Has(const std::string& program) const {
  for (const std::string& p : programs_)
    if (fs::path(p).filename() == program) return true;
  return false;
}

bool Guest::Boot(std::string& error, const GuestMachine& machine) {
  binDir_ = Env("KESTROW_E2E_BIN");
  cacheDir_ = Env("KESTROW_E2E_CACHE");
  rigDir_ = Env("KESTROW_E2E_RIG");
  kernelDir_ = Env("KESTROW_KERNEL");
  if (binDir_.empty() || cacheDir_.empty() || rigDir_.empty() || kernelDir_.empty()) {
    error = "KESTROW_E2E_BIN, KESTROW_E2E_CACHE, KESTROW_E2E_RIG and KESTROW_KERNEL must be set (ctest sets them)";
    return false;
  }
  if (!machine.Name.empty()) cacheDir_ += "/" + machine.Name;
  fs::create_directories(cacheDir_);
  std::string out;

  for (const char* name : {"kestrow",
                           "kestrow-replay",
                           "kestrow-capture",
                           "kestrow-rig-probe",
                           "kestrow-bench-probe",
                           "kestrow-bench-timer"}) {
    std::string p = binDir_ + "/" + name;
    if (fs::exists(p)) programs_.push_back(p);
  }
  for (const std::string& name : machine.RigPrograms)
    if (fs::exists(binDir_ + "/" + name)) programs_.push_back(binDir_ + "/" + name);
  // The script fetches the kernel first when it is not there yet.
  std::vector<std::string> mk = {rigDir_ + "/rig/make-initramfs.sh", cacheDir_ + "/initrd.gz", kernelDir_};
  mk.insert(mk.end(), programs_.begin(), programs_.end());
  if (RunProgram(mk, &out) != 0) {
    error = "fetching the kernel or building the initramfs failed:\n" + out;
    return false;
  }

  std::ofstream(cacheDir_ + "/tmux.conf") << "set -g status off\nset -g remain-on-exit on\n";

  RemoveStaleServers();
  peer_ = machine.Peer;
  socket_ = "kestrow-e2e-" + std::to_string(getpid()) + (machine.Name.empty() ? "" : "-" + machine.Name);
  double start = Now();
  if (machine.Peer == GuestPeer::Bochs) {
    if (!StartBochs(error)) return false;
  } else {
    std::ofstream(cacheDir_ + "/qemu.sh") << QemuScript(machine) << "\n";
    if (RunProgram(Tmux({"new-session", "-d", "-x", "80", "-y", "25", "-s", "guest", "sh " + cacheDir_ + "/qemu.sh"}),
                   &out) != 0) {
      error = "tmux new-session failed:\n" + out;
      return false;
    }
  }
  running_ = true;
  // Bochs interprets every instruction: its kernel takes about two minutes.
  const double bootLimitSeconds = machine.Peer == GuestPeer::Bochs ? 900 : 180;
  Screen last;
  if (!WaitFor("guest#", bootLimitSeconds, &last)) {
    error = std::string(PaneDead() ? "the emulator ended" : "the guest shell did not come up in time") +
            "; the console shows:\n" + last.Dump();
    return false;
  }
  bootSeconds_ = Now() - start;
  return true;
}

// QEMU with its serial console on stdio: the tmux pane is the console.
// Fresh disks each boot; a disk's mark in sector 0 is read back in the
// guest through the kernel's driver.
std::string Guest::QemuScript(const GuestMachine& machine) const {
  std::vector<std::string> qemu = {"qemu-system-x86_64",
                                   "-accel",
                                   "tcg",
                                   "-nographic",
                                   "-no-reboot",
                                   "-m",
                                   "256",
                                   "-kernel",
                                   kernelDir_ + "/vmlinuz",
                                   "-initrd",
                                   cacheDir_ + "/initrd.gz",
                                   "-append",
                                   "console=ttyS0 quiet panic=-1"};
  if (!machine.MachineType.empty()) qemu.insert(qemu.end(), {"-M", machine.MachineType});
  AddGuestDrives(qemu, cacheDir_, machine);
  // A guest left behind by a killed run gives up after half an hour.
  std::string script = "exec timeout 1800";
  for (const std::string& a : qemu) script.append(" ").append(Quote(a));
  return script;
}

// Bochs writes its serial port to a terminal it opens by name: the "guest"
// pane holds that terminal in raw mode and is the console the test reads,
// while Bochs itself runs in a second window with its text display.
bool Guest::StartBochs(std::string& error) {
  std::string out;
  if (RunProgram(Tmux({"new-session", "-d", "-x", "80", "-y", "25", "-s", "guest", "stty raw -echo; exec sleep 1800"}),
                 &out) != 0) {
    error = "tmux new-session failed:\n" + out;
    return false;
  }
  RunProgram(Tmux({"display-message", "-p", "-t", "guest", "#{pane_tty}"}), &out);
  const std::string serialTty = out.substr(0, out.find('\n'));
  const std::string dir = cacheDir_ + "/machine";
  if (RunProgram(
          {rigDir_ + "/rig/make-bochs-machine.sh", dir, kernelDir_ + "/vmlinuz", cacheDir_ + "/initrd.gz", serialTty},
          &out) != 0) {
    error = "preparing the Bochs machine failed:\n" + out;
    return false;
  }
  if (RunProgram(Tmux({"new-window", "-d", "-t", "guest", "sh " + Quote(dir + "/bochs.sh")}), &out) != 0) {
    error = "starting Bochs failed:\n" + out;
    return false;
  }
  return true;
}

void Guest::PowerOff() {
  if (!running_) return;
  // The Bochs console pane outlives the emulator; its disks are thrown away,
  // so the server is simply ended.
  if (peer_ == GuestPeer::Qemu) {
    TypeLine("exit");
    for (int i = 0; i < 100 && !PaneDead(); ++i) Sleep(0.1);
  }
  RunProgram(Tmux({"kill-server"}));
  std::error_code ec;
  fs::remove("/tmp/tmux-" + std::to_string(getuid()) + "/" + socket_, ec);
  running_ = false;
}

void Guest::Type(const std::string& text) { RunProgram(Tmux({"send-keys", "-t", "guest", "-l", text})); }

void Guest::Key(const std::string& key) { RunProgram(Tmux({"send-keys", "-t", "guest", key})); }

void Guest::TypeLine(const std::string& text) {
  Type(text);
  Key("Enter");
}

Screen Guest::Capture() {
  std::string out;
  RunProgram(Tmux({"capture-pane", "-p", "-e", "-t", "guest"}), &out);
  Screen s = ParseCapture(out);
  RunProgram(Tmux({"capture-pane", "-p", "-J", "-t", "guest"}), &out);
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    line.erase(line.find_last_not_of(' ') + 1);
    s.Joined.push_back(line);
    start = end + 1;
  }
  return s;
}

void Guest::StartRecording() {
  std::string file = cacheDir_ + "/console.rec";
  fs::remove(file);
  RunProgram(Tmux({"pipe-pane", "-o", "-t", "guest", "cat > " + Quote(file)}));
}

std::string Guest::StopRecording() {
  RunProgram(Tmux({"pipe-pane", "-t", "guest"}));
  Sleep(0.2);  // the cat behind the pipe writes out what it has
  std::ifstream in(cacheDir_ + "/console.rec", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Guest::PaneDead() const {
  std::string out;
  RunProgram(Tmux({"display-message", "-p", "-t", "guest", "#{pane_dead}"}), &out);
  return out.rfind("1", 0) == 0;
}

// Servers of earlier runs that were killed before they could power off
// their guest: the socket names the test process, which is gone.
void Guest::RemoveStaleServers() const {
  fs::path dir = "/tmp/tmux-" + std::to_string(getuid());
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
    std::string name = e.path().filename();
    if (name.rfind("kestrow-e2e-", 0) != 0) continue;
    int pid = std::atoi(name.c_str() + 12);
    if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) {
      RunProgram({"tmux", "-L", name, "kill-server"});
      fs::remove(e.path(), ec);
    }
  }
}

bool Guest::WaitFor(const std::string& needle, double seconds, Screen* last) {
  double end = Now() + seconds;
  for (int polls = 0;; ++polls) {
    Screen s = Capture();
    bool found = s.Find(needle) >= 0;
    if (last) *last = s;
    if (found) return true;
    if (Now() > end || (polls % 20 == 19 && PaneDead())) return false;
    Sleep(0.05);
  }
}

static int StepNumber = 0;

void Guest::Start(const std::string& command) {
  // The step begins once "run" has cleared the screen, taking the previous
  // step's exit line with it: until then the old screen is still shown.
  std::string previous = "[" + std::to_string(StepNumber) + ": exit ";
  TypeLine("KSTEP=" + std::to_string(++StepNumber) + " run " + command);
  if (StepNumber == 1) return;
  double end = Now() + 30;
  while (Capture().Find(previous) >= 0 && Now() < end) Sleep(0.02);
}

StepResult Guest::Finish(double seconds) {
  StepResult result;
  std::string mark = "[" + std::to_string(StepNumber) + ": exit ";
  // A slow serial line (Bochs's) shows the exit line a few characters at a
  // time: it is read once it is whole.
  const std::regex exitLine("exit (\\d+), tty (same|changed)\\]");
  const double end = Now() + seconds;
  for (;;) {
    result.Finished = WaitFor(mark, end - Now(), &result.Shown);
    if (!result.Finished) return result;
    std::smatch m;
    std::string text = result.Shown.Text(result.Shown.Find(mark));
    if (std::regex_search(text, m, exitLine)) {
      result.Exit = std::stoi(m[1]);
      result.TtySame = m[2] == "same";
      return result;
    }
    if (Now() > end) return result;
    Sleep(0.05);
  }
}
