/*
 * Turns a bridge's SCSI answer and register bytes into an outcome, and supplies the fields the
 * vendor CDB builders share.
 */
#include "ata/bridges/bridge_answer.h"

PassThroughOutcome OutcomeWithRegisters(const ScsiAnswer& answer, uint8_t statusValue, uint8_t errorValue,
                                        AtaDataPhase phase) {
  PassThroughOutcome outcome;
  outcome.Answered = true;
  outcome.Status = statusValue;
  outcome.Error = errorValue;
  // Stays false for a command that moves no data, even on GOOD.
  outcome.DataComplete = IsSectorIn(phase) && answer.Status == scsi::Good && answer.Residual == 0;
  return outcome;
}

PassThroughOutcome OutcomeFromRegisterReply(const ScsiAnswer& answer, const uint8_t* registers, int statusAt,
                                            int errorAt, AtaDataPhase phase) {
  // Must come before the indexing below, since registers may be null.
  if (registers == nullptr || CommandNotTaken(answer)) return {};
  return OutcomeWithRegisters(answer, registers[statusAt], registers[errorAt], phase);
}

uint8_t DataInCount(const AtaTaskFile& command, AtaDataPhase phase) {
  return IsSectorIn(phase) ? 1 : command.SectorCount;
}

void PutBigEndian16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 8);
  at[1] = static_cast<uint8_t>(value);
}

void PutBigEndian32(uint8_t* at, uint32_t value) {
  PutBigEndian16(at, value >> 16);
  // The low half needs no mask, as the byte casts drop the higher bits: 512 gives 00 00 02 00.
  PutBigEndian16(at + 2, value);
}
