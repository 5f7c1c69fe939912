#pragma once
// The simulated PC: one program-wide machine that the sim backends serve the
// platform seam from. A test (or kestrow-sim) builds it, runs the program,
// and reads back the screen, the port log and the exit code.
#include "platform/sim/core/port_log.h"
#include "platform/sim/core/sim_ata.h"
#include "platform/sim/core/sim_clock.h"
#include "platform/sim/core/sim_console.h"
#include "platform/sim/core/sim_files.h"
#include "platform/sim/core/sim_multiplex.h"
#include "platform/sim/core/sim_pci.h"

struct SimMachine {
  SimClock Clock;
  PortLog Ports;
  SimAtaBus Ata;
  SimPci Pci;
  SimMultiplex Multiplex;
  SimConsole Console;
  SimFiles Files;
};

extern SimMachine Machine;

// A fresh machine: no channels, no PCI BIOS, nothing answering INT 2Fh, a
// blank screen with attribute 07h, an empty keyboard, the virtual clock at 0.
void SimReset();
