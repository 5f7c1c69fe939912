// kestrow-sim on a machine file with a PCI controller, as a user runs it.
#ifdef KESTROW_SIM_BINARY

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/spawn.h"
#include "support/terminal_text.h"

namespace {

// The pinned controller: both channels at C000h and C200h, control blocks
// from BAR1 and BAR3; a drive on the legacy primary and one at 100h.
const char* const ControllerMachine = R"({
  "pci_bios": { "last_bus": 0, "status": "00h" },
  "pci": [ { "bus": 0, "device": 4, "function": 0,
             "vendor_id": "1095h", "device_id": "3112h",
             "class": "01h", "subclass": "04h", "prog_if": "00h", "header_type": "00h", "irq": 11,
             "bars": ["C001h", "C101h", "C201h", "C301h", 0, "FEB00000h"],
             "config": { "40h": "12h" } } ],
  "channels": [
    { "base": "1F0h", "drives": [ { "unit": 0, "model": "LEGACY DISK", "serial": "L0001" } ] },
    { "base": "C000h", "drives": [ { "unit": 0, "model": "RAID DISK 0", "serial": "R0001" },
                                   { "unit": 1, "model": "RAID DISK 1", "serial": "R0002" } ] },
    { "base": "C200h", "drives": [ { "unit": 1, "model": "RAID DISK 3", "serial": "R0004" } ] },
    { "base": "100h", "drives": [ { "unit": 0, "model": "ISA DISK", "serial": "I0001" } ] } ]
})";

TEST(PciKestrowSim, ControllerDrivesListedAndSwitched) {
  TempFolder folder;
  // The temporary stream is destroyed at the end of this statement, which closes the file, so the
  // machine is fully written before the program starts.
  std::ofstream(folder.path() / "machine.json") << ControllerMachine;
  // The keys "6\r" pick slot 6, the slave at C000h; the 1 after them answers the mode menu, which
  // takes a single key without a return.
  const Spawned run = Spawn(folder.path(), KESTROW_SIM_BINARY, {"--virtual-clock", "machine.json"}, "6\r1");
  const std::string& out = run.Out;
  EXPECT_EQ(run.ExitCode, 0) << out << run.Err;
  EXPECT_EQ(run.Err, "");

  const std::vector<std::string> lines = TerminalLines(out);
  std::vector<std::string> listed;
  // A drive line such as " 5) C000h/0." has its parenthesis at index 2, while a menu line such as
  // " 1. Switch to ON" has a dot there and is passed over. The size test keeps the index in range.
  for (const std::string& line : lines)
    if (line.size() > 3 && line[2] == ')') listed.push_back(line);
  // The number is the slot's place, not a running count: each base port has two slots, so C200h
  // has 7 and 8, and its missing master leaves a gap at 7.
  EXPECT_EQ(listed,
            (std::vector<std::string>{
                " 1) 01F0h/0. LEGACY DISK (L0001)",
                " 5) C000h/0. RAID DISK 0 (R0001)",
                " 6) C000h/1. RAID DISK 1 (R0002)",
                " 8) C200h/1. RAID DISK 3 (R0004)",
                " 9) 0100h/0. ISA DISK (I0001)",
            }))
      << out;
  bool model = false, switched = false;
  for (const std::string& line : lines) {
    model = model || line == "Model: RAID DISK 1  S/N: R0002";
    switched = switched || line == "Switching successfull.";
  }
  EXPECT_TRUE(model) << out;
  EXPECT_TRUE(switched) << out;
}

}  // namespace

#endif
