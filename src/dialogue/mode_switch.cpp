#include "console/console.h"
#include "console/markup.h"
#include "dialogue/dialogue.h"
#include "dialogue/drive_steps.h"
#include "dialogue/verdict_lines.h"

namespace {

constexpr uint8_t NoKeyYet = 0xFF;
constexpr uint8_t KeyOn = '1';
constexpr uint8_t KeyCancel = '3';

// Polls the keyboard until one of 1, 2 or 3 comes. Every other character
// is consumed without a word; a key without a character arrives as 00h and
// its scan code, each tested on its own.
void ReadModeKey() {
  ModeKey = NoKeyYet;
  while (ModeKey < KeyOn || ModeKey > KeyCancel) {
    if (ConsoleKeyPressed()) ModeKey = ConsoleReadKey();
  }
}

// The switch's lines, each written as the drive takes its step.
class ScreenSteps final : public SwitchSteps {
 public:
  void SmartEnabled() override { WriteVerdictLine(verdict_line::SmartEnableOk); }
  void SwitchSending(bool turnOn) override {
    WriteVerdict(turnOn ? verdict_line::EnablingFeature : verdict_line::DisablingFeature);
  }
  // A failed switch is only reported: the verdict rests on the status bit
  // read back.
  void SwitchSent(bool completed) override {
    WriteVerdictLine(completed ? verdict_line::StepOk : verdict_line::StepFailed);
    ConsoleWriteLineEnd();
  }
  void Verifying() override { WriteMarkup("\\2\\Checking device... "); }
  void Identified() override { WriteVerdictLine(verdict_line::StepOk); }
};

}  // namespace

void SwitchMode() {
  ReadModeKey();
  WriteMarkupLine("\\15\\" + ShortString::Of(ModeKey));
  ConsoleWriteLineEnd();
  if (ModeKey == KeyCancel) {
    WriteMarkupLine("\\12\\Operation canceled.");
    EndRun();
  }

  ScreenSteps steps;
  const SwitchResult result = SwitchAutoOffline(ModeKey == KeyOn, steps);
  WriteVerdictLine(SwitchVerdictLine(result.Verdict));
  if (result.Verdict == SwitchVerdict::Switched || result.Verdict == SwitchVerdict::NotSwitched) ConsoleWriteLineEnd();
  EndRun();
}
