#pragma once
// What kestrow shows for the guest's drives (guest.h), in its colour
// markup: the banner, the list with the slots that answer (1 and 2 on the
// primary channel, 5 at port 100h; the secondary channel's 3 and 4 are
// silent), the drive prompt, and the refusal of QEMU's disks, which lack
// the automatic off-line switch (SMART data byte 367 is 19h).
#include <string>

inline const char* const Banner = "\\11\\Kestrow v1.0";
inline const char* const PleaseWait = "\\15\\Please wait...";
inline const char* const Slot1 =
    "\\7\\ 1) \\14\\01F0h\\2\\/\\14\\0\\2\\. \\15\\KESTROW MASTER DISK\\2\\ (\\14\\KSN-PM-0001\\2\\)";
inline const char* const Slot2 =
    "\\7\\ 2) \\14\\01F0h\\2\\/\\14\\1\\2\\. \\15\\KESTROW SLAVE DISK\\2\\ (\\14\\KSN-PS-0002\\2\\)";
inline const char* const Slot5 =
    "\\7\\ 5) \\14\\0100h\\2\\/\\14\\0\\2\\. \\15\\KESTROW ISA DISK 100H\\2\\ (\\14\\KSN-ISA-0005\\2\\)";
inline const char* const Prompt = "\\2\\Select drive (any other=exit): ";
inline const char* const Refusal = "\\12\\Enable/disable Automatic Off-line subcommand is not supported !";

// QEMU's USB disks as sysfs names their USB devices: usb-storage's and
// usb-uas's vendor:product.
inline const char* const QemuUsbStorageId = "46f4:0001";
inline const char* const QemuUasId = "46f4:0003";

// A USB disk that answers no ATA pass-through, a QEMU stick, named after
// the list: its line, folded onto a second row that UsbStickNoteEnd shows
// (its indent in the colour of the text after it).
inline std::string UsbStickNote(const std::string& disk, const std::string& usbId) {
  return "\\14\\" + disk + " USB " + usbId + "\\2\\: \\12\\takes no ATA pass-through:";
}
inline const char* const UsbStickNoteEnd = "\\12\\    a USB stick, or an adapter the drive database does not know";

// A row of the list with its plain text (\7\ above) in the attribute the
// program took at start-up.
inline std::string WithPlainText(const std::string& markup, int startupAttribute) {
  std::string out = markup;
  const std::string plain = "\\7\\", attribute = std::to_string(startupAttribute), taken = "\\" + attribute + "\\";
  for (size_t at = 0; (at = out.find(plain, at)) != std::string::npos; at += taken.size())
    out.replace(at, plain.size(), taken);
  return out;
}

// The prompt with the answer typed after it, echoed in the start-up
// attribute.
inline std::string PromptWith(const std::string& typed, int startupAttribute = 0x07) {
  return std::string(Prompt) + "\\" + std::to_string(startupAttribute) + "\\" + typed;
}
