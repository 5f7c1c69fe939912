#pragma once
// The bridges the emulator can be: one real USB-to-ATA bridge for each
// pass-through protocol smartctl knows, with the vendor:product and
// revision smartmontools' drive database (drivedb.h) lists it under.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pass_through.h"

struct BridgeModel {
  const char* Name;           // the emulator's argument
  const char* SmartctlType;   // the drive database's "-d" type for it
  const char* DatabaseEntry;  // the drive database's name of the entry
  uint16_t Vendor, Product, Revision;
  const char* UsbManufacturer;  // the USB string descriptors
  const char* UsbProduct;
  const char* InquiryVendor;  // the standard INQUIRY data
  const char* InquiryProduct;
  std::unique_ptr<PassThrough> (*Make)();
};

const std::vector<BridgeModel>& BridgeModels();
// The model of that name, or nullptr.
const BridgeModel* FindBridgeModel(const std::string& name);
