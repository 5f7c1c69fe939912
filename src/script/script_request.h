#pragma once
// What the command line asks of the command-line mode.
#include "script/drive_argument.h"

enum class ScriptCommand { None, List, Status, Offline };

struct ScriptRequest {
  ScriptCommand Command = ScriptCommand::None;
  bool TurnOn = false;  // --offline on
  DriveArgument Drive;  // --status, --offline
  bool Json = false;
};
