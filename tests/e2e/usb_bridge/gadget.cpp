/*
 * Builds a USB mass storage gadget from configfs entries and a functionfs mount, and moves its
 * bulk data through endpoint files. Start creates the directories, mounts functionfs, writes the
 * descriptors, opens the endpoints and starts the ep0 thread before it binds the controller, so
 * that everything is ready when the host enumerates. That thread turns resets and interface
 * disables into a count guarded by lock_, and callers compare it with an earlier value to learn
 * whether a reset came in between. Stop takes down whatever Start got done, unbinding first.
 */
#include "gadget.h"

#include <dirent.h>
#include <endian.h>
#include <fcntl.h>
#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

#include "log.h"

namespace {

const char* const ConfigFs = "/sys/kernel/config";
const char* const GadgetName = "kestrow-bridge";
// configfs reads this as function type and instance name. The part after the dot must equal
// FfsInstance, by which the functionfs mount finds this function.
const char* const FunctionName = "ffs.bridge";
const char* const FfsInstance = "bridge";
const char* const FfsMount = "/tmp/kestrow-bridge-ffs";

// The interface: mass storage, SCSI transparent command set, Bulk-Only.
constexpr uint8_t MassStorageClass = 0x08, ScsiTransparent = 0x06, BulkOnly = 0x50;
// Class requests: Get Max LUN (IN) and Bulk-Only Mass Storage Reset (OUT).
constexpr uint8_t GetMaxLun = 0xFE, BulkOnlyReset = 0xFF;
constexpr uint8_t BulkIn = 1 | USB_DIR_IN, BulkOut = 2 | USB_DIR_OUT;
constexpr uint16_t FullSpeedPacket = 64, HighSpeedPacket = 512;

// The order matters: FunctionFS numbers its endpoint files in descriptor order, so In becomes ep1
// and Out ep2, as Start opens them. Packed because the bytes go to the kernel as they lie.
struct EndpointPair {
  usb_interface_descriptor Interface;
  usb_endpoint_descriptor_no_audio In, Out;
} __attribute__((packed));

// The layout FunctionFS expects for the two speed flags set in the header: both counts first, then
// the descriptors of each speed in the same order.
struct Descriptors {
  usb_functionfs_descs_head_v2 Header;
  uint32_t FullSpeedCount, HighSpeedCount;
  EndpointPair FullSpeed, HighSpeed;
} __attribute__((packed));

constexpr char InterfaceName[] = "Bulk-Only mass storage";
struct Strings {
  usb_functionfs_strings_head Header;
  uint16_t Language;
  // The size includes the terminating zero, which ends each string in the FunctionFS format.
  char Name[sizeof InterfaceName];
} __attribute__((packed));

EndpointPair Pair(uint16_t packet) {
  EndpointPair p{};
  // The 2 is the number of endpoints, and the final 1 points to the first string written after the
  // descriptors.
  p.Interface = {
      sizeof(usb_interface_descriptor), USB_DT_INTERFACE, 0, 0, 2, MassStorageClass, ScsiTransparent, BulkOnly, 1};
  p.In = {USB_DT_ENDPOINT_SIZE, USB_DT_ENDPOINT, BulkIn, USB_ENDPOINT_XFER_BULK, htole16(packet), 0};
  p.Out = {USB_DT_ENDPOINT_SIZE, USB_DT_ENDPOINT, BulkOut, USB_ENDPOINT_XFER_BULK, htole16(packet), 0};
  return p;
}

// The flush forces the write before the stream's state is tested, so a value the kernel refuses
// gives false and not only a failed open.
bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream f(path);
  f << text;
  f.flush();
  return static_cast<bool>(f);
}

std::string HexId(uint16_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04x", v);
  return text;
}

std::string FirstUdc() {
  DIR* d = opendir("/sys/class/udc");
  if (!d) return "";
  std::string name;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') name = e->d_name;
  closedir(d);
  return name;
}

// A directory that already exists counts as success, so entries left by an earlier run are reused.
bool MakeDir(const std::string& path, std::string& error) {
  if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
  error = "cannot make " + path + ": " + std::strerror(errno);
  return false;
}

}  // namespace

bool Gadget::Start(const GadgetIdentity& id, std::string& error) {
  const std::string gadgets = std::string(ConfigFs) + "/usb_gadget";
  if (access(gadgets.c_str(), F_OK) != 0) {
    // The mount's own result is not needed, since the second access decides whether the gadget
    // directory is there.
    mount("none", ConfigFs, "configfs", 0, nullptr);
    if (access(gadgets.c_str(), F_OK) != 0) {
      error = "no " + gadgets + ": load libcomposite (and configfs) first";
      return false;
    }
  }
  const std::string udc = FirstUdc();
  if (udc.empty()) {
    error = "no USB device controller in /sys/class/udc: load dummy_hcd first";
    return false;
  }
  gadget_ = gadgets + "/" + GadgetName;
  config_ = gadget_ + "/configs/c.1";
  if (!MakeDir(gadget_, error) || !MakeDir(gadget_ + "/strings/0x409", error) || !MakeDir(config_, error) ||
      !MakeDir(config_ + "/strings/0x409", error) || !MakeDir(gadget_ + "/functions/" + FunctionName, error))
    return false;
  WriteFile(gadget_ + "/idVendor", HexId(id.Vendor));
  WriteFile(gadget_ + "/idProduct", HexId(id.Product));
  WriteFile(gadget_ + "/bcdDevice", HexId(id.Revision));
  WriteFile(gadget_ + "/bcdUSB", "0x0200");
  WriteFile(gadget_ + "/strings/0x409/manufacturer", id.Manufacturer);
  WriteFile(gadget_ + "/strings/0x409/product", id.ProductName);
  WriteFile(gadget_ + "/strings/0x409/serialnumber", id.Serial);
  WriteFile(config_ + "/strings/0x409/configuration", "Bulk-Only");
  WriteFile(config_ + "/MaxPower", "100");
  const std::string link = config_ + "/" + FunctionName;
  // The symlink is what makes the function part of the configuration.
  if (symlink((gadget_ + "/functions/" + FunctionName).c_str(), link.c_str()) != 0 && errno != EEXIST) {
    error = "cannot put the function in the configuration: " + std::string(std::strerror(errno));
    return false;
  }
  if (!MakeDir(FfsMount, error)) return false;
  if (mount(FfsInstance, FfsMount, "functionfs", 0, nullptr) != 0) {
    error =
        "cannot mount functionfs at " + std::string(FfsMount) + ": " + std::strerror(errno) + " (load usb_f_fs first)";
    return false;
  }
  // Set right after the mount, so that Stop also unmounts when a later step fails.
  mounted_ = true;
  // Must come before the opens below: ep1 and ep2 appear only once FunctionFS has accepted the
  // descriptors and strings.
  if (!WriteDescriptors(error)) return false;
  const std::string mountDir = FfsMount;
  in_ = open((mountDir + "/ep1").c_str(), O_RDWR | O_CLOEXEC);
  out_ = open((mountDir + "/ep2").c_str(), O_RDWR | O_CLOEXEC);
  if (in_ < 0 || out_ < 0) {
    error = "cannot open the bulk endpoints: " + std::string(std::strerror(errno));
    return false;
  }
  // Started before binding so that the first events find a reader. The detached thread is never
  // joined and uses this object, so the object must outlive it.
  control_ = std::thread([this] { ServeControl(); });
  control_.detach();
  // Writing the controller's name binds the gadget, and from here on the host can see it.
  if (!WriteFile(gadget_ + "/UDC", udc)) {
    error = "cannot bind the gadget to " + udc;
    return false;
  }
  bound_ = true;
  log_.Line("gadget " + HexId(id.Vendor) + ":" + HexId(id.Product) + " rev " + HexId(id.Revision) + " bound to " + udc);
  return true;
}

bool Gadget::WriteDescriptors(std::string& error) {
  ep0_ = open((std::string(FfsMount) + "/ep0").c_str(), O_RDWR | O_CLOEXEC);
  if (ep0_ < 0) {
    error = "cannot open functionfs ep0: " + std::string(std::strerror(errno));
    return false;
  }
  Descriptors d{};
  d.Header.magic = htole32(FUNCTIONFS_DESCRIPTORS_MAGIC_V2);
  d.Header.length = htole32(sizeof d);
  d.Header.flags = htole32(FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_HAS_HS_DESC);
  // Three descriptors for each speed: the interface and its two endpoints.
  d.FullSpeedCount = d.HighSpeedCount = htole32(3);
  d.FullSpeed = Pair(FullSpeedPacket);
  d.HighSpeed = Pair(HighSpeedPacket);
  Strings s{};
  s.Header.magic = htole32(FUNCTIONFS_STRINGS_MAGIC);
  s.Header.length = htole32(sizeof s);
  s.Header.str_count = htole32(1);
  s.Header.lang_count = htole32(1);
  s.Language = htole16(0x0409);
  std::memcpy(s.Name, InterfaceName, sizeof InterfaceName);
  // FunctionFS takes the descriptors first and the strings second, each whole in a single write.
  if (write(ep0_, &d, sizeof d) != static_cast<ssize_t>(sizeof d) ||
      write(ep0_, &s, sizeof s) != static_cast<ssize_t>(sizeof s)) {
    error = "functionfs refused the descriptors: " + std::string(std::strerror(errno));
    return false;
  }
  return true;
}

// Blocks in read until events arrive. An interrupted read is repeated, while any other error ends
// the thread.
void Gadget::ServeControl() {
  for (;;) {
    usb_functionfs_event events[4];
    const ssize_t n = read(ep0_, events, sizeof events);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // One read can return several events: with 12 bytes each, 24 bytes make two rounds.
    for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof events[0]); ++i) {
      const usb_functionfs_event& e = events[i];
      switch (e.type) {
        case FUNCTIONFS_ENABLE: log_.Line("usb  interface enabled"); break;
        case FUNCTIONFS_DISABLE: CountReset("interface disabled"); break;
        case FUNCTIONFS_SETUP: {
          const usb_ctrlrequest& r = e.u.setup;
          const bool in = r.bRequestType & USB_DIR_IN;
          const bool classRequest = (r.bRequestType & USB_TYPE_MASK) == USB_TYPE_CLASS;
          if (classRequest && in && r.bRequest == GetMaxLun) {
            // The highest LUN's number, not a count: 0 means one logical unit.
            const uint8_t maxLun = 0;
            if (write(ep0_, &maxLun, 1) != 1) log_.Line("usb  Get Max LUN not answered");
          } else if (classRequest && !in && r.bRequest == BulkOnlyReset) {
            // The zero-length read completes the request's status stage; only then are waiting
            // threads told of the reset.
            if (read(ep0_, nullptr, 0) != 0) log_.Line("usb  reset not acknowledged");
            CountReset("Bulk-Only Mass Storage Reset");
          } else {
            // Stalled: a transfer against the request's direction halts
            // ep0 (and fails, as it should).
            uint8_t none = 0;
            const ssize_t halted = in ? read(ep0_, &none, 0) : write(ep0_, &none, 0);
            static_cast<void>(halted);
            log_.Line("usb  control request " + HexId(r.bRequestType) + "/" + HexId(r.bRequest) + " stalled");
          }
          break;
        }
        default: break;
      }
    }
  }
}

void Gadget::CountReset(const char* what) {
  log_.Line(std::string("usb  ") + what);
  std::lock_guard<std::mutex> hold(lock_);
  // The count only grows, so a reset that came before a caller started to wait still shows as a
  // difference from its earlier value.
  ++resets_;
  changed_.notify_all();
}

uint64_t Gadget::Resets() {
  std::lock_guard<std::mutex> hold(lock_);
  return resets_;
}

bool Gadget::SleepUnlessReset(double seconds, uint64_t since) {
  std::unique_lock<std::mutex> hold(lock_);
  // wait_for returns the condition's value, true when a reset came, hence the negation. If the
  // count already differs from since, the result is false without waiting.
  return !changed_.wait_for(hold, std::chrono::duration<double>(seconds), [&] { return resets_ != since; });
}

void Gadget::WaitForReset(uint64_t since) {
  std::unique_lock<std::mutex> hold(lock_);
  // There is no time limit: only a counted reset or disable ends this wait.
  changed_.wait(hold, [&] { return resets_ != since; });
}

bool Gadget::ReadOut(uint8_t* data, size_t capacity, size_t& got) {
  const ssize_t n = read(out_, data, capacity);
  // An empty transfer gives true with got 0, a failed read false with got 0, so callers must look
  // at both.
  got = n > 0 ? static_cast<size_t>(n) : 0;
  return n >= 0;
}

bool Gadget::WriteIn(const uint8_t* data, size_t length) {
  // A short write counts as failure too.
  return write(in_, data, length) == static_cast<ssize_t>(length);
}

void Gadget::Stop() {
  // An empty text would cause no write at all, so a newline is what clears the controller's name
  // and unbinds.
  if (bound_) WriteFile(gadget_ + "/UDC", "\n");
  bound_ = false;
  // Each descriptor is set to -1 once closed, so a second Stop does not close it again.
  for (int* fd : {&in_, &out_, &ep0_})
    if (*fd >= 0) close(*fd), *fd = -1;
  // A lazy unmount succeeds even while something still uses the mount.
  if (mounted_) umount2(FfsMount, MNT_DETACH);
  mounted_ = false;
  // Still empty when Start failed before it chose the gadget's path, so there is nothing to
  // remove.
  if (gadget_.empty()) return;
  // From the inside out: configfs refuses to remove a directory that still holds a link or a
  // created subdirectory, while attribute files vanish with their directory.
  unlink((config_ + "/" + FunctionName).c_str());
  rmdir((config_ + "/strings/0x409").c_str());
  rmdir(config_.c_str());
  rmdir((gadget_ + "/functions/" + FunctionName).c_str());
  rmdir((gadget_ + "/strings/0x409").c_str());
  rmdir(gadget_.c_str());
}
