#pragma once
// When the system refuses the program a device (no permission for a
// command block's ports, a driver that has taken the block, no access to a
// kernel disk): whether that ends the program or only the command.
#include <string>

// The dialogue and the capture end at the first refusal, with its one line
// (the default); the command-line mode gives the refused drive up, reports
// it and goes on with the next.
void RefusalsEndTheProgram(bool endIt);

// A refusal, described by `what` ("no access to /dev/sdb through SG_IO:
// ..."): ProcessRefuse(what) when refusals end the program; otherwise the
// line "PROGRAM: what" on standard error, and back to the caller, which
// sends nothing to that device.
void RefuseAccess(const std::string& what);

// The description of the last refusal that did not end the program; empty
// when there was none.
const std::string& LastRefusal();
