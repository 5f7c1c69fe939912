#pragma once
// A USB entry's presets and its -d type, read as smartctl reads them.
#include <string>
#include <string_view>

#include "ata/usb_bridge_choice.h"

// The -d type of a USB entry's presets: options "-X ARG" apart by spaces
// or tabs, each ARG up to the next space and at most 80 characters; the
// last -d counts, and presets of blanks only name no type (an unsupported
// bridge). False for presets that are not so, or that hold another
// option than -d: smartctl refuses such a file.
bool ReadUsbPresets(std::string_view presets, std::string& type);

// The type into bridge's protocol and parameters ("sat,12", "usbjmicron,x,0",
// "usbcypress,0x24", "" for unsupported). False for a type the program does
// not speak, as smartctl does not ("sat,13", "scsi"): bridge's protocol is
// then Unknown, UnknownType.
bool ReadUsbBridgeType(std::string_view type, UsbBridge& bridge);
