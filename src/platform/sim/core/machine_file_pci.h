#pragma once
// The PCI sections of a machine file: "pci_bios" (absent: no PCI BIOS) and
// "pci" (the functions on the bus).
#include <string>

#include <nlohmann/json.hpp>

// Reads machine["pci_bios"] and machine["pci"] into Machine.Pci. On a bad
// section returns false with error saying where and what, e.g.
// "pci[0].bars[2]: ...". Other keys of machine are left to the caller.
bool LoadPciSections(const nlohmann::json& machine, std::string& error);
