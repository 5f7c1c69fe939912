#pragma once
#include <string>
// What the command line asks of the command-line mode.
#include "command_line_mode/drive_argument.h"
#include "command_line_mode/report_lines_mode.h"

enum class CommandLineAction { None, List, Status, Offline, ReportLines };

struct CommandLineRequest {
  CommandLineAction Command = CommandLineAction::None;
  bool TurnOn = false;  // --offline on
  DriveArgument Drive;  // --status, --offline
  bool Json = false;
  ReportLinesRequest Lines;   // --report-lines, --pc
  std::string DriveDatabase;  // --drive-database FILE
};
