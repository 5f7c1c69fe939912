// ATA PASS-THROUGH (16): the CDBs the program sends and what it makes of the
// answers, byte for byte as Linux's SCSI-ATA translation returns them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ata/pass_through.h"
#include "support/hex_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

AtaTaskFile Smart(uint8_t subcommand, uint8_t count = 0) { return {subcommand, count, 0, 0x4F, 0xC2, 0xA0, 0xB0}; }

}  // namespace

// Data-in goes without CK_COND and counts one block in SECTOR COUNT;
// non-data asks for the registers with CK_COND and keeps its own count.
TEST(PassThroughCdb, EachCommandTheDialogueSends) {
  const struct {
    const char* Name;
    AtaTaskFile Command;
    AtaDataPhase Phase;
    const char* Cdb;
  } cases[] = {
      {"IDENTIFY DEVICE",
       {0, 0, 0, 0, 0, 0xA0, 0xEC},
       AtaDataPhase::SectorIn,
       "85 08 0E 00 00 00 01 00 00 00 00 00 00 A0 EC 00"},
      {"SMART READ DATA", Smart(0xD0), AtaDataPhase::SectorIn, "85 08 0E 00 D0 00 01 00 00 00 4F 00 C2 A0 B0 00"},
      {"SMART READ ATTRIBUTE THRESHOLDS",
       Smart(0xD1),
       AtaDataPhase::SectorIn,
       "85 08 0E 00 D1 00 01 00 00 00 4F 00 C2 A0 B0 00"},
      {"SMART ENABLE OPERATIONS", Smart(0xD8), AtaDataPhase::None, "85 06 20 00 D8 00 00 00 00 00 4F 00 C2 A0 B0 00"},
      {"SMART DISABLE OPERATIONS", Smart(0xD9), AtaDataPhase::None, "85 06 20 00 D9 00 00 00 00 00 4F 00 C2 A0 B0 00"},
      {"AUTOMATIC OFF-LINE on",
       Smart(0xDB, 0xF8),
       AtaDataPhase::None,
       "85 06 20 00 DB 00 F8 00 00 00 4F 00 C2 A0 B0 00"},
      {"AUTOMATIC OFF-LINE off",
       Smart(0xDB, 0x00),
       AtaDataPhase::None,
       "85 06 20 00 DB 00 00 00 00 00 4F 00 C2 A0 B0 00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    uint8_t cdb[sat::CdbLength];
    BuildPassThroughCdb(c.Command, c.Phase, cdb);
    EXPECT_EQ(HexBytes(cdb, sizeof cdb), c.Cdb);
  }
}

TEST(PassThroughAnswer, EverySenseFormTheKernelReturns) {
  const struct {
    const char* Name;
    uint8_t ScsiStatus;
    Bytes Sense;
    int32_t Residual;
    AtaDataPhase Phase;
    bool Answered;
    uint8_t Status;
    uint8_t Error;
    bool DataComplete;
  } cases[] = {
      {"data-in GOOD, all 512 bytes", 0x00, {}, 0, AtaDataPhase::SectorIn, true, 0x50, 0x00, true},
      {"data-in GOOD, nothing transferred", 0x00, {}, 512, AtaDataPhase::SectorIn, true, 0x50, 0x00, false},
      {"data-in GOOD, a transfer cut short", 0x00, {}, 12, AtaDataPhase::SectorIn, true, 0x50, 0x00, false},
      {"non-data GOOD (a bridge that ignores CK_COND)", 0x00, {}, 0, AtaDataPhase::None, true, 0x50, 0x00, false},
      // CK_COND success: descriptor sense, RECOVERED ERROR 00h/1Dh, and
      // the ATA Status Return descriptor with the registers.
      {"CK_COND success, descriptor 72h with descriptor 09h",
       0x02,
       {0x72, 0x01, 0x00, 0x1D, 0x00, 0x00, 0x00, 0x0E, 0x09, 0x0C, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4F, 0x00, 0xC2, 0xA0, 0x50},
       0,
       AtaDataPhase::None,
       true,
       0x50,
       0x00,
       false},
      // An aborted command on Linux up to 6.9: fixed sense, ABORTED
      // COMMAND, Error/Status/Device/Count in bytes 8-11.
      {"aborted, fixed 70h with the registers in bytes 8-11",
       0x02,
       {0x70, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x04, 0x51, 0xA0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
       0,
       AtaDataPhase::None,
       true,
       0x51,
       0x04,
       false},
      // The same as SAT writes it: the registers in the INFORMATION field.
      {"aborted, fixed 70h with the registers in bytes 3-6",
       0x02,
       {0x70, 0x00, 0x0B, 0x04, 0x51, 0xA0, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
       0,
       AtaDataPhase::None,
       true,
       0x51,
       0x04,
       false},
      {"aborted data-in: the drive's refusal, no data",
       0x02,
       {0x70, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x04, 0x51, 0xA0, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
       512,
       AtaDataPhase::SectorIn,
       true,
       0x51,
       0x04,
       false},
      // AHCI with CK_COND on a data-in command: ABORTED COMMAND with DRQ
      // still set. The registers are the drive's, the data does not count.
      {"AHCI data-in with CK_COND, ABORTED COMMAND 58h",
       0x02,
       {0x70, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x58, 0xA0, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
       0,
       AtaDataPhase::SectorIn,
       true,
       0x58,
       0x00,
       false},
      // A disk without a SCSI-ATA translation (usb-storage stick,
      // megaraid_sas): the CDB itself is refused.
      {"not an ATA device, fixed ILLEGAL REQUEST 20h",
       0x02,
       {0x70, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00},
       512,
       AtaDataPhase::SectorIn,
       false,
       0x00,
       0x00,
       false},
      {"not an ATA device, descriptor ILLEGAL REQUEST 20h",
       0x02,
       {0x72, 0x05, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00},
       0,
       AtaDataPhase::None,
       false,
       0x00,
       0x00,
       false},
      // A translation that does not take the CDB as written (libata's
      // answer to a protocol it does not support): INVALID FIELD IN CDB,
      // with the field pointer in the sense-key specific bytes 15-17.
      {"refused CDB, fixed ILLEGAL REQUEST 24h",
       0x02,
       {0x70, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x24, 0x00, 0x00, 0xC0, 0x00, 0x01},
       0,
       AtaDataPhase::None,
       false,
       0x00,
       0x00,
       false},
      // A refusal whose INFORMATION field is set (VALID): the SCSI layer's
      // own field, not the drive's registers.
      {"not an ATA device, fixed ILLEGAL REQUEST 20h with INFORMATION",
       0x02,
       {0xF0, 0x00, 0x05, 0x00, 0x12, 0x34, 0x56, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00},
       512,
       AtaDataPhase::SectorIn,
       false,
       0x00,
       0x00,
       false},
      // Constructed, not measured (only Linux 6.1 runs here): older libata
      // maps a drive's abort, ABRT with DRDY, to ILLEGAL REQUEST 21h/04h,
      // with the registers in the ATA Status Return descriptor. Here the
      // drive aborted READ ATTRIBUTE THRESHOLDS: it answered, with no data.
      {"old libata: a drive's abort as ILLEGAL REQUEST 21h/04h with descriptor 09h (constructed)",
       0x02,
       {0x72, 0x05, 0x21, 0x04, 0x00, 0x00, 0x00, 0x0E, 0x09, 0x0C, 0x00,
        0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4F, 0x00, 0xC2, 0xA0, 0x51},
       512,
       AtaDataPhase::SectorIn,
       true,
       0x51,
       0x04,
       false},
      {"descriptor sense without the ATA Status Return",
       0x02,
       {0x72, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
       0,
       AtaDataPhase::None,
       false,
       0x00,
       0x00,
       false},
      {"ATA Status Return cut short by the sense length",
       0x02,
       {0x72, 0x01, 0x00, 0x1D, 0x00, 0x00, 0x00, 0x0E, 0x09, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00},
       0,
       AtaDataPhase::None,
       false,
       0x00,
       0x00,
       false},
      {"CHECK CONDITION without sense data", 0x02, {}, 0, AtaDataPhase::None, false, 0x00, 0x00, false},
      {"BUSY", 0x08, {}, 0, AtaDataPhase::None, false, 0x00, 0x00, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const ScsiAnswer answer{c.ScsiStatus, c.Sense.data(), static_cast<int>(c.Sense.size()), c.Residual};
    const PassThroughOutcome outcome = DecodePassThrough(answer, c.Phase);
    EXPECT_EQ(outcome.Answered, c.Answered);
    EXPECT_EQ(outcome.Status, c.Status);
    EXPECT_EQ(outcome.Error, c.Error);
    EXPECT_EQ(outcome.DataComplete, c.DataComplete);
  }
}
