/*
 * Builds a small PC as a folder tree under root_ and runs commands in it through the sandbox
 * script. The constructor lays down programs, stubs and the fixed parts of /proc; Disk and the USB
 * methods then add sysfs folders and links, and Fat and IsoImage fill the device files. Almost all
 * state is files in that tree, so a test describes the PC first, calls Run, and then reads what
 * the run left behind. Disk has to come before Fat or IsoImage for the same disk.
 */
#include "fake_pc.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// Has to list the modules that the constructor writes to proc/modules, in the same order, as tests
// compare it with Modules() as one string.
const char* const StartModules = "sd_mod\nusb_storage\nuas\n";

namespace {

const char* const Busybox = "/bin/busybox";

// The image's scripts, as build-image.sh installs them.
const char* const ImageBin[] = {"unattended",
                                "report-to-stick",
                                "capture-to-stick",
                                "load-modules",
                                "network-up",
                                "udhcpc-script",
                                "settle-usb-storage"};
const char* const Stubs[] = {"kestrow", "kestrow-capture"};
// The FAT drivers, as pick-modules.sh lists them.
const char* const CaptureList = "kernel/fs/fat/fat.ko\nkernel/fs/fat/vfat.ko\nkernel/fs/nls/nls_cp437.ko\n";

// Makes the parent folders and replaces a file that exists; it follows a symbolic link at path,
// which is why File removes the old entry first.
void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

bool Has(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

// Gives the first reason that applies, so a machine lacking several things names them one run at a
// time.
std::string FakePc::CannotRun() {
  if (geteuid() != 0) return "the sandbox needs root (a mount namespace and chroot)";
  if (!fs::exists(Busybox)) return "busybox is missing: install busybox-static";
  for (const char* tool : {"mkfs.vfat", "mlabel", "unshare"})
    if (!Has(tool)) return std::string(tool) + " is missing: install dosfstools, mtools and util-linux";
  return "";
}

// root_ is made from folder_, so folder_ must stay declared before it in the class.
FakePc::FakePc() : root_((folder_.path() / "root").string()) {
  const fs::path root = root_;
  for (const char* dir : {"bin",
                          "dev",
                          "proc",
                          ".proc",
                          "sys/block",
                          "sys/bus/usb/devices",
                          "tmp",
                          "root",
                          "mnt",
                          "etc",
                          "usr",
                          "parts",
                          "stub",
                          "sim",
                          "lib/modules/kestrow"})
    fs::create_directories(root / dir);
  // busybox's applets, then the image's scripts and the stubs over them.
  fs::copy_file(Busybox, root / "bin/busybox");
  Spawned list = Spawn(folder_.path(), Busybox, {"--list"});
  std::istringstream applets(list.Out);
  // The links are relative, so they hold both here and after the chroot. busybox lists itself too,
  // and a link of that name would collide with the copy just made.
  for (std::string applet; std::getline(applets, applet);)
    if (applet != "busybox") fs::create_symlink("busybox", root / "bin" / applet);
  const fs::path image = KESTROW_IMAGE_DIR, stubs = KESTROW_IMAGE_STUBS;
  // copy_file without options throws when the target exists, so a script or stub may not share its
  // name with an applet linked above.
  for (const char* script : ImageBin) fs::copy_file(image / script, root / "bin" / script);
  Write(root / "lib/kestrow/usb-stick", ReadText(image / "usb-stick"));
  // The stubs are appended to common, so a script that reads it meets them after the image's own
  // text.
  Write(root / "lib/kestrow/common", ReadText(image / "common") + "\n" + ReadText(stubs / "kernel-calls"));
  for (const char* stub : Stubs) fs::copy_file(stubs / stub, root / "bin" / stub);
  Write(root / "lib/modules/kestrow/capture", CaptureList);
  // kestrow-sim with its libraries from the machine's /usr.
  fs::copy_file(KESTROW_SIM_PATH, root / "sim/kestrow-sim");
  fs::create_symlink("usr/lib64", root / "lib64");
  fs::create_symlink("../usr/lib/x86_64-linux-gnu", root / "lib/x86_64-linux-gnu");
  Write(root / "pc.json", R"({ "channels": [] })");
  // The kernel's own /proc for the process and its mounts; the modules and
  // the command line the PC's.
  fs::create_symlink("/.proc/self", root / "proc/self");
  // Inside the chroot this goes from /proc/self to /.proc/self, and so to the mounts of the
  // process that reads it.
  fs::create_symlink("self/mounts", root / "proc/mounts");
  fs::create_symlink("/.proc/uptime", root / "proc/uptime");
  Write(root / "proc/cmdline", "BOOT_IMAGE=/boot/vmlinuz quiet\n");
  // Opened for appending, since each pass adds one line; Modules() keeps what stands before the
  // first space.
  for (const char* module : {"sd_mod", "usb_storage", "uas"})
    std::ofstream(root / "proc/modules", std::ios::app) << module << " 16384 0 - Live 0x0000000000000000\n";
  Write(root / "stub/mounts", "");
  Write(root / "dev/null", "");
}

// Port "2-1" gives bus "2" and the folder devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0,
// returned relative to /sys. A port can be used once per PC, as making its link again throws.
std::string FakePc::UsbInterface(const std::string& port, bool storageDriver) {
  const fs::path sys = fs::path(root_) / "sys";
  const std::string bus = port.substr(0, port.find('-')), hub = "devices/pci0000:00/0000:00:14.0/usb" + bus;
  const std::string interface = hub + "/" + port + "/" + port + ":1.0";
  // Ports of one bus share the root hub's link. It dangles until the Write below makes the hub's
  // folder, after which exists() finds it.
  if (!fs::exists(sys / "bus/usb/devices" / ("usb" + bus)))
    fs::create_directory_symlink("../../../" + hub, sys / "bus/usb/devices" / ("usb" + bus));
  Write(sys / interface / "bInterfaceClass", "08\n");
  fs::create_directory_symlink("../../../" + interface, sys / "bus/usb/devices" / (port + ":1.0"));
  if (storageDriver) {
    fs::create_directories(sys / "bus/usb/drivers/usb-storage");
    fs::create_directory_symlink("../../../../../../bus/usb/drivers/usb-storage", sys / interface / "driver");
  }
  return interface;
}

// One counter numbers USB and AHCI disks alike. With sda on AHCI and then sdb on USB, sda gets
// host0, and sdb gets host1 and port 2-2, the port being taken after the increment.
void FakePc::Disk(const std::string& name, DiskBus bus) {
  const fs::path root = root_;
  const std::string host = std::to_string(disks_++);
  const std::string scsi = "host" + host + "/target" + host + ":0:0/" + host + ":0:0:0";
  std::string device;
  if (bus == DiskBus::Usb) {
    const std::string interface = UsbInterface("2-" + std::to_string(disks_), true);
    // A test can move this folder away and back to let the disk come late: the link in /sys/block
    // dangles meanwhile.
    usbHosts_[name] = "/sys/" + interface + "/host" + host;
    device = interface + "/" + scsi;
  } else {
    device = "devices/pci0000:00/0000:00:1f.2/ata" + host + "/" + scsi;
  }
  Write(root / "sys" / device / "type", "0\n");
  fs::create_directories(root / "sys" / device / "block" / name);
  fs::create_symlink("../../../" + host + ":0:0:0", root / "sys" / device / "block" / name / "device");
  fs::create_symlink("../" + device + "/block/" + name, root / "sys/block" / name);
  // 64 KiB of zeros hold no file system, yet reach past the 32 KiB offset that IsoImage writes at.
  if (!fs::exists(root / "dev" / name)) Write(root / "dev" / name, std::string(64 * 1024, '\0'));
}

// Bus 3 is kept for the devices without a disk, so their fixed ports never meet those that Disk
// hands out on bus 2.
void FakePc::StorageInterfaceAlone() { UsbInterface("3-1", true); }

void FakePc::UsbOpticalDrive() {
  const std::string interface = UsbInterface("3-2", true);
  // SCSI type 5 is a CD drive, where Disk writes 0; no block folder is made beside it.
  Write(fs::path(root_) / "sys" / interface / "host9/target9:0:0/9:0:0:0/type", "5\n");
}

void FakePc::StorageInterfaceWithoutDriver() { UsbInterface("3-3", false); }

void FakePc::UsbController() {
  fs::create_directories(fs::path(root_) / "sys/devices/pci0000:00/0000:00:14.0/usb1");
  fs::create_directory_symlink("../../../devices/pci0000:00/0000:00:14.0/usb1",
                               fs::path(root_) / "sys/bus/usb/devices/usb1");
}

// For "sdb1" the disk is "sdb", and the partition's folder is made through the /sys/block/sdb
// link. Without Disk before it, a real folder would arise there and a later Disk would throw.
void FakePc::Fat(const std::string& name, const FatVolume& volume) {
  const fs::path root = root_;
  const std::string disk = name.substr(0, name.find_first_of("0123456789"));
  if (name != disk) fs::create_directories(root / "sys/block" / disk / name);
  // The file system's own bytes, for what the scripts read from the device.
  const fs::path device = root / "dev" / name;
  // mkfs.vfat -C creates the image itself and refuses a file that exists, as a whole disk's does
  // after Disk.
  fs::remove(device);
  // 1440 blocks of 1 KiB make a floppy-sized FAT12 image, whatever SizeKib says; that figure goes
  // to the .kib file alone.
  std::vector<std::string> mkfs = {"-C", device.string(), "1440"};
  if (!volume.Label.empty()) mkfs.insert(mkfs.begin(), {"-n", volume.Label});
  Spawn(folder_.path(), "mkfs.vfat", mkfs);
  if (volume.LabelInRootFolderAlone) {
    // FAT12's boot sector keeps its label at byte 43.
    std::fstream image(device, std::ios::in | std::ios::out | std::ios::binary);
    image.seekp(43);
    image.write("NO NAME    ", 11);
  }
  // Its files, as the mount stub shows them.
  fs::create_directories(root / "parts" / name);
  // Files are seeded in .init, while FatFile and FatFolder look in .after, so they do not show the
  // seeds before a run.
  fs::create_directories(root / "parts" / (name + ".init"));
  for (const auto& [path, bytes] : volume.Files) {
    // A path must not be empty, as back() needs a last character.
    if (path.back() == '/') {
      fs::create_directories(root / "parts" / (name + ".init") / path);
    } else {
      Write(root / "parts" / (name + ".init") / path, bytes);
    }
  }
  Write(root / "parts" / (name + ".kib"), std::to_string(volume.SizeKib));
}

void FakePc::IsoImage(const std::string& disk) {
  std::fstream image(fs::path(root_) / "dev" / disk, std::ios::in | std::ios::out | std::ios::binary);
  // ISO 9660 volume descriptors start at sector 16 of 2048 bytes, byte 32768. Opening for reading
  // and writing keeps the other bytes, but needs the file to exist.
  image.seekp(16 * 2048);
  // The literal is split because C and D are hex digits, which \x01 would otherwise swallow.
  image.write(
      "\x01"
      "CD001",
      6);
}

void FakePc::Machine(const std::string& json) { Write(fs::path(root_) / "pc.json", json); }

void FakePc::File(const std::string& path, const std::string& bytes, bool executable) {
  // The leading slash is dropped because joining an absolute path would discard root_.
  const fs::path file = fs::path(root_) / path.substr(1);
  // Removing first replaces a link instead of writing through it: a stub for an applet would
  // otherwise overwrite busybox itself.
  fs::remove(file);
  Write(file, bytes);
  if (executable) fs::permissions(file, fs::perms::owner_exec, fs::perm_options::add);
}

std::string FakePc::Read(const std::string& path) const {
  const bool device = path == "/dev/kmsg" || path == "/dev/ttyS0";
  // "/dev/kmsg" becomes "stub/kmsg", where the text written to the device is kept.
  const fs::path file = fs::path(root_) / (device ? "stub" + path.substr(4) : path.substr(1));
  return fs::is_regular_file(file) ? ReadText(file) : "(none)";
}

Spawned FakePc::Run(const std::string& command) {
  // timeout ends a run that hangs after 120 s. The redirection is appended as text, so in "a; b"
  // it applies to b alone.
  return Spawn(folder_.path(), "timeout", {"120", KESTROW_IMAGE_SANDBOX, root_, command + " 2>&1"});
}

std::vector<std::string> FakePc::Mounts() const {
  std::vector<std::string> lines;
  std::istringstream in(ReadText(fs::path(root_) / "stub/mounts"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string FakePc::FatFile(const std::string& name, const std::string& path) const {
  const fs::path file = fs::path(root_) / "parts" / (name + ".after") / path;
  return fs::is_regular_file(file) ? ReadText(file) : "(none)";
}

std::vector<std::string> FakePc::FatFolder(const std::string& name, const std::string& path) const {
  std::vector<std::string> names;
  const fs::path folder = fs::path(root_) / "parts" / (name + ".after") / path;
  // A missing folder gives the same empty list as an empty one.
  if (fs::is_directory(folder))
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // The iterator's order is unspecified, and tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

std::string FakePc::Modules() const {
  std::istringstream in(ReadText(fs::path(root_) / "proc/modules"));
  std::string names;
  for (std::string line; std::getline(in, line);) names += line.substr(0, line.find(' ')) + "\n";
  return names;
}
