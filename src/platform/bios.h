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

// INT 10h, AH = 00h: set the video mode. Mode 03h (80x25 colour text)
// clears the screen and puts the cursor at the top-left.
void BiosSetVideoMode(uint8_t mode);
