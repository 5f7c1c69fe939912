#pragma once
// The machine file: a simulated PC described in JSON. Its format, every key
// with its default and its example, is described in the manual page
// kestrow-machine(5) (man/kestrow-machine.5), and only there; the tests load
// that page's examples, so a change of the format here goes with a change
// of the page. A drive that takes its bytes from a capture file is read by
// machine_file_capture_key.h. The file is only ever read.
#include <string>

#include "platform/sim/machine_file/machine_file_pci.h"

// Reads the machine file at path into Machine, over what SimReset left. On
// failure Machine is unchanged and error says, in one line and without the
// file's name, where in the file and what is wrong, or why the file could
// not be read (not a regular file, over 64 MB, the system's reason); any
// text of the file it quotes is escaped (platform/outside_text.h). Time and
// memory grow linearly with the file.
bool LoadMachineFile(const std::string& path, std::string& error);

// The same, from the text of a machine file; the paths of capture files are
// taken from folder (empty: the current folder).
bool LoadMachineText(const std::string& text, std::string& error, const std::string& folder = "");

// The machine kestrow-sim runs without a file: on the primary channel a
// master that can switch automatic off-line collection (off) and a slave that
// can (on); on the secondary a master that cannot, and no slave; no PCI BIOS.
extern const char* const DefaultMachineText;
