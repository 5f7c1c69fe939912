#pragma once
// The PCI sections of a machine file: "pci_bios" (absent: no PCI BIOS) and
// "pci" (the functions on the bus).
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Reads machine["pci_bios"] and machine["pci"] into Machine.Pci. On a bad
// section returns false with error saying where and what, e.g.
// "pci[0].bars[2]: ...". Other keys of machine are left to the caller.
bool LoadPciSections(const nlohmann::json& machine, std::string& error);

// A channel of a PCI mass-storage controller has its control block where
// the controller's BARs put it, not at the ISA-style base + 206h: every
// simulated ATA channel whose base a class-01h function's I/O BAR0 (BAR2)
// names takes its Control (the alternate status port) from BAR1 (BAR3),
// or none when that BAR is no I/O BAR. Call once the channels are built.
void InstallPciControlBlocks();

// A channel that an I/O BAR0 (BAR2) of a class-01h function names: its
// command block, its control block's port from BAR1 (BAR3), 0 when that is
// no I/O BAR, and the BAR for a message ("BAR0 of bus 0, device 4,
// function 0").
struct PciNamedChannel {
  uint16_t Base;
  uint16_t Control;
  std::string Bar;
};
std::vector<PciNamedChannel> PciNamedChannels();
