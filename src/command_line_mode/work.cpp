#include "command_line_mode/work.h"

#include "ata/drive_command.h"
#include "ata/drive_table.h"
#include "command_line_mode/painted_text.h"
#include "console/markup.h"
#include "console/multitasker.h"
#include "dialogue/dialogue.h"
#include "dialogue/drive_label.h"
#include "dialogue/drive_steps.h"
#include "dialogue/usb_disk_notes.h"
#include "dialogue/verdict_lines.h"
#include "pci/pci.h"
#include "platform/access_refusal.h"

namespace {

// The switch without a word between its commands.
class QuietSteps final : public SwitchSteps {};

// The verdict's line as the drive's message.
void Say(DriveReport& report, const VerdictLine& line) {
  report.Message.clear();
  LineRuns runs(report.Message);
  AddVerdictMessage(line, runs);
}

DriveReport SlotReport(int slot) {
  DriveReport report;
  report.Number = slot;
  report.Way = DescribeSlotWay(slot);
  report.Address = SlotAddress(slot);
  return report;
}

DriveReport NotFound(const DriveArgument& drive) {
  DriveReport report;
  report.Result = Outcome::NotFound;
  Say(report, verdict_line::InvalidSelection);
  switch (drive.Form) {
    case DriveArgument::Kind::Number: report.Number = drive.Number; break;
    case DriveArgument::Kind::Address: report.Address = PortAddress(drive.BasePort, drive.Unit); break;
    case DriveArgument::Kind::KernelName: report.Address = KernelAddress(drive.Name); break;
    case DriveArgument::Kind::All: break;
  }
  return report;
}

bool IdentifyBit(const IdentifyBlock& identify, int word) {
  return (identify.Word(word) & identify::SmartFeatureBit) != 0;
}

void KeepIdentify(DriveReport& report, const IdentifyBlock& identify) {
  report.Identified = true;
  report.Identify = identify;
  report.SmartAvailable = IdentifyBit(identify, identify::SmartSupportedWord);
  report.SmartWasEnabled = IdentifyBit(identify, identify::SmartEnabledWord);
}

void KeepSmartData(DriveReport& report) {
  report.SmartRead = true;
  report.SmartData = DriveRecord.SmartData;
}

// Every position of the table, as the dialogue's list probes them, in the
// list's order, with the IDENTIFY data of each drive that answered.
struct ProbeRecord final : ProbeSteps {
  std::vector<ProbedPosition> Positions;
  IdentifyBlock Identify[ListedSlotLimit + 1];
  int LeftOut = 0;
  void Probed(const ProbedPosition& position) override {
    Positions.push_back(position);
    if (position.Listed()) Identify[position.Slot] = DriveRecord.Identify;
  }
};

ProbeRecord Probe;

void ProbeWholeTable() {
  ScanDrives();
  Probe.Positions.clear();
  Probe.LeftOut = ProbeEverySlot(Probe);
}

// What the whole probe could not reach, as the dialogue names it after its
// list.
void KeepWhatWasNotReached(CommandLineReport& out) {
  out.LeftOut = Probe.LeftOut;
  for (const UsbDiskNote& note : UsbDiskNotes()) out.UsbDiskNotes.push_back(UsbDiskNoteText(note));
  out.UnreachedControllers = UnreachedControllerTexts();
}

// The slot's report, or for a kernel disk without one its name.
DriveReport PositionReport(const ProbedPosition& position) {
  if (position.Slot != 0) return SlotReport(position.Slot);
  DriveReport report;
  report.Address = KernelAddress(KernelDiskTable[position.KernelDiskNumber - 1].Name);
  return report;
}

// A drive the system refused the program: its slot, and the refusal's
// words as the message, in the dialogue's light red.
DriveReport NoAccess(DriveReport report) {
  report.Result = Outcome::NoAccess;
  report.Message.clear();
  LineRuns(report.Message).Add(AttrLightRed, LastRefusal());
  return report;
}

// The drive checks of the choice, then for --offline the switch: the
// dialogue's commands and verdicts, in its order.
DriveReport WorkOnSlot(const CommandLineRequest& request, int slot) {
  DriveReport report = SlotReport(slot);
  const DriveCheck check = CheckChosenDrive(slot);
  if (CurrentDriveRefused()) return NoAccess(report);
  if (check == DriveCheck::NoAnswer) {
    report.Result = Outcome::NotFound;
    Say(report, verdict_line::InternalError);
    return report;
  }
  KeepIdentify(report, DriveRecord.Identify);
  if (check == DriveCheck::NoSmartData) {
    report.Result = Outcome::NoSmartData;
    Say(report, verdict_line::NoSmartData);
    return report;
  }
  KeepSmartData(report);
  report.Supported = AutoOfflineSupported();
  report.EnabledBefore = AutoOfflineEnabled();
  if (request.Command == CommandLineAction::Status) {
    report.Result = Outcome::Read;
    Say(report, AutoOfflineStateLine(report.EnabledBefore));
    return report;
  }
  if (check == DriveCheck::NotSupported) {
    report.Result = Outcome::NotSupported;
    Say(report, verdict_line::NotSupported);
    return report;
  }

  QuietSteps quiet;
  const SwitchResult result = SwitchAutoOffline(request.TurnOn, quiet);
  report.SwitchSent = result.Verdict != SwitchVerdict::SmartEnableFailed;
  report.SwitchCompleted = result.CommandCompleted;
  if (CurrentDriveRefused()) return NoAccess(report);
  Say(report, SwitchVerdictLine(result.Verdict));
  switch (result.Verdict) {
    case SwitchVerdict::SmartEnableFailed: report.Result = Outcome::Refused; return report;
    case SwitchVerdict::NoAnswer:
    case SwitchVerdict::NoSmartData:
      // A switch the drive took may well have happened: only its reading
      // back failed.
      report.Result = result.CommandCompleted ? Outcome::NotVerified : Outcome::NoSmartData;
      return report;
    case SwitchVerdict::Switched:
    case SwitchVerdict::NotSwitched: break;
  }
  KeepSmartData(report);
  report.Verified = true;
  report.EnabledAfter = AutoOfflineEnabled();
  if (result.Verdict == SwitchVerdict::Switched) {
    report.Result = Outcome::Switched;
  } else if (!result.CommandCompleted) {
    // The drive refused the switch, and the bit shows it did not happen.
    report.Result = Outcome::Refused;
    Say(report,
        (request.TurnOn ? verdict_line::EnablingFeature : verdict_line::DisablingFeature) + verdict_line::StepFailed);
  } else {
    report.Result = Outcome::Unchanged;
  }
  return report;
}

void ListDrives(CommandLineReport& out) {
  ProbeWholeTable();
  KeepWhatWasNotReached(out);
  for (const ProbedPosition& position : Probe.Positions) {
    if (position.Refused) out.Drives.push_back(NoAccess(PositionReport(position)));
    if (!position.Listed()) continue;
    DriveReport report = SlotReport(position.Slot);
    KeepIdentify(report, Probe.Identify[position.Slot]);
    report.Result = Outcome::Read;
    out.Drives.push_back(report);
  }
}

// The position the list gave the number: a port slot, answering or not, or
// a kernel disk that answered.
const ProbedPosition* ListedPosition(int number) {
  for (const ProbedPosition& position : Probe.Positions)
    if (number != 0 && position.Slot == number) return &position;
  return nullptr;
}

// `all`: every drive the probe listed, and every one refused it.
void WorkOnAll(const CommandLineRequest& request, CommandLineReport& out) {
  ProbeWholeTable();
  KeepWhatWasNotReached(out);
  out.LeftOutUndone = Probe.LeftOut != 0;
  for (const ProbedPosition& position : Probe.Positions) {
    if (position.Refused) out.Drives.push_back(NoAccess(PositionReport(position)));
    if (position.Listed()) out.Drives.push_back(WorkOnSlot(request, position.Slot));
  }
  out.NoDriveFound = out.Drives.empty();
}

// The drive the list numbers so, after the whole probe.
DriveReport WorkOnNumber(const CommandLineRequest& request) {
  ProbeWholeTable();
  const int number = request.Drive.Number;
  const ProbedPosition* position = ListedPosition(number);
  if (position != nullptr && position->Refused) return NoAccess(SlotReport(number));
  if (position != nullptr && position->Listed()) return WorkOnSlot(request, number);
  return NotFound(request.Drive);
}

// That slot alone: its IDENTIFY as the probe sends it, then the choice's
// commands.
DriveReport WorkOnAddress(const CommandLineRequest& request) {
  const int slot = ScanSlotForAddress(request.Drive.BasePort, request.Drive.Unit);
  if (slot == 0) return NotFound(request.Drive);
  const bool answered = ProbeSlot(slot);
  if (CurrentDriveRefused()) return NoAccess(SlotReport(slot));
  if (!answered) return NotFound(request.Drive);
  PresentFlags[slot] = 1;
  return WorkOnSlot(request, slot);
}

// The kernel's disks alone: no port is touched.
DriveReport WorkOnKernelName(const CommandLineRequest& request) {
  const int slot = ScanSlotForKernelName(request.Drive.Name.c_str());
  if (slot == 0) return NotFound(request.Drive);
  const bool answered = ProbeSlot(slot);
  if (!answered && !CurrentDriveRefused()) return NotFound(request.Drive);
  PresentFlags[slot] = answered ? 1 : 0;
  DriveReport report = answered ? WorkOnSlot(request, slot) : NoAccess(SlotReport(slot));
  // Its number in the list depends on the port slots, not probed here.
  report.Number = 0;
  return report;
}

void WorkOnDrives(const CommandLineRequest& request, CommandLineReport& out) {
  switch (request.Drive.Form) {
    case DriveArgument::Kind::All: WorkOnAll(request, out); return;
    case DriveArgument::Kind::Number: out.Drives.push_back(WorkOnNumber(request)); return;
    case DriveArgument::Kind::Address: out.Drives.push_back(WorkOnAddress(request)); return;
    case DriveArgument::Kind::KernelName: out.Drives.push_back(WorkOnKernelName(request)); return;
  }
}

}  // namespace

CommandLineReport RunCommandLineRequest(const CommandLineRequest& request) {
  AtaStartup();
  PciStartup();
  for (uint8_t& flag : PresentFlags) flag = 0;

  CommandLineReport out;
  // Under a DPMI host or Windows no drive port may be touched.
  if (MultitaskerPresent()) {
    out.MultitaskerPresent = true;
    return out;
  }
  // A refused drive is one drive's outcome: the others are still worked on
  // and reported.
  RefusalsEndTheProgram(false);
  if (request.Command == CommandLineAction::List) {
    ListDrives(out);
  } else {
    WorkOnDrives(request, out);
  }
  RefusalsEndTheProgram(true);
  return out;
}

int CommandLineExitCode(const CommandLineReport& report) {
  // Drives left out of the list were not worked on.
  int code = report.NoDriveFound || report.LeftOutUndone ? ExitNotFound : ExitDone;
  for (const DriveReport& drive : report.Drives) code = MoreSevereExit(code, OutcomeExitCode(drive.Result));
  return code;
}
