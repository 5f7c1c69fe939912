#include "ata/pass_through.h"

namespace {

// Fixed-format sense: the sense key in byte 2, the additional length in
// byte 7. SAT puts the returned Error, Status, Device and Sector Count in
// the INFORMATION field (bytes 3-6); Linux up to 6.9 put them in the
// COMMAND-SPECIFIC INFORMATION field (bytes 8-11) instead. A drive that
// answered always shows a Status bit (DRDY, ERR), so a zero there means
// the other place.
constexpr int FixedKey = 2;
constexpr int FixedInformationError = 3;
constexpr int FixedInformationStatus = 4;
constexpr int FixedCommandSpecificError = 8;
constexpr int FixedCommandSpecificStatus = 9;
constexpr int FixedLength = 12;  // up to the end of the command-specific field
constexpr int FixedAsc = 12;
// Descriptor-format sense: key, ASC and ASCQ in bytes 1-3, the length of
// the descriptors in byte 7, the descriptors from byte 8 on.
constexpr int DescriptorKey = 1;
constexpr int DescriptorAsc = 2;
constexpr int DescriptorListLength = 7;
constexpr int DescriptorListStart = 8;
constexpr uint8_t KeyMask = 0x0F;
constexpr uint8_t ResponseCodeMask = 0x7F;

struct SenseRegisters {
  uint8_t Key = 0;
  uint8_t Asc = 0;
  // The drive's registers were found: in an ATA Status Return descriptor
  // (Described), or taken from a fixed-format sense, where nothing but a
  // Status other than zero tells them from an unused field.
  bool Found = false;
  bool Described = false;
  uint8_t Status = 0;
  uint8_t Error = 0;
};

SenseRegisters FromFixed(const uint8_t* s, int length) {
  SenseRegisters r;
  if (length <= FixedKey) return r;
  r.Key = s[FixedKey] & KeyMask;
  if (length > FixedAsc) r.Asc = s[FixedAsc];
  if (length > FixedInformationStatus && s[FixedInformationStatus] != 0) {
    r.Found = true;
    r.Status = s[FixedInformationStatus];
    r.Error = s[FixedInformationError];
  } else if (length >= FixedLength && s[FixedCommandSpecificStatus] != 0) {
    r.Found = true;
    r.Status = s[FixedCommandSpecificStatus];
    r.Error = s[FixedCommandSpecificError];
  }
  return r;
}

SenseRegisters FromDescriptors(const uint8_t* s, int length) {
  SenseRegisters r;
  if (length < DescriptorListStart) return r;
  r.Key = s[DescriptorKey] & KeyMask;
  r.Asc = s[DescriptorAsc];
  int end = DescriptorListStart + s[DescriptorListLength];
  if (end > length) end = length;
  // Each descriptor: its type, the count of bytes after this header, the bytes.
  for (int at = DescriptorListStart; at + 1 < end; at += 2 + s[at + 1]) {
    if (s[at] == sense::AtaStatusReturn && at + sense::AtaStatusReturnLength <= end) {
      r.Found = r.Described = true;
      r.Status = s[at + sense::AtaStatusReturnStatus];
      r.Error = s[at + sense::AtaStatusReturnError];
      break;
    }
  }
  return r;
}

SenseRegisters FromSense(const uint8_t* s, int length) {
  if (s == nullptr || length < 1) return {};
  switch (s[0] & ResponseCodeMask) {
    case sense::FixedCurrent:
    case sense::FixedDeferred: return FromFixed(s, length);
    case sense::DescriptorCurrent:
    case sense::DescriptorDeferred: return FromDescriptors(s, length);
    default: return {};
  }
}

// ILLEGAL REQUEST with INVALID COMMAND OPERATION CODE (a disk without a
// SCSI-ATA translation) or INVALID FIELD IN CDB (a translation that does
// not take the command as written): the SCSI layer refused the CDB, and no
// ATA drive saw it. A fixed-format sense's fields are then the SCSI
// layer's own, not registers; only an ATA Status Return descriptor would
// still be the drive's.
bool CdbRefused(const SenseRegisters& r) {
  return r.Key == sense::KeyIllegalRequest && (r.Asc == sense::AscInvalidOpcode || r.Asc == sense::AscInvalidField) &&
         !r.Described;
}

}  // namespace

void BuildPassThroughCdb(const AtaTaskFile& command, AtaDataPhase phase, uint8_t (&cdb)[sat::CdbLength]) {
  for (uint8_t& b : cdb) b = 0;
  const bool dataIn = IsSectorIn(phase);
  cdb[0] = sat::PassThrough16;
  cdb[1] = static_cast<uint8_t>((dataIn ? sat::ProtocolPioDataIn : sat::ProtocolNonData) << 1);
  cdb[2] = dataIn ? static_cast<uint8_t>(sat::TransferFromDevice | sat::LengthInBlocks | sat::LengthInSectorCount)
                  : sat::CheckCondition;
  // The 28-bit registers stand in the low byte of each pair; the high bytes
  // (3, 5, 7, 9, 11) are for 48-bit commands and stay zero.
  cdb[4] = command.Features;
  cdb[6] = dataIn ? 1 : command.SectorCount;
  cdb[8] = command.LbaLow;
  cdb[10] = command.LbaMid;
  cdb[12] = command.LbaHigh;
  cdb[13] = command.Device;
  cdb[14] = command.Command;
}

PassThroughOutcome DecodePassThrough(const ScsiAnswer& answer, AtaDataPhase phase) {
  PassThroughOutcome outcome;
  if (answer.Status == scsi::Good) {
    outcome.Answered = true;
    outcome.Status = AtaGoodStatus;
    outcome.DataComplete = IsSectorIn(phase) && answer.Residual == 0;
    return outcome;
  }
  if (answer.Status != scsi::CheckConditionStatus) return outcome;
  // The drive's registers say how the command ended, whatever the sense
  // key: older libata maps a drive's abort (ABRT with DRDY) to ILLEGAL
  // REQUEST 21h/04h with the ATA Status Return descriptor, where Linux 6.1
  // says ABORTED COMMAND.
  const SenseRegisters r = FromSense(answer.Sense, answer.SenseLength);
  if (!r.Found || CdbRefused(r)) return outcome;
  outcome.Answered = true;
  outcome.Status = r.Status;
  outcome.Error = r.Error;
  return outcome;
}

SenseCode ReadSenseCode(const uint8_t* sense, int length) {
  // The ASC stands in byte 12 of the fixed form, byte 2 of the descriptor form.
  constexpr int FixedAsc = 12;
  constexpr int DescriptorAsc = 2;
  SenseCode code;
  if (sense == nullptr || length < 1) return code;
  switch (sense[0] & ResponseCodeMask) {
    case sense::FixedCurrent:
    case sense::FixedDeferred:
      if (length > FixedKey) code.Key = sense[FixedKey] & KeyMask;
      if (length > FixedAsc) code.Asc = sense[FixedAsc];
      break;
    case sense::DescriptorCurrent:
    case sense::DescriptorDeferred:
      if (length > DescriptorKey) code.Key = sense[DescriptorKey] & KeyMask;
      if (length > DescriptorAsc) code.Asc = sense[DescriptorAsc];
      break;
    default: break;
  }
  return code;
}

bool CommandNotTaken(const ScsiAnswer& answer) {
  if (answer.Status != scsi::CheckConditionStatus) return false;
  const SenseCode code = ReadSenseCode(answer.Sense, answer.SenseLength);
  return code.Key == sense::KeyIllegalRequest &&
         (code.Asc == sense::AscInvalidOpcode || code.Asc == sense::AscInvalidField);
}

void BuildPassThrough12Cdb(const AtaTaskFile& command, AtaDataPhase phase, uint8_t (&cdb)[sat::Cdb12Length]) {
  uint8_t cdb16[sat::CdbLength];
  BuildPassThroughCdb(command, phase, cdb16);
  cdb[0] = sat::PassThrough12;
  cdb[1] = cdb16[1];
  cdb[2] = cdb16[2];
  // The low byte of each register pair of the 16-byte form.
  constexpr int From16[] = {4, 6, 8, 10, 12, 13, 14};
  for (int i = 0; i < 7; ++i) cdb[3 + i] = cdb16[From16[i]];
  cdb[10] = 0;
  cdb[11] = 0;
}
