#pragma once
// What the vendors' pass-through protocols share in reading an answer.
#include <cstdint>

#include "ata/pass_through.h"

// A command's end once the drive's Status and Error are known: answered, the
// registers as given, and a data-in command's sector whole when the answer
// was GOOD with nothing left over.
PassThroughOutcome OutcomeWithRegisters(const ScsiAnswer& answer, uint8_t statusValue, uint8_t errorValue,
                                        AtaDataPhase phase);

// The end of a command whose protocol reads the drive's registers back:
// none without the reply, or where the bridge did not take the CDB; else
// the Status and Error at their places in the reply.
PassThroughOutcome OutcomeFromRegisterReply(const ScsiAnswer& answer, const uint8_t* registers, int statusAt,
                                            int errorAt, AtaDataPhase phase);

// The Sector Count a vendor CDB carries: 1 for a one-sector data-in command,
// as smartctl sends it, else the command's own.
uint8_t DataInCount(const AtaTaskFile& command, AtaDataPhase phase);

// Big-endian 16 and 32 bits into a CDB.
void PutBigEndian16(uint8_t* at, uint32_t value);
void PutBigEndian32(uint8_t* at, uint32_t value);
