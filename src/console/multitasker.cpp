#include "console/multitasker.h"

#include <cstdint>

#include "platform/bios.h"

namespace {

// INT 2Fh installation checks; AX as given here on entry.
constexpr uint16_t DpmiInstallationCheck = 0x1687;     // host: AX = 0000h
constexpr uint16_t WindowsEnhancedModeCheck = 0x1600;  // host: AL = 01h
constexpr uint16_t WindowsVersionCheck = 0x160A;       // host: AX = 0000h
constexpr uint16_t WindowsRealStandardCheck = 0x4680;  // host: AX = 0000h
constexpr uint8_t WindowsEnhancedModeRunning = 0x01;

}  // namespace

bool MultitaskerPresent() {
  if (BiosMultiplex(DpmiInstallationCheck) == 0x0000) return true;
  if ((BiosMultiplex(WindowsEnhancedModeCheck) & 0xFF) == WindowsEnhancedModeRunning) return true;
  if (BiosMultiplex(WindowsVersionCheck) == 0x0000) return true;
  if (BiosMultiplex(WindowsRealStandardCheck) == 0x0000) return true;
  return false;
}
