/*
 * Works out where a drive is and writes it as coloured runs into the TextRuns the caller passes.
 * An address comes from a table slot or from values the caller already has; the label then sets
 * the number before it and the IDENTIFY texts after it.
 */
#include "dialogue/drive_label.h"

#include "ata/drive_table.h"
#include "console/markup.h"
#include "console/text.h"
#include "dialogue/drive_steps.h"

DriveAddress SlotAddress(int slot) {
  const DriveSlot& s = DriveTable[slot];
  // KernelDiskNumber counts from 1 and 0 marks a port slot, so disk 1 is entry 0 of
  // KernelDiskTable.
  if (s.KernelDiskNumber != 0) return KernelAddress(KernelDiskTable[s.KernelDiskNumber - 1].Name);
  return PortAddress(s.BasePort, s.Unit);
}

DriveAddress PortAddress(uint16_t basePort, uint8_t unit) {
  DriveAddress address;
  address.Reached = DriveAddress::Way::Ports;
  address.BasePort = basePort;
  address.Unit = unit;
  return address;
}

DriveAddress KernelAddress(const std::string& name) {
  DriveAddress address;
  address.Reached = DriveAddress::Way::Kernel;
  address.KernelName = name;
  return address;
}

void AddDriveAddress(const DriveAddress& address, TextRuns& out) {
  switch (address.Reached) {
    case DriveAddress::Way::Ports:
      // The view points into a temporary that ends with this statement, so Add must not keep it.
      out.Add(AttrYellow, (HexWord(address.BasePort) + "h").View());
      out.Add(AttrGreen, "/");
      out.Add(AttrYellow, DecimalText(address.Unit).View());
      return;
    case DriveAddress::Way::Kernel: out.Add(AttrYellow, address.KernelName); return;
    case DriveAddress::Way::Unknown: return;
  }
}

void AddDriveLabel(int number, const DriveAddress& address, const IdentifyBlock* identify, uint8_t plainAttr,
                   TextRuns& out) {
  if (number != 0) {
    // Slot 5 gives " 5)" and slot 12 gives "12)".
    const ShortString digits = DecimalText(number);
    out.Add(plainAttr, (ShortString(digits.Length < 2 ? " " : "") + digits + ")").View());
  }
  if (number != 0 && address.Reached != DriveAddress::Way::Unknown) out.Add(plainAttr, " ");
  AddDriveAddress(address, out);
  if (identify == nullptr) return;
  out.Add(AttrGreen, ". ");
  out.Add(AttrWhite, IdentifyModelText(*identify).View());
  out.Add(AttrGreen, " (");
  out.Add(AttrYellow, IdentifySerialText(*identify).View());
  out.Add(AttrGreen, ")");
}
