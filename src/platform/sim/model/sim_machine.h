#pragma once
#include <string>
// The simulated PC: one program-wide machine that the sim backends serve the
// platform seam from. A test (or kestrow-sim) builds it, runs the program,
// and reads back the screen, the port log and the exit code.
#include <deque>

#include "platform/sim/console/sim_console.h"
#include "platform/sim/files/sim_files.h"
#include "platform/sim/model/sim_channels.h"
#include "platform/sim/model/sim_clock.h"
#include "platform/sim/model/sim_drive.h"
#include "platform/sim/model/sim_drive_bytes.h"
#include "platform/sim/model/sim_kernel_disk.h"
#include "platform/sim/model/sim_multiplex.h"
#include "platform/sim/model/sim_pci.h"
#include "platform/sim/port_log/port_log.h"

struct SimMachine {
  SimClock Clock;
  PortLog Ports;
  SimAtaBus Ata;
  std::deque<SimKernelDisk> KernelDisks;  // sda, sdb, ... in the kernel's order
  SimPci Pci;
  // The operating system under the program refuses it every I/O port (a
  // Linux kernel locked down by Secure Boot).
  bool KernelLockedDown = false;
  // smartmontools' drive database the kernel disks' USB bridges are named
  // in: a file, or none (every USB disk gets the unknown rule).
  std::string DriveDatabase;
  SimMultiplex Multiplex;
  SimConsole Console;
  SimFiles Files;
};

extern SimMachine Machine;

// A fresh machine: no channels, no PCI BIOS, nothing answering INT 2Fh, a
// blank screen with attribute 07h, an empty keyboard, the virtual clock at 0.
void SimReset();
