#pragma once
// The record of the current drive: where it is, and what was read from it.
// The same 1651 bytes, in this layout, are one record of a replay file.
#include <cstddef>
#include <cstdint>

#include "ata/ata_constants.h"

// 256 little-endian words as read from the Data register; word k lies at
// bytes 2k (low) and 2k + 1 (high).
struct Block512 {
  uint8_t Bytes[512];
  uint16_t Word(int k) const { return static_cast<uint16_t>(Bytes[2 * k] | (Bytes[2 * k + 1] << 8)); }
};
// IDENTIFY DEVICE data, with the bytes of the text words (10-19, 23-46)
// exchanged so that the serial number, firmware revision and model read in
// order.
// (Plain aliases: a derived type could not sit in the packed record.)
using IdentifyBlock = Block512;
using SmartThresholdBlock = Block512;
using SmartDataBlock = Block512;
static_assert(sizeof(IdentifyBlock) == 512 && sizeof(SmartDataBlock) == 512);

struct __attribute__((packed)) DriveRecordLayout {
  uint8_t Reserved0[2];
  uint16_t BasePort;  // command block, task-file register 0
  uint8_t Unit;       // 0 master, 1 slave
  uint8_t Reserved5[2];
  IdentifyBlock Identify;
  uint8_t Reserved519[6];
  SmartThresholdBlock Thresholds;
  SmartDataBlock SmartData;
  uint16_t IdentifyWord47;
  uint8_t Reserved1551[100];
};

static_assert(sizeof(DriveRecordLayout) == 1651);
static_assert(offsetof(DriveRecordLayout, Reserved0) == 0);
static_assert(offsetof(DriveRecordLayout, BasePort) == 2);
static_assert(offsetof(DriveRecordLayout, Unit) == 4);
static_assert(offsetof(DriveRecordLayout, Reserved5) == 5);
static_assert(offsetof(DriveRecordLayout, Identify) == 7);
static_assert(offsetof(DriveRecordLayout, Reserved519) == 519);
static_assert(offsetof(DriveRecordLayout, Thresholds) == 525);
static_assert(offsetof(DriveRecordLayout, SmartData) == 1037);
static_assert(offsetof(DriveRecordLayout, IdentifyWord47) == 1549);
static_assert(offsetof(DriveRecordLayout, Reserved1551) == 1551);

constexpr int DriveRecordBytes = sizeof(DriveRecordLayout);

// Byte positions inside the IDENTIFY block of the texts that the program
// shows (the words stand with the ATA constants).
constexpr int IdentifySerialOffset = 2 * identify::SerialWord;
constexpr int IdentifySerialLength = identify::SerialLength;
constexpr int IdentifyModelOffset = 2 * identify::ModelWord;
constexpr int IdentifyModelLength = identify::ModelLength;
// The text words, first and last: the serial number, then the firmware
// revision with the model. A drive sends the first character of each pair
// in the high byte; the IdentifyBlock holds them exchanged.
constexpr int IdentifyTextWordRanges[2][2] = {
    {identify::SerialWord, identify::SerialWord + identify::SerialLength / 2 - 1},
    {identify::FirmwareWord, identify::ModelWord + identify::ModelLength / 2 - 1}};
static_assert(identify::FirmwareWord + identify::FirmwareLength / 2 == identify::ModelWord);

// Program-wide state of the ATA layer; zero at program start.
extern DriveRecordLayout DriveRecord;
extern uint16_t RawThresholds[256];  // receive buffer of READ ATTRIBUTE THRESHOLDS
extern uint16_t RawSmartData[256];   // receive buffer of READ DATA
extern uint8_t LastStatus;           // last Status register value read by AtaReadStatus
extern uint8_t LastError;            // last Error register value read by AtaReadError

// The ATA layer's start-up: the record, the buffers, LastStatus, LastError,
// the drive table and its kernel disks all zero, DriveCount and
// KernelSlotCount 0, the current drive reached through the ports.
void AtaStartup();
