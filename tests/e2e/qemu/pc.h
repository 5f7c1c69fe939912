#pragma once
// A PC booted from the Kestrow image in qemu-system-x86_64 (TCG): BIOS or
// UEFI firmware, the image as a CD or as a USB stick, the PS/2 keyboard or a
// USB keyboard alone, the guest's IDE disks (guest.h), its serial port in a
// file. The test reads the PC's own screen through QEMU's monitor: the BIOS
// text screen's cells from video memory at B8000h, the UEFI framebuffer
// from a screen dump; and types on the PC's keyboard.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "guest.h"
#include "pc_screen.h"
#include "qmp.h"

// UefiSecureBoot: OVMF's Secure Boot build with Microsoft's keys enrolled,
// on a q35 PC (its SMM keeps the variable store from the guest).
enum class Firmware { Bios, Uefi, UefiSecureBoot };
enum class BootFrom { Cd, UsbStick };
enum class Keyboard { Ps2, UsbOnly };
// How a USB stick speaks to the PC: Bulk-Only mass storage, as most sticks,
// or USB Attached SCSI (UAS), as many newer sticks and USB disks.
enum class StickProtocol { BulkOnly, Uas };

struct PcSetup {
  Firmware firmware = Firmware::Bios;
  BootFrom bootFrom = BootFrom::Cd;
  Keyboard keyboard = Keyboard::Ps2;
  // A disk image plugged in as a second USB stick, or none.
  std::string captureStick;
  // The PC's disks: the guest's IDE disks, or another machine's.
  std::vector<GuestDisk> disks = GuestDisks;
  StickProtocol captureStickProtocol = StickProtocol::BulkOnly;
  // Another image than the one KESTROW_IMAGE names, or none.
  std::string image = "";
  // A boot from the network instead of the image: QEMU's user network
  // with its TFTP server on this folder and this boot file, through this
  // NIC: QEMU's e1000 with its own iPXE firmware, which runs boot.ipxe, or
  // a NIC without a ROM of its own ("virtio-net-pci,romfile="), whose
  // driver is the UEFI firmware's. The NIC's MAC address, or QEMU's
  // default for empty.
  std::string netbootFolder = "";
  std::string netbootFile = "boot.ipxe";
  std::string nic = "e1000";
  std::string mac = "";
  // A boot from the network through this tap device (room_network.h) in
  // place of QEMU's user network: the network's own DHCP and TFTP servers
  // answer the PC.
  std::string tap = "";
  // The firmware's system information (SMBIOS type 1: QEMU's -smbios
  // fields, "serial=...,uuid=..."), or QEMU's own for empty.
  std::string systemInfo = "";
  // Controllers added for the disks ("piix4-ide,id=piix").
  std::vector<std::string> devices = {};
  // QEMU's machine type: "q35" (ICH9, its SATA controller in AHCI mode,
  // the disks' buses ide.0 to ide.5), or for empty the PC with PIIX IDE
  // (q35 with SMM for Secure Boot).
  std::string machine = "";
};

class Pc {
 public:
  Pc() = default;
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;
  ~Pc() { Stop(); }

  // The folder of a scenario's files (KESTROW_E2E_CACHE/name), made empty.
  static std::string Folder(const std::string& name, std::string& error);

  // Starts QEMU on the image that KESTROW_IMAGE names (or from the
  // network), its files in folder; does not wait for the boot.
  bool Start(const std::string& folder, const PcSetup& setup, std::string& error);
  // Ends QEMU if it still runs.
  void Stop();
  bool Running();
  // Seconds since QEMU started.
  double Seconds() const;

  // The BIOS text screen: 80x25 cells, character and attribute.
  Screen TextScreen();
  // Polls the text screen until shown says yes, or until a row shows
  // needle.
  bool WaitForText(const std::function<bool(const Screen&)>& shown, double seconds, Screen* last = nullptr);
  bool WaitForText(const std::string& needle, double seconds, Screen* last = nullptr);

  // The UEFI framebuffer as the console's cells (pc_screen.h).
  Screen FramebufferCells();
  // Polls the framebuffer until row shows the colours of markup.
  bool WaitForCells(int row, const std::string& markup, double seconds, Screen* last = nullptr);

  // Types text on the keyboard: letters, digits, blanks, punctuation, and
  // "\r" for Enter.
  void Type(const std::string& text);
  // One key combination in QEMU's key names: "ret", "ctrl-c".
  void Key(const std::string& keys);

  // Pulls the capture stick out of the running PC.
  bool UnplugCaptureStick(std::string& error);
  // Puts a Bulk-Only stick in as the capture stick: the disk image at path,
  // read-only when asked (a stick with its write-protect switch on).
  bool PlugCaptureStick(const std::string& path, bool readOnly, std::string& error);

  // A command of QEMU's human monitor ("o /h 0xcfc 0x8000"): what it says.
  std::string Monitor(const std::string& command);

  // Everything the PC wrote to its serial port so far.
  std::string Serial() const;
  bool WaitForSerial(const std::string& needle, double seconds);

  // Waits for QEMU to end by itself (the PC powered off).
  bool WaitForPowerOff(double seconds);

 private:
  void SendKeys(const std::vector<std::string>& qcodes);
  std::string folder_;
  pid_t qemu_ = -1;
  double started_ = 0;
  Qmp monitor_;
};
