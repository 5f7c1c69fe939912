#pragma once
// The simulated PC of a whole capture file (kestrow-sim --capture): the
// drives kestrow-capture found, each where it found it.
#include <string>

// Builds, over what SimReset left, one drive for every record of the capture
// file at path that holds one, at the base port and unit the record names;
// no PCI BIOS, nothing answering INT 2Fh. On failure Machine is unchanged
// and error says what is wrong, without the file's name.
bool LoadCaptureMachine(const std::string& path, std::string& error);
