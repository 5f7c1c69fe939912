#include "platform/sim/model/sim_drive_bytes.h"

#include <string>

#include "ata/ata_constants.h"

namespace {

constexpr int IdentifyIntegrityWord = 255;  // low byte A5h, high byte the checksum
constexpr uint8_t IdentifyIntegritySignature = 0xA5;

// A text field as a drive holds it: padded with blanks, two characters a
// word, the first of each pair in the high byte.
void PutText(std::array<uint16_t, 256>& words, int first, size_t length, const std::string& text) {
  std::string padded = text;
  padded.resize(length, ' ');
  for (size_t i = 0; i < length / 2; ++i) {
    const auto high = static_cast<uint8_t>(padded[2 * i]);
    const auto low = static_cast<uint8_t>(padded[2 * i + 1]);
    words[first + i] = static_cast<uint16_t>(high << 8 | low);
  }
}

void PutWord(std::array<uint8_t, 512>& sector, int offset, uint16_t value) {
  sector[offset] = static_cast<uint8_t>(value);
  sector[offset + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

std::array<uint16_t, 256> SimBuildIdentify(const SimDriveSetup& setup) {
  std::array<uint16_t, 256> w{};
  w[0] = 0x0040;  // fixed disk
  w[1] = 992;     // cylinders, heads, sectors per track
  w[3] = 16;
  w[6] = 63;
  PutText(w, identify::SerialWord, identify::SerialLength, setup.Serial);
  PutText(w, identify::FirmwareWord, identify::FirmwareLength, setup.Firmware);
  PutText(w, identify::ModelWord, identify::ModelLength, setup.Model);
  w[identify::MultipleWord] = setup.Word47;
  w[49] = 0x0300;  // LBA and DMA
  w[53] = 0x0007;
  w[60] = static_cast<uint16_t>(1000000 & 0xFFFF);
  w[61] = static_cast<uint16_t>(1000000 >> 16);
  w[80] = 0x007E;  // ATA-1 to ATA-6
  w[82] = 0x4001;  // SMART feature set supported
  w[83] = 0x4000;
  w[84] = 0x4000;
  w[identify::SmartEnabledWord] = static_cast<uint16_t>(setup.SmartEnabled ? 0x4001 : 0x4000);
  w[87] = 0x4000;
  SimSealIdentify(w);
  return w;
}

namespace {

// Attribute table entries: identifier, flags, current and worst value, raw.
struct Attribute {
  uint8_t Id;
  uint16_t Flags;
  uint8_t Current, Worst;
  uint32_t Raw;
  uint8_t Threshold;
};
constexpr Attribute DefaultAttributes[] = {
    {1, 0x000F, 100, 100, 0, 51},  // raw read error rate
    {5, 0x0033, 100, 100, 0, 36},  // reallocated sectors
    {9, 0x0032, 99, 99, 1234, 0},  // power-on hours
    {194, 0x0022, 35, 45, 35, 0},  // temperature
};

}  // namespace

std::array<uint8_t, 512> SimBuildSmartData(const SimDriveSetup& setup) {
  std::array<uint8_t, 512> s{};
  PutWord(s, 0, 0x0010);  // data structure revision
  int at = 2;
  for (const Attribute& a : DefaultAttributes) {
    s[at] = a.Id;
    PutWord(s, at + 1, a.Flags);
    s[at + 3] = a.Current;
    s[at + 4] = a.Worst;
    for (int i = 0; i < 4; ++i) s[at + 5 + i] = static_cast<uint8_t>(a.Raw >> (8 * i));
    at += 12;
  }
  // Off-line data collection status: last collection completed (02h), with
  // bit 7 for automatic collection.
  s[SmartOfflineStatusOffset] =
      static_cast<uint8_t>(0x02 | (setup.AutoOfflineEnabled ? SmartOfflineAutoEnabled : 0x00));
  PutWord(s, 364, 600);  // seconds for an off-line collection
  // Capability: immediate off-line (bit 0), the automatic switch (bit 1),
  // self-tests (bits 3 and 4).
  s[SmartOfflineCapabilityOffset] =
      static_cast<uint8_t>(0x19 | (setup.AutoOfflineCapable ? SmartOfflineAutoSupported : 0x00));
  PutWord(s, 368, 0x0003);  // saves attributes across power-down
  s[370] = 0x01;            // error logging
  s[372] = 2;               // short self-test, minutes
  s[373] = 30;              // extended self-test, minutes
  SimSealSmartSector(s);
  return s;
}

std::array<uint8_t, 512> SimBuildThresholds() {
  std::array<uint8_t, 512> s{};
  PutWord(s, 0, 0x0010);
  int at = 2;
  for (const Attribute& a : DefaultAttributes) {
    s[at] = a.Id;
    s[at + 1] = a.Threshold;
    at += 12;
  }
  SimSealSmartSector(s);
  return s;
}

void SimSealSmartSector(std::array<uint8_t, 512>& sector) {
  uint8_t sum = 0;
  for (int i = 0; i < 511; ++i) sum = static_cast<uint8_t>(sum + sector[i]);
  sector[511] = static_cast<uint8_t>(-sum);
}

void SimSetSmartEnabled(SimDrive& drive, bool on) {
  if (drive.SmartEnabled == on) return;
  drive.SmartEnabled = on;
  uint16_t& word = drive.Identify[identify::SmartEnabledWord];
  word = static_cast<uint16_t>((word & ~1u) | (on ? 1u : 0u));
  // Only a block that carries the integrity signature has a checksum to keep.
  if ((drive.Identify[IdentifyIntegrityWord] & 0xFF) == IdentifyIntegritySignature) SimSealIdentify(drive.Identify);
}

void SimSealIdentify(std::array<uint16_t, 256>& words) {
  uint8_t sum = IdentifyIntegritySignature;
  for (int i = 0; i < IdentifyIntegrityWord; ++i) sum = static_cast<uint8_t>(sum + (words[i] & 0xFF) + (words[i] >> 8));
  words[IdentifyIntegrityWord] = static_cast<uint16_t>(static_cast<uint8_t>(-sum) << 8 | IdentifyIntegritySignature);
}
