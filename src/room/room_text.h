#pragma once
// The room's report as plain text, for a terminal or a mail: one line a
// PC, the PC first, then its last run's messages in their order, each part
// after " | ":
//   52:54:00:00:00:01 ip=10.0.2.15 dmi_serial="CZC1234XYZ" | 01F0h/0 switched (disabled -> enabled)
//     "QEMU HARDDISK" "QM00001" | message 2 of 3 missing | listed 2, worked 2, exit 0 | last heard Dec 25 13:30:43
// (one line), then the count per outcome, the messages missing, the PCs
// that booted and sent nothing, and the lines that could not be read.
// Texts from the files are escaped as the program's messages escape
// outside text: no control byte reaches the terminal.
#include <string>

#include "room/room_report.h"

std::string RoomText(const RoomReport& report);
