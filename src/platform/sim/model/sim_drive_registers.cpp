#include "platform/sim/model/sim_drive_registers.h"

#include "ata/ata_constants.h"
#include "platform/sim/model/sim_clock.h"
#include "platform/sim/model/sim_machine.h"

namespace {

// The drive speaks the protocol the program is written against; QEMU, in the
// end-to-end suite, is the independent check of the values themselves.
constexpr uint8_t StatusReady = status::Drdy | status::Dsc;
constexpr uint8_t StatusData = status::Drdy | status::Dsc | status::Drq;
constexpr uint8_t StatusAborted = status::Drdy | status::Dsc | status::Err;
constexpr uint8_t StatusBusy = status::Bsy;
constexpr uint8_t StatusBusyError = status::Bsy | status::Err;

SimDrive* Selected(SimChannel& channel) {
  std::optional<SimDrive>& d = channel.Drives[(channel.DeviceHead >> 4) & 1];
  return d && !d->Vanished ? &*d : nullptr;
}

}  // namespace

SimAtaCommand SimClassifyCommand(uint8_t code, uint8_t features) {
  if (code == command::IdentifyDevice) return SimAtaCommand::Identify;
  if (code != command::Smart) return SimAtaCommand::Other;
  switch (features) {
    case smart::EnableOperations: return SimAtaCommand::SmartEnable;
    case smart::DisableOperations: return SimAtaCommand::SmartDisable;
    case smart::ReadThresholds: return SimAtaCommand::SmartReadThresholds;
    case smart::ReadData: return SimAtaCommand::SmartReadData;
    case smart::AutoOffline: return SimAtaCommand::AutoOffline;
    default: return SimAtaCommand::Other;
  }
}

namespace {

const SimFault* FaultFor(const SimDrive& d, SimAtaCommand kind, uint32_t nth) {
  for (const SimFault& f : d.Setup.Faults) {
    if (f.Command == kind && nth >= f.From && (f.Until == 0 || nth <= f.Until)) return &f;
  }
  return nullptr;
}

bool ChangesState(SimAtaCommand kind) {
  return kind == SimAtaCommand::SmartEnable || kind == SimAtaCommand::SmartDisable ||
         kind == SimAtaCommand::AutoOffline;
}

// Whether the drive refuses the command on its own: unknown commands, SMART
// without its signature, any SMART subcommand but ENABLE while SMART is off,
// the automatic off-line switch on a drive without it or with a sector
// count other than F8h or 00h.
bool Refuses(const SimDrive& d, const SimChannel& ch, SimAtaCommand kind) {
  if (kind == SimAtaCommand::Other) return true;
  if (kind == SimAtaCommand::Identify) return false;
  if (ch.CylinderLow != smart::SignatureLow || ch.CylinderHigh != smart::SignatureHigh) return true;
  if (!d.SmartEnabled && kind != SimAtaCommand::SmartEnable) return true;
  if (kind == SimAtaCommand::AutoOffline) {
    return !d.AutoOfflineCapable() ||
           (ch.SectorCount != smart::AutoOfflineEnable && ch.SectorCount != smart::AutoOfflineDisable);
  }
  return false;
}

void StartDataOut(SimDrive& d) {
  d.BufferNext = 0;
  d.Phase = SimDrivePhase::DataOut;
  d.Status = StatusData;
  d.Error = 0;
}

void LoadSector(SimDrive& d, const std::array<uint8_t, 512>& sector) {
  for (int i = 0; i < 256; ++i) d.Buffer[i] = static_cast<uint16_t>(sector[2 * i] | sector[2 * i + 1] << 8);
  StartDataOut(d);
}

void Execute(SimDrive& d) {
  d.Phase = SimDrivePhase::Idle;
  d.Status = StatusReady;
  d.Error = 0;
  switch (d.Pending) {
    case SimAtaCommand::Identify:
      d.Buffer = d.Identify;
      StartDataOut(d);
      break;
    case SimAtaCommand::SmartEnable: SimSetSmartEnabled(d, true); break;
    case SimAtaCommand::SmartDisable: SimSetSmartEnabled(d, false); break;
    case SimAtaCommand::SmartReadThresholds: LoadSector(d, d.Thresholds); break;
    case SimAtaCommand::SmartReadData: LoadSector(d, d.SmartData); break;
    case SimAtaCommand::AutoOffline:
      if (d.PendingSectorCount == smart::AutoOfflineEnable) {
        d.SmartData[SmartOfflineStatusOffset] |= SmartOfflineAutoEnabled;
      } else {
        d.SmartData[SmartOfflineStatusOffset] &= static_cast<uint8_t>(~SmartOfflineAutoEnabled);
      }
      SimSealSmartSector(d.SmartData);
      break;
    case SimAtaCommand::Other: break;
  }
}

void Finish(SimDrive& d) {
  switch (d.Completion) {
    case SimCompletion::Normal: Execute(d); break;
    case SimCompletion::Abort:
      d.Phase = SimDrivePhase::Idle;
      d.Status = StatusAborted;
      d.Error = error::Abrt;
      break;
    case SimCompletion::NoEffect:
      // The Error register keeps what the command left there.
      d.Phase = SimDrivePhase::Idle;
      d.Status = StatusReady;
      break;
    case SimCompletion::Ignored:
      d.Phase = SimDrivePhase::Idle;
      d.Status = StatusReady;
      d.Error = 0;
      break;
  }
}

// The Status register as read: every n-th read of a drive with an index
// pulse shows the obsolete IDX bit, as older drives do once a revolution.
uint8_t StatusRead(SimDrive& d) {
  ++d.StatusReads;
  const uint32_t every = d.Setup.IndexPulseEvery;
  return every != 0 && d.StatusReads % every == 0 ? static_cast<uint8_t>(d.Status | status::Idx) : d.Status;
}

// The drives keep no time of their own: a command's BSY time is only looked
// at when the program next touches the channel. Every access therefore
// first brings the channel's drives up to the clock's present, so that a
// command whose BSY time is over has completed before the access sees it.
void CatchUpWithClock(SimChannel& ch) {
  const uint64_t now = SimClockFine();
  for (std::optional<SimDrive>& d : ch.Drives) {
    if (d && d->Phase == SimDrivePhase::Busy && now >= d->BusyUntilFine) Finish(*d);
  }
}

void StartCommand(SimChannel& ch, uint8_t code) {
  SimDrive* d = Selected(ch);
  if (!d) return;  // nobody there to take it
  if (d->Phase != SimDrivePhase::Idle) {
    ++d->Dropped;
    return;
  }
  const SimAtaCommand kind = SimClassifyCommand(code, ch.Features);
  const uint32_t nth = ++d->Received[kind];
  d->Commands.push_back({code, code == command::Smart ? ch.Features : uint8_t{0}});
  d->Pending = kind;
  d->PendingSectorCount = ch.SectorCount;
  d->Completion = Refuses(*d, ch, kind) ? SimCompletion::Abort : SimCompletion::Normal;
  uint8_t busyStatus = StatusBusy;
  uint64_t busyFine = uint64_t{d->Setup.BusyTicks} * SimFinePerTick;
  if (const SimFault* f = FaultFor(*d, kind, nth)) {
    switch (f->Result) {
      case SimFaultResult::Abort: d->Completion = SimCompletion::Abort; break;
      case SimFaultResult::Busy:
        d->Phase = SimDrivePhase::Hung;
        d->Status = StatusBusy;
        return;
      case SimFaultResult::Timeout:
        d->Completion = SimCompletion::NoEffect;
        busyFine = uint64_t{SimTimeoutFaultTicks} * SimFinePerTick;
        break;
      case SimFaultResult::Error:
        d->Completion = SimCompletion::NoEffect;
        d->Error = error::Abrt;
        busyStatus = StatusBusyError;
        busyFine = uint64_t{SimErrorFaultTicks} * SimFinePerTick;
        break;
      case SimFaultResult::Ignore:
        // A read changes nothing anyway and delivers its data.
        if (ChangesState(kind)) d->Completion = SimCompletion::Ignored;
        break;
      case SimFaultResult::Vanish: d->Vanished = true; return;
    }
  }
  d->Phase = SimDrivePhase::Busy;
  d->Status = busyStatus;
  d->BusyUntilFine = SimClockFine() + busyFine;
  if (busyFine == 0) Finish(*d);
}

}  // namespace

void SimAtaWrite(SimChannel& ch, int offset, uint8_t value) {
  CatchUpWithClock(ch);
  // While the selected drive is BSY or DRQ the registers belong to the
  // command in flight: a write to them, Device/Head included, is lost. So a
  // hung master keeps its slave from being selected at all.
  const SimDrive* selected = Selected(ch);
  if (offset != reg::Command && selected && selected->Phase != SimDrivePhase::Idle) return;
  switch (offset) {
    case reg::Features: ch.Features = value; break;
    case reg::SectorCount: ch.SectorCount = value; break;
    case reg::SectorNumber: ch.SectorNumber = value; break;
    case reg::CylinderLow: ch.CylinderLow = value; break;
    case reg::CylinderHigh: ch.CylinderHigh = value; break;
    case reg::DeviceHead: ch.DeviceHead = value; break;
    case reg::Command: StartCommand(ch, value); break;
    default: break;  // the Data register takes no writes here
  }
}

uint8_t SimAtaRead(SimChannel& ch, int offset) {
  CatchUpWithClock(ch);
  SimDrive* d = Selected(ch);
  if (offset == reg::Status && !ch.ForcedStatus.empty()) {
    const uint8_t forced = ch.ForcedStatus.front();
    ch.ForcedStatus.pop_front();
    return forced;
  }
  if (offset == reg::Data) return static_cast<uint8_t>(SimAtaReadData(ch));
  if (!d) return 0x00;
  switch (offset) {
    case reg::Error: return d->Error;
    case reg::SectorCount: return ch.SectorCount;
    case reg::SectorNumber: return ch.SectorNumber;
    case reg::CylinderLow: return ch.CylinderLow;
    case reg::CylinderHigh: return ch.CylinderHigh;
    case reg::DeviceHead: return ch.DeviceHead;
    default: return StatusRead(*d);
  }
}

uint16_t SimAtaReadData(SimChannel& ch) {
  CatchUpWithClock(ch);
  SimDrive* d = Selected(ch);
  // Data comes only while DRQ is set; otherwise nothing drives the lines and
  // the port reads what the bus floats at, never a word of data.
  if (!d || d->Phase != SimDrivePhase::DataOut) return Machine.Ata.FloatingWord();
  const uint16_t word = d->Buffer[d->BufferNext++];
  if (d->BufferNext == 256) {
    d->Phase = SimDrivePhase::Idle;
    d->Status = StatusReady;
  }
  return word;
}
