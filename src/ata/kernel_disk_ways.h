#pragma once
// The pass-through protocol of each kernel disk, chosen once a run, before
// its first command: SAT's 16-byte form for a disk of libata; for a USB
// disk, what smartmontools' drive database names for its bridge's
// vendor:product and revision, or, where it names none, SAT-16 and then
// SAT-12 (the unknown rule). A bridge the database marks as passing no ATA
// command, or as an NVMe bridge, is sent none. A mounted disk gets no
// vendor's protocol (a bridge may reset, or a wrong JMicron port drop the
// drive, under its file system) and no SAT-12 after SAT-16.
#include <cstdint>
#include <string>

#include "ata/pass_through_protocol.h"
#include "ata/usb_bridge_choice.h"

// Why a kernel disk gave the probe no drive, for its line after the list.
enum class KernelDiskSilence : uint8_t {
  None,
  UnsupportedBridge,    // the database: the adapter passes no ATA commands
  NvmeBridge,           // the database: an NVMe drive behind the bridge
  MountedVendorBridge,  // a vendor's protocol, and the disk has a mounted partition
  NoPassThrough,        // the pass-through came back ILLEGAL REQUEST: no ATA drive, or a bridge it does not know
  TimedOut,             // no answer within the limit
  NoJMicronDrive,       // the JMicron bridge shows a drive on neither port
  Unanswered,           // any other answer without the drive's IDENTIFY data
};

struct KernelDiskWay {
  const PassThroughProtocol* Protocol = &SatPassThrough16;
  BridgeSettings Bridge;
  // The unknown rule: SAT-12 after a SAT-16 IDENTIFY that went unanswered.
  bool ThenTwelve = false;
  // The database's word: send this disk nothing.
  bool SendNothing = false;
  // The JMicron bridge's port is read from it before its first command.
  bool ReadJMicronPort = false;
  // Both of the JMicron bridge's ports show a drive: the one on port 1 is
  // not reached.
  bool SecondJMicronDrive = false;
  UsbBridge Database;  // what the database said, for a USB disk
  KernelDiskSilence Silence = KernelDiskSilence::None;
};

// The way of kernel disk diskNumber (numbered from 1), chosen at the first
// call of the run.
KernelDiskWay& WayOfKernelDisk(int diskNumber);

// Every choice forgotten and the database read again at the next: the
// ATA layer's start-up.
void ForgetKernelDiskWays();

// The problem with the drive database when it could not serve (a file
// that could not be read or smartctl would refuse), after the first choice
// of a USB disk; empty when it served or was not needed.
const std::string& DriveDatabaseProblem();
