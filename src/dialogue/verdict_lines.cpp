/*
 * Chooses the coloured line for each outcome and feeds its pieces to a run sink. The console
 * writers put the indent in front and share AddVerdictMessage with callers that want the message
 * alone.
 */
#include "dialogue/verdict_lines.h"

#include <string>

#include "console/console.h"

VerdictLine AutoOfflineStateLine(bool enabled) {
  return {6, {{AttrGreen, "Automatic Off-line Data Collection is "}, {AttrWhite, enabled ? "enabled" : "disabled"}}};
}

VerdictLine DriveCheckLine(DriveCheck check) {
  switch (check) {
    case DriveCheck::NoAnswer: return verdict_line::InternalError;
    case DriveCheck::NoSmartData: return verdict_line::NoSmartData;
    case DriveCheck::NotSupported: return verdict_line::NotSupported;
    case DriveCheck::Ready: break;
  }
  // Ready gives a line whose first Text is nullptr, so AddVerdictMessage adds nothing for it.
  return {};
}

VerdictLine SwitchVerdictLine(SwitchVerdict verdict) {
  switch (verdict) {
    case SwitchVerdict::SmartEnableFailed: return verdict_line::SmartEnableFailed;
    case SwitchVerdict::NoAnswer: return verdict_line::InternalError;
    case SwitchVerdict::NoSmartData: return verdict_line::NoSmartData;
    case SwitchVerdict::Switched: return verdict_line::Switched;
    case SwitchVerdict::NotSwitched: break;
  }
  return verdict_line::NotSwitched;
}

void AddVerdictMessage(const VerdictLine& line, TextRuns& out) {
  for (const VerdictPiece& piece : line.Pieces) {
    // A line that uses all PieceLimit pieces has no nullptr to stop at; the end of the array ends
    // the loop instead.
    if (piece.Text == nullptr) break;
    out.Add(piece.Attr, piece.Text);
  }
}

void WriteVerdict(const VerdictLine& line) {
  ConsoleRuns screen;
  screen.Add(line.Pieces[0].Attr, std::string(line.ScreenIndent, ' '));
  AddVerdictMessage(line, screen);
}

void WriteVerdictLine(const VerdictLine& line) {
  WriteVerdict(line);
  ConsoleWriteLineEnd();
}
