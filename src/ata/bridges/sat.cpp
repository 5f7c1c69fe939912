// SAT's ATA PASS-THROUGH in its 16- and 12-byte forms: the registers come
// back in the sense data (CK_COND), read by DecodePassThrough.
#include "ata/pass_through_protocol.h"

namespace {

int BuildSat16(const AtaTaskFile& command, AtaDataPhase phase, const BridgeSettings& /*bridge*/,
               uint8_t (&cdb)[PassThroughCdbBytes]) {
  BuildPassThroughCdb(command, phase, cdb);
  return sat::CdbLength;
}

int BuildSat12(const AtaTaskFile& command, AtaDataPhase phase, const BridgeSettings& /*bridge*/,
               uint8_t (&cdb)[PassThroughCdbBytes]) {
  uint8_t cdb12[sat::Cdb12Length];
  BuildPassThrough12Cdb(command, phase, cdb12);
  for (int i = 0; i < sat::Cdb12Length; ++i) cdb[i] = cdb12[i];
  return sat::Cdb12Length;
}

PassThroughOutcome DecodeSat(const ScsiAnswer& answer, const uint8_t* /*registers*/, AtaDataPhase phase) {
  return DecodePassThrough(answer, phase);
}

}  // namespace

const PassThroughProtocol SatPassThrough16 = {"sat", BuildSat16, DecodeSat, nullptr};
const PassThroughProtocol SatPassThrough12 = {"sat", BuildSat12, DecodeSat, nullptr};
