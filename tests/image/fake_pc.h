#pragma once
// A PC as the boot image's scripts meet it, in a root folder laid out as
// the image's: busybox and the image's scripts in /bin, their shared parts
// in /lib/kestrow, a /sys with the PC's disks on USB or AHCI, a /dev whose
// disks and partitions are files, a /proc whose modules and command line
// are files too, and stubs for what would reach the kernel
// (stubs/kernel-calls: mount, where a FAT file system is a folder and every
// mount is logged, insmod and rmmod) and for the live programs (kestrow,
// which is kestrow-sim on the PC's machine file, and kestrow-capture).
// sandbox.sh runs a command there.
#include <map>
#include <string>
#include <vector>

#include "support/spawn.h"

enum class DiskBus { Usb, Ahci };

// A FAT file system: its volume label, as mkfs.vfat -n writes it into the
// root folder and the boot sector (none when empty), or into the root
// folder alone, as Windows writes a new one; its files by path
// ("KESTROW/REPORTS/X.JSON", a folder with a slash at the end); its room.
struct FatVolume {
  std::string Label;
  std::map<std::string, std::string> Files;
  int SizeKib = 1024;
  bool LabelInRootFolderAlone = false;
};

class FakePc {
 public:
  // Why this machine cannot run the sandbox (not root, a package missing),
  // or empty.
  static std::string CannotRun();

  FakePc();
  // A disk in /sys/block and /dev; a USB disk's storage interface too,
  // taken by usb-storage, on its host controller.
  void Disk(const std::string& name, DiskBus bus);
  // A USB storage device whose disk has not come (yet).
  void StorageInterfaceAlone();
  // A USB CD drive, whose SCSI device no driver of the PC makes a block
  // device of.
  void UsbOpticalDrive();
  // A USB storage interface that no driver has taken.
  void StorageInterfaceWithoutDriver();
  // A USB host controller's root hub with nothing plugged in.
  void UsbController();
  // Where a USB disk's SCSI host lies under its interface, in the root.
  std::string UsbHost(const std::string& disk) const { return usbHosts_.at(disk); }
  // The FAT file system of a partition ("sdb1") of a disk given before, or
  // of a whole disk ("sdb").
  void Fat(const std::string& name, const FatVolume& volume);
  // The disk holds an ISO 9660 image, as the Kestrow stick does.
  void IsoImage(const std::string& disk);
  // kestrow-sim's machine file for the stub kestrow.
  void Machine(const std::string& json);
  // A file of the root, such as /sys/class/dmi/id/product_uuid or
  // /proc/cmdline; a program (a stub) when executable.
  void File(const std::string& path, const std::string& bytes, bool executable = false);
  // Where a path of the root lies on this machine, for a test's own files.
  std::string HostPath(const std::string& path) const { return root_ + path; }
  // After Run: a file of the root, or "(none)"; for /dev/kmsg and
  // /dev/ttyS0, what was written to them.
  std::string Read(const std::string& path) const;

  // The command in the sandbox; its output, standard error after it.
  Spawned Run(const std::string& command);

  // After Run: the mounts made, "ro sdb1" or "rw sdb1", one each.
  std::vector<std::string> Mounts() const;
  // After Run: a file on a FAT file system, or "(none)".
  std::string FatFile(const std::string& name, const std::string& path) const;
  // After Run: the names in a folder of a FAT file system, sorted.
  std::vector<std::string> FatFolder(const std::string& name, const std::string& path) const;
  // The modules loaded, one name a line, as /proc/modules lists them.
  std::string Modules() const;

 private:
  // A USB device's storage interface on port ("2-1") and its host
  // controller's root hub; the interface's folder under /sys.
  std::string UsbInterface(const std::string& port, bool storageDriver);

  TempFolder folder_;
  std::string root_;
  int disks_ = 0;
  std::map<std::string, std::string> usbHosts_;
};

// The modules the fake PC has loaded at start: the disks' drivers.
extern const char* const StartModules;
