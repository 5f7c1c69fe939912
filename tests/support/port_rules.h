#pragma once
// The rules of port access the program keeps, checked on the simulated PC's
// port log: which command blocks it may probe at all, and how it may touch
// each register. Written from the hardware's side, apart from the program's
// own channel rules, so that a fault there shows up here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/model/sim_machine.h"

// The base of the command block holding port among those the program may
// probe: the primary and secondary channels (1F0h, 170h), the ISA channel
// at 100h, and the channels of the machine's PCI RAID (01h/04h), ATA
// (01h/05h) and other mass-storage (01h/80h) functions whose BAR0 or BAR2
// is an I/O BAR (not the upper half of a 64-bit memory BAR) naming a block
// within 100h to FFFFh that decodes 8 ports, with a control BAR of 4 ports
// when it has one, whether a drive is there or not. Nothing for any other
// port.
std::optional<uint16_t> ProbedBlockHolding(uint16_t port);

// An access the program must never make: to a port of no block it may
// probe, to register 3 (Sector Number) or a control block, or of the wrong
// kind for its register (a write to Data, a read of a write-only register,
// a word access outside Data).
struct PortViolation {
  PortAccess Access;
  std::string Reason;
};

// Why the program must not make access, or nullptr when it may.
const char* PortRuleBroken(const PortAccess& access);

// The accesses of the log that break a rule, judged on the machine as it
// is now.
std::vector<PortViolation> PortViolations(const std::vector<PortAccess>& accesses = Machine.Ports.Accesses);

// The violations described one a line; empty when there are none.
std::string DescribeViolations(const std::vector<PortViolation>& violations);
