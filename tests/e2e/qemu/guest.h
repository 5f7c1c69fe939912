#pragma once
// The test guest: a Linux kernel booted by qemu-system-x86_64 (TCG) from a
// busybox initramfs that carries the static kestrow programs, with QEMU's
// IDE disks attached, its serial console in an 80x25 tmux pane. The test
// types into the pane and reads it back with its colours.
//
// The kernel is Debian's, the one the package linux-image-amd64 depends
// on, fetched once with apt-get download into the build's kernel/ folder
// (KESTROW_KERNEL), which the boot image shares. The IDE PC's disks
// (GuestDisks): a disk as primary master and one as slave, an ATAPI CD
// drive as secondary master, and a disk on an ISA IDE controller at
// 100h/10Eh.
#include <string>
#include <vector>

#include "screen.h"

// Runs argv, waits, returns the exit status (-1 if it could not run);
// stdout and stderr go to *output when given.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

struct GuestDisk {
  std::string Bus;  // QEMU IDE bus: "ide.0", "ide.1", or the ISA controller's
  int Unit;
  std::string Model;
  std::string Serial;
  bool Cdrom;
  // A disk on another controller: the QEMU device that takes the drive
  // (Bus and Unit then unused), e.g. "scsi-hd,bus=raid.0".
  std::string Device = "";
  std::string Mark = "";  // the first bytes of its sector 0
  // A disk image of its own (raw), written to in place, for a fresh one.
  std::string Image = "";
};

// What kestrow should find in the guest.
extern const std::vector<GuestDisk> GuestDisks;
// The first bytes of the primary master's sector 0.
extern const char* const SectorZeroMark;

// The PC the guest runs on: QEMU, or Bochs booting the same kernel and
// initramfs from an ISOLINUX CD on its secondary channel, with the disks
// that rig/make-bochs-machine.sh gives it.
enum class GuestPeer { Qemu, Bochs };

// A PC for the guest: its disks and the QEMU devices besides them (a
// controller that disks sit on comes first). A second PC booted beside the
// first has a name, for a cache folder and a tmux server of its own.
struct GuestMachine {
  std::vector<GuestDisk> Disks;
  std::vector<std::string> Devices;
  std::string Name = "";
  GuestPeer Peer = GuestPeer::Qemu;
  // QEMU's machine type ("q35"); empty: its default PC (i440FX, PIIX IDE).
  std::string MachineType = "";
  // The rig's programs from the binary folder that this PC's guest carries
  // besides the live programs ("kestrow-usb-bridge").
  std::vector<std::string> RigPrograms = {};
};

// Adds QEMU's options for a guest machine's drives: fresh disk images in
// folder, the ISA IDE controller at 100h/10Eh and the machine's devices,
// and its ATAPI drive, empty or with cdMedium in it as the drive the
// firmware boots from.
void AddGuestDrives(std::vector<std::string>& qemu, const std::string& folder, const GuestMachine& machine,
                    const std::string& cdMedium = "");

struct StepResult {
  bool Finished = false;  // the step printed its exit line in time
  int Exit = -1;
  bool TtySame = false;
  Screen Shown;
};

class Guest {
 public:
  // Fetches the kernel if needed, builds the initramfs with the programs
  // found in the binary folder, boots the guest and waits for its shell.
  // On failure returns false with the reason in error.
  bool Boot(std::string& error) { return Boot(error, {GuestDisks, {}}); }
  bool Boot(std::string& error, const GuestMachine& machine);
  void PowerOff();

  bool Has(const std::string& program) const;

  // Types text and Enter at the guest shell (or at a program's prompt).
  void TypeLine(const std::string& text);
  void Type(const std::string& text);
  // tmux key names: "Enter", "C-c".
  void Key(const std::string& key);

  Screen Capture();

  // Records every byte the console receives from now on (tmux pipe-pane)
  // until StopRecording, which returns them.
  void StartRecording();
  std::string StopRecording();
  // Polls the screen until it shows needle or the time runs out.
  bool WaitFor(const std::string& needle, double seconds, Screen* last = nullptr);

  // Starts "run COMMAND" in the guest (a clean screen, then the command).
  void Start(const std::string& command);
  // Waits for the exit line of the step started last.
  StepResult Finish(double seconds);
  StepResult Run(const std::string& command, double seconds) {
    Start(command);
    return Finish(seconds);
  }

  // Seconds from starting the emulator to the guest's shell prompt.
  double BootSeconds() const { return bootSeconds_; }
  // The folder the guest's images, scripts and logs are kept in.
  const std::string& CacheDir() const { return cacheDir_; }

 private:
  std::vector<std::string> Tmux(std::vector<std::string> args) const;
  bool PaneDead() const;
  void RemoveStaleServers() const;
  std::string QemuScript(const GuestMachine& machine) const;
  bool StartBochs(std::string& error);
  std::string binDir_, cacheDir_, kernelDir_, rigDir_, socket_;
  std::vector<std::string> programs_;
  GuestPeer peer_ = GuestPeer::Qemu;
  bool running_ = false;
  double bootSeconds_ = 0;
};
