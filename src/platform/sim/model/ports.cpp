// The simulated PC's I/O port space: ATA channels by base port, a floating
// bus everywhere else, every access logged.
#include "platform/ports.h"

#include "ata/ata_constants.h"
#include "platform/sim/model/ata_model.h"
#include "platform/sim/model/sim_machine.h"

namespace {

const char* Violation(const PortAccess& a) {
  const SimPortPlace place = SimPortPlaceOf(a.Port);
  if (place.Kind == SimPortKind::ControlBlock) return "the control block is never accessed";
  if (place.Kind == SimPortKind::None || !place.MayBeProbed)
    return "no command block the program may probe holds this port";
  const int offset = place.Offset;
  const bool read = a.Direction == PortDirection::Read;
  if (offset == reg::SectorNumber) return "register 3 (Sector Number) is never accessed";
  if (a.Width == 16 && offset != reg::Data) return "only the Data register is accessed 16 bits wide";
  if (offset == reg::Data && !read) return "the Data register is never written";
  if (offset == reg::Data && a.Width == 8) return "the Data register is read 16 bits wide";
  if (read && offset >= reg::SectorCount && offset <= reg::DeviceHead) return "this register is only written";
  return nullptr;
}

void Log(PortDirection direction, uint8_t width, uint16_t port, uint16_t value) {
  const PortAccess a{direction, width, port, value, SimClockTicks()};
  if (const char* reason = Violation(a)) Machine.Ports.Violations.push_back({a, reason});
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

// The simulated PC shares its ports with nobody: the notice is only logged.
void PortBlockBeforeCommand(uint16_t basePort) {
  if (Machine.Ports.Record) Machine.Ports.CommandStarts.push_back({basePort, Machine.Ports.Accesses.size()});
}
