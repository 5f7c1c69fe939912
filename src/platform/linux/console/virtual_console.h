#pragma once
// The screen of a Linux virtual console as its screen device shows it to
// root: /dev/vcsaN for /dev/ttyN, /dev/vcsa for /dev/tty0 (the console in
// front). The device starts with four bytes (rows, columns, cursor column,
// cursor row), then two bytes a cell, character and attribute, row by row;
// the attribute is a PC text-mode attribute byte on the VGA text screen and
// on a framebuffer console alike.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// The screen device of the terminal device `device`, written into path;
// false when the device is no virtual console (a serial port, a
// pseudo-terminal, /dev/console).
bool VirtualConsoleScreenDevice(dev_t device, char* path, size_t size);

// The attribute of the cell under the cursor, read from a screen device (or
// a file laid out like one); false when it cannot be read.
bool ScreenDeviceAttributeUnderCursor(const char* path, uint8_t& attribute);
