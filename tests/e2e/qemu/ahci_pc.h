#pragma once
// The q35 PC whose drives only the kernel reaches, for the QEMU suite and
// the timing run in bench/: two disks on its ICH9 AHCI controller (QEMU's
// buses ide.0 and ide.1 there are AHCI ports) and a USB stick on xHCI. No
// task file is there: the legacy slots and 100h stay silent.
#include "guest.h"

inline const char* const StickMark = "KESTROW-USB-STICK-0";

inline GuestMachine AhciPc() {
  return {{{"ide.0", 0, "KESTROW AHCI DISK 1", "KSN-AHCI-0001", false},
           {"ide.1", 0, "KESTROW AHCI DISK 2", "KSN-AHCI-0002", false},
           {"", 0, "", "", false, "usb-storage,bus=xhci.0", StickMark}},
          {"qemu-xhci,id=xhci"},
          "q35-ahci",
          GuestPeer::Qemu,
          "q35"};
}

// The guest step that loads ahci, the disk driver and the USB stick's
// drivers, and waits for the stick's disk to come up after them.
inline const char* const LoadKernelDiskDrivers = "load-modules kernel-disks.order && sleep 3 && ls /sys/block";
