#pragma once
// Where a PC's ATA channels sit without PCI: the primary and secondary
// channels at their ISA addresses, and the ISA IDE controller some machines
// carry at 100h. Each has its command block at Base and its alternate
// status / device control register at Control.
#include <cstdint>

struct ChannelPorts {
  uint16_t Base;
  uint16_t Control;
};

constexpr ChannelPorts PrimaryChannel{0x1F0, 0x3F6};
constexpr ChannelPorts SecondaryChannel{0x170, 0x376};
// Its control block follows at 10Ch, the alternate status at 10Eh.
constexpr ChannelPorts ExtraChannel{0x100, 0x10E};
