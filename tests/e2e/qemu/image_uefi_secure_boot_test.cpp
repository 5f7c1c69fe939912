// The boot image written to a USB stick, on UEFI PCs with Secure Boot on
// and Microsoft's keys enrolled (OVMF's secboot build, q35 with SMM): the
// firmware takes Debian's signed shim, shim the signed GRUB, GRUB the
// signed kernel, and the kernel starts locked down. Kestrow then asks for
// no I/O port and reaches the drives through the kernel: on one PC two
// disks on the AHCI controller, on another two on a PIIX IDE controller,
// which the image hands to libata's ata_piix under Secure Boot.
//
// Each PC boots once. The run at boot is answered on its drive prompt,
// found by its colours on the framebuffer; then the menu's shell turns on
// the kernel's trace of the program's ioperm, iopl and SG_IO calls, runs
// Kestrow again and, as the framebuffer gives no characters to a screen
// dump, copies the console's text (/dev/vcs1), the lockdown mode and the
// trace to the serial line. The tests of a PC run in this order.
//
// The firmware is OVMF_CODE_4M.secboot.fd, read-only, with a copy of the
// variable store OVMF_VARS_4M.ms.fd, on -M q35,smm=on (the flash writable
// from SMM only). The serial line carries the EFI stub's "UEFI Secure Boot
// is enabled"; the trace's events are sys_enter_ioperm, sys_enter_iopl and
// sys_enter_ioctl filtered to SG_IO (cmd == 0x2285). Each shell step
// writes a mark to the serial line before the next is typed. The lockdown
// reads "none [integrity] confidentiality"; the screen shows the lockdown
// line under "Please wait...", both disks as 5 and 6 (sda, sdb) and QEMU's
// refusal of the switch; both runs end with exit code 0; the trace holds
// Kestrow's SG_IO calls and not one ioperm or iopl. Power off from the menu
// ends QEMU. An image whose UEFI chain is not signed stops in the firmware
// and fails here.
//
// The IDE PC's controller is a PIIX4 (-device piix4-ide at 00:10.0),
// reached through ata_piix. OVMF turns on the IDE decode only for the
// PIIX4 of an i440FX board, and lockdown forbids the guest to write
// configuration space, so the test writes it through the monitor once the
// firmware has started the boot loader, as a PC's firmware does for its
// own controller. The kernel numbers the master and the slave in either
// order.
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "image_scenario.h"

namespace {

const char* const LockedDownLine =
    "the kernel is locked down (Secure Boot): drives on IDE ports are reached through the kernel's drivers";
const char* const RefusalText = "Enable/disable Automatic Off-line subcommand is not supported !";

// A shell command and the mark it writes to the serial line when done.
// One at a time: QEMU drops the keys typed far ahead of the guest.
struct ShellStep {
  std::string Command;
  std::string Mark;
};

// The shell's steps before the second run: tracefs, the three system calls
// (ioctl only for SG_IO, 2285h), then the screen cleared and Kestrow run,
// its exit code to the serial line after it.
const std::vector<ShellStep> TraceSteps = {
    {"mount -t tracefs tracefs /sys/kernel/tracing; cd /sys/kernel/tracing/events/syscalls; echo T1 >/dev/ttyS0",
     "T1"},
    {"echo 'cmd == 0x2285' > sys_enter_ioctl/filter; echo T2 >/dev/ttyS0", "T2"},
    {"for c in ioperm iopl ioctl; do echo 1 > sys_enter_$c/enable; done; cd /; echo T3 >/dev/ttyS0", "T3"},
    {"clear; echo CLEARED >/dev/ttyS0; kestrow; echo \"KESTROW $?\" >/dev/ttyS0", "CLEARED"},
};

// What the shell sends to the serial line after the run, between two
// marks: the console's size ("rows columns"), its characters row after row
// without line ends, the kernel's lockdown modes, and the trace's events.
const std::vector<ShellStep> DumpSteps = {
    {"{ echo SCREEN; stty size; cat /dev/vcs1; echo; cat /sys/kernel/security/lockdown; echo END1; } >/dev/ttyS0",
     "\nEND1"},
    {"{ echo TRACE; grep -v '^#' /sys/kernel/tracing/trace; echo END2; } >/dev/ttyS0", "\nEND2"},
};

// The framebuffer's row that shows the drive prompt's colours, or -1.
int PromptRow(const Screen& cells) {
  for (int row = 0; row < Screen::Rows; ++row)
    if (CellColoursMatch(cells, row, Prompt)) return row;
  return -1;
}

// One Secure Boot PC for a suite: Suite names its folder (Name) and its
// setup (Setup).
template <typename Suite>
class SecureBootPc : public ImageBoot<Suite> {
 protected:
  using Base = ImageBoot<Suite>;

  static void SetUpTestSuite() {
    std::string& error = Base::BootError_;
    Pc& pc = Base::ThePc;
    std::string folder = Pc::Folder(Suite::Name, error);
    if (folder.empty() || !pc.Start(folder, Suite::Machine(), error) || !Suite::AsTheFirmwareLeavesIt(pc, error))
      return;
    if (!WaitForPrompt(BootSeconds, error)) return;
    std::printf("[ image    ] UEFI with Secure Boot, %s: drive prompt %.1f s after QEMU started\n", Suite::Name,
                pc.Seconds());
    pc.Type("5\r");
    if (!pc.WaitForSerial(EndLine("kestrow", 0), RunSeconds)) {
      error = "the run at boot did not end with exit code 0; the serial line shows:\n" + pc.Serial();
      return;
    }
    // The menu's shell; keys typed ahead wait in the console.
    pc.Type("3");
    // The first run's prompt stays on the screen until the shell clears it.
    if (!RunSteps(TraceSteps, error) || !WaitForPrompt(RunSeconds, error)) return;
    pc.Type("6\r");
    if (!pc.WaitForSerial("KESTROW ", RunSeconds)) {
      error = "the traced run did not end; the serial line shows:\n" + pc.Serial();
      return;
    }
    if (!RunSteps(DumpSteps, error)) return;
    std::printf("[ image    ] UEFI with Secure Boot, %s: both runs and the dump %.1f s after QEMU started\n",
                Suite::Name, pc.Seconds());
    std::string serial = pc.Serial();
    size_t from = serial.rfind("SCREEN\r\n");
    Dump = from == std::string::npos ? "" : serial.substr(from + 8);
  }

  static bool RunSteps(const std::vector<ShellStep>& steps, std::string& error) {
    for (const ShellStep& step : steps) {
      Base::ThePc.Type(step.Command + "\r");
      if (!Base::ThePc.WaitForSerial(step.Mark, RunSeconds)) {
        error = "the shell did not end \"" + step.Command + "\"; the framebuffer's cells show:\n" +
                Base::ThePc.FramebufferCells().Dump() + "\nthe serial line:\n" + Base::ThePc.Serial();
        return false;
      }
    }
    return true;
  }

  static bool WaitForPrompt(double seconds, std::string& error) {
    Screen last;
    auto shown = [&](const Screen& cells) { return PromptRow(cells) >= 0; };
    for (double waited = 0; waited < seconds; waited += 0.5) {
      last = Base::ThePc.FramebufferCells();
      if (shown(last)) return true;
      if (!Base::ThePc.Running()) break;
      usleep(500000);
    }
    error = "no drive prompt in time; the framebuffer's cells show:\n" + last.Dump() + "\nthe serial line:\n" +
            Base::ThePc.Serial();
    return false;
  }

  // The console's characters as the dump gives them, row after row: a line
  // the console wrapped is whole in it.
  static std::string ScreenText(int& columns) {
    int rows = 0;
    size_t text = Dump.find("\r\n");
    if (std::sscanf(Dump.c_str(), "%d %d", &rows, &columns) != 2 || text == std::string::npos) return "";
    return Dump.substr(text + 2, size_t(rows) * size_t(columns));
  }

  // The kernel's trace of the traced run: one event a line.
  static std::string Trace() {
    size_t from = Dump.find("TRACE\r\n");
    size_t to = Dump.rfind("\r\nEND2");
    return from == std::string::npos || to == std::string::npos || to < from ? "" : Dump.substr(from, to - from);
  }

  // The checks each PC makes, on its two disks' models and serials.
  static void KernelStartedLockedDown() {
    // The kernel's EFI stub, on the firmware's console (which OVMF copies
    // to the serial line), and the kernel's own lockdown.
    EXPECT_NE(Base::ThePc.Serial().find("EFI stub: UEFI Secure Boot is enabled."), std::string::npos)
        << Base::ThePc.Serial();
    EXPECT_NE(Dump.find("none [integrity] confidentiality"), std::string::npos) << Dump;
  }

  static void DrivesListedThroughTheKernel(const std::vector<GuestDisk>& disks) {
    int columns = 0;
    const std::string text = ScreenText(columns);
    ASSERT_GT(columns, Screen::Columns) << Dump;
    EXPECT_EQ(text.substr(0, 12), "Kestrow v1.0") << Dump;
    // The line under "Please wait...", as Kestrow's 80-column screen wraps
    // it on the wider console; then the drives: the kernel's, numbered on
    // from the four legacy port slots, which stay silent.
    const std::string wrapped = std::string(LockedDownLine).substr(0, Screen::Columns) +
                                std::string(size_t(columns - Screen::Columns), ' ') +
                                std::string(LockedDownLine).substr(Screen::Columns);
    const size_t line = text.find(wrapped);
    EXPECT_NE(line, std::string::npos) << Dump;
    EXPECT_LT(text.find("Please wait..."), line) << Dump;
    EXPECT_LT(line, text.find(" 5) sd")) << Dump;
    EXPECT_NE(text.find(" 6) sd"), std::string::npos) << Dump;
    // The kernel numbers two disks of one channel in the order its probes
    // end, which may be either.
    for (const GuestDisk& disk : disks) {
      const std::regex listed(R"( [56]\) sd[a-z]\. )" + disk.Model + " \\(" + disk.Serial + "\\)");
      EXPECT_TRUE(std::regex_search(text, listed)) << disk.Model << "\n" << Dump;
    }
    EXPECT_EQ(text.find("No IDE drives found"), std::string::npos) << Dump;
    // Drive 6 chosen: its SMART data came back through the kernel, and
    // QEMU's drive lacks the switch.
    EXPECT_NE(text.find(RefusalText), std::string::npos) << Dump;
  }

  static void BothRunsEndedWithExitCode0() {
    EXPECT_NE(Base::ThePc.Serial().find(EndLine("kestrow", 0)), std::string::npos) << Base::ThePc.Serial();
    EXPECT_NE(Base::ThePc.Serial().find("KESTROW 0\r\n"), std::string::npos) << Base::ThePc.Serial();
  }

  static void NoPortAskedFor() {
    const std::string trace = Trace();
    // The trace worked: the program's SG_IO calls are in it.
    EXPECT_NE(trace.find("kestrow"), std::string::npos) << trace;
    EXPECT_NE(trace.find("sys_ioctl("), std::string::npos) << trace;
    EXPECT_EQ(trace.find("sys_ioperm("), std::string::npos) << trace;
    EXPECT_EQ(trace.find("sys_iopl("), std::string::npos) << trace;
  }

  static void PowerOff() {
    Base::ThePc.Type("exit\r");
    Base::ThePc.Type("4");
    EXPECT_TRUE(Base::ThePc.WaitForPowerOff(RunSeconds)) << Base::ThePc.Serial();
  }

  static inline std::string Dump;
};

const std::vector<GuestDisk> AhciDisks = {
    {"ide.0", 0, "KESTROW AHCI DISK 1", "KSN-AHCI-0001", false},
    {"ide.1", 0, "KESTROW AHCI DISK 2", "KSN-AHCI-0002", false},
};

// Master and slave on the primary channel of a PIIX4 IDE controller.
const std::vector<GuestDisk> PiixDisks = {
    {"piix.0", 0, "KESTROW PIIX MASTER", "KSN-PIIX-0001", false},
    {"piix.0", 1, "KESTROW PIIX SLAVE", "KSN-PIIX-0002", false},
};

class ImageUefiSecureBootUsb : public SecureBootPc<ImageUefiSecureBootUsb> {
 public:
  static constexpr const char* Name = "image-uefi-secure-boot-usb";
  static PcSetup Machine() { return {Firmware::UefiSecureBoot, BootFrom::UsbStick, Keyboard::Ps2, "", AhciDisks}; }
  static bool AsTheFirmwareLeavesIt(Pc&, std::string&) { return true; }
};

TEST_F(ImageUefiSecureBootUsb, TheKernelStartedUnderSecureBoot) { KernelStartedLockedDown(); }
TEST_F(ImageUefiSecureBootUsb, TheAhciDrivesAreListedThroughTheKernel) { DrivesListedThroughTheKernel(AhciDisks); }
TEST_F(ImageUefiSecureBootUsb, BothRunsEndedWithExitCode0) { BothRunsEndedWithExitCode0(); }
TEST_F(ImageUefiSecureBootUsb, NotOneIopermOrIoplCall) { NoPortAskedFor(); }
TEST_F(ImageUefiSecureBootUsb, PowerOffFromTheMenu) { PowerOff(); }

class ImageUefiSecureBootIde : public SecureBootPc<ImageUefiSecureBootIde> {
 public:
  static constexpr const char* Name = "image-uefi-secure-boot-ide";
  static PcSetup Machine() {
    PcSetup setup{Firmware::UefiSecureBoot, BootFrom::UsbStick, Keyboard::Ps2, "", PiixDisks};
    setup.devices = {"piix4-ide,id=piix,addr=10.0"};
    return setup;
  }

  // A PC's firmware turns on the decode of its own IDE controller's
  // channels (IDETIM, 40h and 42h, bit 15), and ata_piix takes a channel
  // only when it is on; OVMF does so only for the PIIX4 of an i440FX board,
  // not for one added to a q35 board. So the monitor does it, through
  // configuration mechanism #1 (CF8h/CFCh) at 00:10.0, once the firmware
  // has handed over to the boot loader and before the kernel loads the
  // driver. Lockdown forbids the guest itself to write configuration space.
  static bool AsTheFirmwareLeavesIt(Pc& pc, std::string& error) {
    if (!pc.WaitForSerial("BdsDxe: starting", BootSeconds)) {
      error = "the firmware started no boot loader; the serial line shows:\n" + pc.Serial();
      return false;
    }
    pc.Monitor("o /w 0xcf8 0x80008040");  // a doubleword: 00:10.0, register 40h
    pc.Monitor("o /h 0xcfc 0x8000");      // words: IDETIM primary, then secondary
    pc.Monitor("o /h 0xcfe 0x8000");
    return true;
  }
};

TEST_F(ImageUefiSecureBootIde, TheKernelStartedUnderSecureBoot) { KernelStartedLockedDown(); }
TEST_F(ImageUefiSecureBootIde, TheIdeDrivesAreListedThroughTheKernel) { DrivesListedThroughTheKernel(PiixDisks); }
TEST_F(ImageUefiSecureBootIde, BothRunsEndedWithExitCode0) { BothRunsEndedWithExitCode0(); }
TEST_F(ImageUefiSecureBootIde, NotOneIopermOrIoplCall) { NoPortAskedFor(); }
TEST_F(ImageUefiSecureBootIde, PowerOffFromTheMenu) { PowerOff(); }

}  // namespace
