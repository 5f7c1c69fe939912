#pragma once
// A simulated drive's bytes: the IDENTIFY data, threshold sector and SMART
// data sector a drive made up from its setup delivers, and the checksums
// that keep them whole after a change.
#include <array>
#include <cstdint>

#include "platform/sim/model/sim_drive.h"

// IDENTIFY DEVICE data of a plain LBA disk of 1,000,000 sectors with SMART,
// with the setup's texts, word 47 and SMART state.
std::array<uint16_t, 256> SimBuildIdentify(const SimDriveSetup& setup);
// The threshold and data sectors of four usual attributes; the data sector
// carries the setup's auto off-line capability and state.
std::array<uint8_t, 512> SimBuildThresholds();
std::array<uint8_t, 512> SimBuildSmartData(const SimDriveSetup& setup);

// SMART ENABLE or DISABLE OPERATIONS taking effect: the state, and with it
// IDENTIFY word 85 bit 0 when it changes.
void SimSetSmartEnabled(SimDrive& drive, bool on);

// Recomputes the checksum byte 511 of a SMART sector and the integrity word
// 255 of IDENTIFY data after a change.
void SimSealSmartSector(std::array<uint8_t, 512>& sector);
void SimSealIdentify(std::array<uint16_t, 256>& words);
