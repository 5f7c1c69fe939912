#pragma once
// Simulated PCI configuration space and PCI BIOS.
struct SimPci {};
