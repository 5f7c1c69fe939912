#pragma once
// The ATA protocol as this program speaks it: task-file register offsets,
// the status bits it tests, the device-select byte, command and subcommand
// codes, and the time-out limits. No I/O here.
#include <cstdint>

// A command block is eight ports, base to base + 7. The ports below 100h
// are the PC's own (DMA controllers, interrupt controllers, timer, keyboard
// controller): no command block lies there, nor does one wrap past FFFFh.
constexpr uint32_t CommandBlockPorts = 8;
constexpr uint32_t LowestCommandBlockPort = 0x100;
constexpr uint32_t HighestCommandBlockBase = 0x10000 - CommandBlockPorts;  // FFF8h
constexpr bool CommandBlockFits(uint16_t base) {
  return base >= LowestCommandBlockPort && base <= HighestCommandBlockBase;
}

// Task-file registers, as offsets from a command block's base port. Error
// and Features share offset 1, Status and Command offset 7. Sector Number
// and the control block are never accessed.
namespace reg {
constexpr uint16_t Data = 0;  // 16-bit, read only
constexpr uint16_t Error = 1;
constexpr uint16_t Features = 1;
constexpr uint16_t SectorCount = 2;
constexpr uint16_t SectorNumber = 3;
constexpr uint16_t CylinderLow = 4;   // LBA Mid
constexpr uint16_t CylinderHigh = 5;  // LBA High
constexpr uint16_t DeviceHead = 6;
constexpr uint16_t Status = 7;
constexpr uint16_t Command = 7;
}  // namespace reg

namespace status {
constexpr uint8_t Bsy = 0x80;
constexpr uint8_t Drdy = 0x40;
constexpr uint8_t Dsc = 0x10;
constexpr uint8_t Drq = 0x08;
constexpr uint8_t Corr = 0x04;  // obsolete: a corrected data error
constexpr uint8_t Idx = 0x02;   // obsolete: the index mark, once per revolution
constexpr uint8_t Err = 0x01;
// DRDY, DSC and DRQ set, BSY, DF and ERR clear: IDENTIFY data waiting.
constexpr uint8_t IdentifyReady = 0x58;
// The bits IDENTIFY judges. Older drives still pulse IDX now and then and
// may show CORR; neither says anything about the command.
constexpr uint8_t IdentifyJudged = static_cast<uint8_t>(~(Idx | Corr));  // F9h
}  // namespace status

// Error register: ABRT, the command was refused.
namespace error {
constexpr uint8_t Abrt = 0x04;
}  // namespace error

// Device/Head: bits 7 and 5 set, LBA and head bits clear, bit 4 the device.
constexpr uint8_t DeviceSelectBase = 0xA0;
constexpr uint8_t DeviceSelectUnit = 0x10;
constexpr uint8_t DeviceSelect(uint8_t unit) {
  return static_cast<uint8_t>(DeviceSelectBase + DeviceSelectUnit * unit);
}

namespace command {
constexpr uint8_t IdentifyDevice = 0xEC;
constexpr uint8_t Smart = 0xB0;
}  // namespace command

// SMART subcommands, written to Features.
namespace smart {
constexpr uint8_t ReadData = 0xD0;
constexpr uint8_t ReadThresholds = 0xD1;
constexpr uint8_t EnableOperations = 0xD8;
constexpr uint8_t DisableOperations = 0xD9;
constexpr uint8_t AutoOffline = 0xDB;
// Every SMART command carries this signature in the cylinder registers.
constexpr uint8_t SignatureLow = 0x4F;
constexpr uint8_t SignatureHigh = 0xC2;
// Sector Count of the automatic off-line switch.
constexpr uint8_t AutoOfflineEnable = 0xF8;
constexpr uint8_t AutoOfflineDisable = 0x00;
}  // namespace smart

// Words of the IDENTIFY DEVICE data. The text fields hold two characters a
// word, the first in the high byte as a drive delivers them; their lengths
// are in characters.
namespace identify {
constexpr int SerialWord = 10;  // words 10-19
constexpr int SerialLength = 20;
constexpr int FirmwareWord = 23;  // words 23-26
constexpr int FirmwareLength = 8;
constexpr int ModelWord = 27;  // words 27-46
constexpr int ModelLength = 40;
constexpr int MultipleWord = 47;        // READ/WRITE MULTIPLE; the drive record keeps it
constexpr int SmartSupportedWord = 82;  // bit 0: the SMART feature set supported
constexpr int SmartEnabledWord = 85;    // bit 0: the SMART feature set enabled
constexpr uint16_t SmartFeatureBit = 0x0001;
}  // namespace identify

// Positions in the SMART data sector: the off-line data collection status
// (bit 7: automatic off-line collection on) and capability (bit 1: the
// ENABLE/DISABLE AUTOMATIC OFF-LINE subcommand is supported).
constexpr int SmartOfflineStatusOffset = 362;
constexpr uint8_t SmartOfflineAutoEnabled = 0x80;
constexpr int SmartOfflineCapabilityOffset = 367;
constexpr uint8_t SmartOfflineAutoSupported = 0x02;
constexpr int SmartCapabilityWord = 184;  // bytes 368-369: the SMART capability

// Time-outs, in BIOS timer ticks of about 54.9 ms.
constexpr uint32_t TimeoutBaseTicks = 16;
constexpr uint32_t WaitReadyLimitTicks = 1 * TimeoutBaseTicks;  // each phase of AtaWaitReady
constexpr uint32_t IdentifyLimitTicks = 2 * TimeoutBaseTicks;   // each poll of AtaIdentify
// IDENTIFY through a USB bridge: about 10 s, time for an old drive behind it
// to spin up from standby (the block layer takes no SG_IO limit below 7 s
// on /dev/sdX anyway).
constexpr uint32_t UsbIdentifyLimitTicks = 182;
constexpr uint8_t SmartSwitchTimeoutFactor = 5;    // SMART ENABLE / DISABLE OPERATIONS
constexpr uint8_t SmartCommandTimeoutFactor = 10;  // every other SMART command
