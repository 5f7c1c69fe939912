#pragma once
// The machine file: a simulated PC described in JSON.
//
//   {
//     "startup_attribute": 7,
//     "multiplex": { "1687h": "0000h" },
//     "pci_bios": { "last_bus": 0 },
//     "pci": [],
//     "channels": [
//       { "base": "1F0h",
//         "drives": [
//           { "unit": 0,
//             "model": "SIMULATED DISK 1", "serial": "SIM00001", "firmware": "1.0",
//             "word47": "8010h",
//             "smart": { "enabled": true },
//             "auto_offline": { "capable": true, "enabled": false },
//             "busy_ticks": 1,
//             "faults": [ { "command": "auto-offline", "from": 1, "result": "ignore" } ]
//           } ] } ]
//   }
//
// A drive may instead take its bytes from a capture file:
//   { "unit": 0, "capture": { "file": "QUINDAX.IDE", "record": 496 } }
// (see machine_file_capture.h).
//
// Numbers are JSON integers or hexadecimal strings with an h suffix ("1F0h").
// Every key is optional except a channel's "base" and a drive's "unit"; a key
// the format does not know is an error. Text fields take one byte per
// character (U+0000 to U+00FF) and are padded with blanks as a drive pads
// them. The file is only ever read.
#include <string>

#include "platform/sim/machine_file/machine_file_pci.h"

// Reads the machine file at path into Machine, over what SimReset left. On
// failure Machine is unchanged and error says, in one line and without the
// file's name, where in the file and what is wrong, or why the file could
// not be read (not a regular file, over 64 MB, the system's reason); any
// text of the file it quotes is escaped (machine_file_quote.h). Time and
// memory grow linearly with the file.
bool LoadMachineFile(const std::string& path, std::string& error);

// The same, from the text of a machine file; the paths of capture files are
// taken from folder (empty: the current folder).
bool LoadMachineText(const std::string& text, std::string& error, const std::string& folder = "");

// The machine kestrow-sim runs without a file: on the primary channel a
// master that can switch automatic off-line collection (off) and a slave that
// can (on); on the secondary a master that cannot, and no slave; no PCI BIOS.
extern const char* const DefaultMachineText;
