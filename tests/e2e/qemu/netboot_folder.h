#pragma once
// The network boot's files (make netboot, in the folder KESTROW_NETBOOT
// names) copied for a test's TFTP server, with the room's words set in a
// boot script as a technician sets them.
#include <string>

// Copies the folder to `to` and puts `line` in place of the line starting
// "set kestrow" in the copy's `script` (boot.ipxe, grub/grub.cfg).
bool CopyNetbootFolder(const std::string& to, const std::string& script, const std::string& line, std::string& error);

// Puts `line` in place of the line of folder/script that starts with
// `start` ("set kestrow", "#set files").
bool ReplaceScriptLine(const std::string& folder, const std::string& script, const std::string& start,
                       const std::string& line, std::string& error);
