#pragma once
// Which pass-through a USB disk's bridge takes, chosen from smartmontools'
// drive database by the USB device's vendor:product and revision
// (bcdDevice), as smartctl chooses it: the database's USB entries in their
// order, the first whose vendor:product expression matches wins; an entry
// with a revision expression is passed over for a later one of the same ID
// unless the revision matches it; two matches of different types that no
// revision tells apart are ambiguous. A bridge the database does not name,
// or names ambiguously, gets the unknown rule: SAT-16, then SAT-12, each
// with a short time-out.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ata/drive_database.h"

enum class UsbBridgeProtocol : uint8_t {
  Sat16,        // -d sat, sat,16: ATA PASS-THROUGH (16), 85h
  Sat12,        // -d sat,12: ATA PASS-THROUGH (12), A1h
  JMicron,      // -d usbjmicron[,p][,x][,PORT]: DFh
  Sunplus,      // -d usbsunplus: F8h
  Cypress,      // -d usbcypress[,0xNN]: ATACB
  Prolific,     // -d usbprolific: D8h/D7h
  Unsupported,  // an entry with no -d: the bridge passes no ATA command
  NvmeBridge,   // -d sntjmicron, sntasmedia, sntrealtek: an NVMe drive behind it
  Unknown,      // the unknown rule (UnknownBecause says why)
};

// A JMicron bridge's port: named by the database (",0", ",1"), or read
// from the bridge's register 720Fh first.
enum class JMicronPort : uint8_t { Probe, Port0, Port1 };

enum class UsbBridgeUnknown : uint8_t {
  NotListed,    // no USB entry matches the ID
  Ambiguous,    // two entries of different types match, no revision decides
  UnknownType,  // the entry's -d type is none the program speaks ("sat,13", "foo")
  NoDatabase,   // no database file was read
};

// The protocol of the Cypress ATACB's first CDB byte when the database
// names none.
constexpr uint8_t CypressDefaultSignature = 0x24;

struct UsbBridge {
  UsbBridgeProtocol Protocol = UsbBridgeProtocol::Unknown;
  UsbBridgeUnknown UnknownBecause = UsbBridgeUnknown::NotListed;  // Unknown only
  // JMicron only.
  JMicronPort Port = JMicronPort::Probe;
  bool ProlificForm = false;   // ",p": Prolific PL3507's form of the CDB, port 0 unless named
  bool Commands48Bit = false;  // ",x": the bridge takes 48-bit commands too
  // Cypress only: the ATACB's first byte.
  uint8_t CypressSignature = CypressDefaultSignature;
  // From the entry's "USB: DEVICE; BRIDGE", blanks trimmed; either may be
  // empty. For an ambiguous ID, the first entry's.
  std::string DeviceName;
  std::string BridgeName;
  // The entry's -d type as written ("usbjmicron,x"), empty for an
  // unsupported bridge; for an ambiguous ID, the first entry's, and the
  // second's in OtherType.
  std::string DatabaseType;
  std::string OtherType;
};

// A USB device as the drive database names it.
struct UsbDeviceId {
  uint16_t Vendor = 0;
  uint16_t Product = 0;
  uint16_t Revision = 0;  // bcdDevice
};

// The bridge's name for a message: "DEVICE (BRIDGE)", or whichever of the
// two the database gives; empty when it gives neither.
std::string UsbBridgeName(const UsbBridge& bridge);

// The USB entries of the database files, in smartctl's order, ready to
// match. Building it is the only work: choosing reads no file.
class UsbBridgeTable {
 public:
  UsbBridgeTable();
  ~UsbBridgeTable();
  UsbBridgeTable(UsbBridgeTable&&) noexcept;
  UsbBridgeTable& operator=(UsbBridgeTable&&) noexcept;

  // Appends the USB entries of one file after those of the files before it.
  // False, with error ("line 12: ..."), when one of them cannot be used as
  // smartctl would refuse it: an expression that does not compile, an empty
  // vendor:product expression, presets that are not -d options. The table
  // is then as it was.
  bool AddFile(const std::vector<DriveDatabaseEntry>& entries, std::string& error);

  // How many USB entries the table holds.
  size_t Size() const;

  // The bridge for id; Unknown, NoDatabase, when no file was added.
  UsbBridge Choose(UsbDeviceId id) const;

 private:
  struct Entry;
  std::vector<std::unique_ptr<Entry>> entries_;
  int files_ = 0;  // files added, with USB entries or without
};
