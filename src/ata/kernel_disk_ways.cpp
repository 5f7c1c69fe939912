/*
 * Decides how ATA commands reach each kernel disk and keeps that decision for later callers. The
 * first request for a disk runs the choice: a USB disk is looked up in a bridge table that is
 * itself built at the first lookup, and any other disk keeps the defaults of KernelDiskWay.
 * Callers get a reference to the kept entry, so what they change in it is seen by the next caller,
 * until everything is forgotten.
 */
#include "ata/kernel_disk_ways.h"

#include <memory>
#include <vector>

#include "ata/drive_table.h"
#include "ata/usb_bridge_database.h"
#include "platform/kernel_disks.h"

namespace {

struct Choice {
  bool Chosen = false;
  KernelDiskWay Way;
};

std::vector<Choice> Choices;
std::unique_ptr<UsbBridgeTable> Table;
std::string Problem;

// Problem is filled as a side effect of building the table, so it stays empty until a USB disk
// with a known id has been looked up.
const UsbBridgeTable& BridgeTable() {
  if (!Table) Table = std::make_unique<UsbBridgeTable>(UsbBridgeTableFrom(KernelDisksDriveDatabase(), Problem));
  return *Table;
}

bool IsVendorProtocol(UsbBridgeProtocol protocol) {
  return protocol == UsbBridgeProtocol::JMicron || protocol == UsbBridgeProtocol::Sunplus ||
         protocol == UsbBridgeProtocol::Cypress || protocol == UsbBridgeProtocol::Prolific;
}

KernelDiskWay UsbWay(const KernelDisk& disk) {
  KernelDiskWay way;
  way.Database =
      disk.UsbIdKnown ? BridgeTable().Choose({disk.UsbVendor, disk.UsbProduct, disk.UsbRevision}) : UsbBridge{};
  const UsbBridge& bridge = way.Database;
  switch (bridge.Protocol) {
    case UsbBridgeProtocol::Sat16: break;
    case UsbBridgeProtocol::Sat12: way.Protocol = &SatPassThrough12; break;
    case UsbBridgeProtocol::JMicron:
      way.Protocol = &JMicronPassThrough;
      way.Bridge.JMicronProlificForm = bridge.ProlificForm;
      // Port1 gives 1; Port0 and Probe both give 0, and for Probe that 0 is only a placeholder
      // until the port is read.
      way.Bridge.JMicronPort = bridge.Port == JMicronPort::Port1 ? 1 : 0;
      // The PL3507 form takes port 0 unless the database names one.
      way.ReadJMicronPort = bridge.Port == JMicronPort::Probe && !bridge.ProlificForm;
      break;
    case UsbBridgeProtocol::Sunplus: way.Protocol = &SunplusPassThrough; break;
    case UsbBridgeProtocol::Cypress:
      way.Protocol = &CypressPassThrough;
      way.Bridge.CypressSignature = bridge.CypressSignature;
      break;
    case UsbBridgeProtocol::Prolific: way.Protocol = &ProlificPassThrough; break;
    case UsbBridgeProtocol::Unsupported:
      way.SendNothing = true;
      way.Silence = KernelDiskSilence::UnsupportedBridge;
      break;
    case UsbBridgeProtocol::NvmeBridge:
      way.SendNothing = true;
      way.Silence = KernelDiskSilence::NvmeBridge;
      break;
    case UsbBridgeProtocol::Unknown: way.ThenTwelve = !disk.Mounted; break;
  }
  // Runs after the switch, since it overrides what a vendor case has set. Reading the JMicron port
  // is itself a command to the bridge, so it is dropped too.
  if (disk.Mounted && IsVendorProtocol(bridge.Protocol)) {
    way.SendNothing = true;
    way.ReadJMicronPort = false;
    way.Silence = KernelDiskSilence::MountedVendorBridge;
  }
  return way;
}

}  // namespace

// Disk 1 is entry 0, so diskNumber must be at least 1. The reference holds until a call for a
// higher number grows Choices, or until the choices are forgotten.
KernelDiskWay& WayOfKernelDisk(int diskNumber) {
  if (Choices.size() < static_cast<size_t>(diskNumber)) Choices.resize(static_cast<size_t>(diskNumber));
  Choice& choice = Choices[static_cast<size_t>(diskNumber - 1)];
  if (!choice.Chosen) {
    const KernelDisk& disk = KernelDiskTable[diskNumber - 1];
    choice.Way = disk.Bus == KernelDiskBus::Usb ? UsbWay(disk) : KernelDiskWay{};
    choice.Chosen = true;
  }
  return choice.Way;
}

void ForgetKernelDiskWays() {
  Choices.clear();
  Table.reset();
  Problem.clear();
}

const std::string& DriveDatabaseProblem() { return Problem; }
