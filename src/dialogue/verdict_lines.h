#pragma once
// The lines of the run's verdicts in the dialogue's colours: the dialogue
// writes them on its screen, and the command-line mode gives their message
// beside each outcome, run by run, with no colour markup between.
#include <cstdint>

#include "console/markup.h"
#include "console/text_runs.h"
#include "dialogue/drive_steps.h"

// A piece of a verdict's text in one attribute.
struct VerdictPiece {
  uint8_t Attr;
  const char* Text;  // nullptr past the line's last piece
};

// A verdict's line: its message, and the blanks the dialogue's screen puts
// in front of it (in the message's first attribute), which the message
// beside an outcome goes without.
struct VerdictLine {
  static constexpr int PieceLimit = 4;
  uint8_t ScreenIndent = 0;
  VerdictPiece Pieces[PieceLimit] = {};
};

// The pieces of first, then those of second, as far as the limit allows;
// first's blanks.
constexpr VerdictLine operator+(VerdictLine first, const VerdictLine& second) {
  int count = 0;
  while (count < VerdictLine::PieceLimit && first.Pieces[count].Text != nullptr) ++count;
  for (const VerdictPiece& piece : second.Pieces) {
    if (piece.Text == nullptr || count == VerdictLine::PieceLimit) break;
    first.Pieces[count++] = piece;
  }
  return first;
}

namespace verdict_line {
constexpr VerdictLine InvalidSelection = {0, {{AttrLightRed, "Invalid selection !"}}};
constexpr VerdictLine InternalError = {0, {{AttrLightRed, "Internal error... :("}}};
constexpr VerdictLine NoSmartData = {0, {{AttrLightRed, "Can`t get S.M.A.R.T. information... :("}}};
constexpr VerdictLine NotSupported = {
    0, {{AttrLightRed, "Enable/disable Automatic Off-line subcommand is not supported !"}}};
constexpr VerdictLine StepOk = {0, {{AttrWhite, "Ok"}}};
constexpr VerdictLine StepFailed = {0, {{AttrLightRed, "Failed"}}};
// A step's line before its Ok or Failed.
constexpr VerdictLine EnablingSmart = {1, {{AttrWhite, "\xFE "}, {AttrGreen, "Enabling SMART... "}}};
constexpr VerdictLine EnablingFeature = {1, {{AttrYellow, "\xFE "}, {AttrGreen, "Enabling feature... "}}};
constexpr VerdictLine DisablingFeature = {1, {{AttrYellow, "\xFE "}, {AttrGreen, "Disabling feature... "}}};
constexpr VerdictLine SmartEnableOk = EnablingSmart + StepOk;
constexpr VerdictLine SmartEnableFailed = EnablingSmart + StepFailed;
constexpr VerdictLine Switched = {0, {{AttrWhite, "Switching successfull."}}};
constexpr VerdictLine NotSwitched = {0, {{AttrLightRed, "Switching failed."}}};
}  // namespace verdict_line

// The status screen's line for the state of automatic off-line data
// collection.
VerdictLine AutoOfflineStateLine(bool enabled);
// The line for a check that failed; an empty line for Ready.
VerdictLine DriveCheckLine(DriveCheck check);
// The line for the switch's verdict.
VerdictLine SwitchVerdictLine(SwitchVerdict verdict);

// The message's runs, without the screen's blanks.
void AddVerdictMessage(const VerdictLine& line, TextRuns& out);
// The line on the console at the cursor: the blanks, then the message;
// TextAttr is left as it was.
void WriteVerdict(const VerdictLine& line);
// WriteVerdict, then the line end in the caller's attribute.
void WriteVerdictLine(const VerdictLine& line);
