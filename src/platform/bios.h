#pragma once
// The software interrupts the program uses, at register level.
#include <cstdint>

// INT 2Fh, DOS multiplex: AX in, AX as the interrupt leaves it. A function
// that nobody answers comes back unchanged.
uint16_t BiosMultiplex(uint16_t ax);

// INT 1Ah with AH = B1h, the PCI BIOS. The caller loads the registers the
// function takes; the call leaves the registers as the BIOS returns them.
struct BiosRegisters {
  uint32_t eax = 0;
  uint32_t ebx = 0;
  uint32_t ecx = 0;
  uint32_t edx = 0;
  uint32_t edi = 0;
};
void BiosPciCall(BiosRegisters& regs);

// The PCI BIOS functions used (AL, with AH = B1h on entry) and the status
// codes the BIOS answers in AH.
namespace pcibios {
constexpr uint8_t FunctionGroup = 0xB1;
constexpr uint8_t InstallationCheck = 0x01;
constexpr uint8_t ReadConfigByte = 0x08;
constexpr uint8_t ReadConfigWord = 0x09;
constexpr uint8_t ReadConfigDword = 0x0A;

constexpr uint8_t Successful = 0x00;
constexpr uint8_t FunctionNotSupported = 0x81;
constexpr uint8_t BadRegisterNumber = 0x87;

// AX on entry for a function.
constexpr uint16_t Ax(uint8_t function) { return static_cast<uint16_t>(FunctionGroup << 8 | function); }
}  // namespace pcibios

// The 8-bit halves of a register's low word (AL and AH of EAX, and so on).
constexpr uint8_t RegLow8(uint32_t reg) { return static_cast<uint8_t>(reg); }
constexpr uint8_t RegHigh8(uint32_t reg) { return static_cast<uint8_t>(reg >> 8); }
constexpr void SetRegHigh8(uint32_t& reg, uint8_t value) { reg = (reg & 0xFFFF00FF) | (uint32_t{value} << 8); }

// INT 10h, AH = 00h: set the video mode. Mode 03h (80x25 colour text)
// clears the screen and puts the cursor at the top-left.
constexpr uint8_t VideoModeColourText = 0x03;
void BiosSetVideoMode(uint8_t mode);
