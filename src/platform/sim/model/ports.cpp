// The simulated PC's I/O port space: ATA channels by base port, a floating
// bus everywhere else, every access logged.
#include "platform/ports.h"

#include "platform/sim/model/sim_drive_registers.h"
#include "platform/sim/model/sim_machine.h"

namespace {

void Log(PortDirection direction, uint8_t width, uint16_t port, uint16_t value) {
  const PortAccess a{direction, width, port, value, SimClockTicks()};
  if (Machine.Ports.Record) Machine.Ports.Accesses.push_back(a);
  if (Machine.Ports.Sink) Machine.Ports.Sink(a);
  SimClockPortAccess();
}

}  // namespace

void PortWriteByte(uint16_t port, uint8_t value) {
  if (SimChannel* ch = SimChannelAt(port)) SimAtaWrite(*ch, port - ch->Base, value);
  Log(PortDirection::Write, 8, port, value);
}

uint8_t PortReadByte(uint16_t port) {
  SimChannel* ch = SimChannelAt(port);
  const uint8_t value = ch ? SimAtaRead(*ch, port - ch->Base) : Machine.Ata.FloatingBus;
  Log(PortDirection::Read, 8, port, value);
  return value;
}

uint16_t PortReadWord(uint16_t port) {
  SimChannel* ch = SimChannelAt(port);
  uint16_t value = Machine.Ata.FloatingWord();
  if (ch)
    value = port == ch->Base ? SimAtaReadData(*ch) : static_cast<uint16_t>(SimAtaRead(*ch, port - ch->Base) * 0x0101);
  Log(PortDirection::Read, 16, port, value);
  return value;
}

// The simulated PC shares its ports with nobody: the check is only logged.
bool PortBlockHeldByDriver(uint16_t basePort) { return Machine.Ata.HeldByDriver.count(basePort) != 0; }

bool PortBlockStillFree(uint16_t basePort) {
  if (Machine.Ports.Record) Machine.Ports.CommandStarts.push_back({basePort, Machine.Ports.Accesses.size()});
  return true;
}

bool PortSpaceLockedDown() { return Machine.KernelLockedDown; }
