/*
 * Carries a decoded CDB to the drive and its result back to the host. VendorCommand builds the ATA
 * command for the vendor protocols, RunLogged runs it between log lines, and VendorReply or
 * StatusReturnSense shapes the answer. RefuseField serves a CDB that is turned down before the
 * drive is asked.
 */
#include "pass_through.h"

#include <cstdio>

#include "log.h"

namespace {

std::string Registers(const AtaRegisters& r) {
  // Seven two-digit bytes and six spaces need 20 characters and the terminator.
  char line[96];
  std::snprintf(line,
                sizeof line,
                "%02x %02x %02x %02x %02x %02x %02x",
                r.Features,
                r.Count,
                r.LbaLow,
                r.LbaMid,
                r.LbaHigh,
                r.Device,
                r.Command);
  return line;
}

constexpr uint8_t StatusReturnDescriptor = 0x09, StatusReturnBytes = 12, ExtendBit = 0x01;

}  // namespace

Bytes StatusReturnSense(uint8_t key, scsi::Asc asc, const AtaResult& r, bool extend) {
  Bytes s(8 + 2 + StatusReturnBytes);
  s[0] = 0x72;
  s[1] = key;
  s[2] = asc.Code;
  s[3] = asc.Qualifier;
  // Counts the bytes after byte 7: 14 of the 22.
  s[7] = 2 + StatusReturnBytes;
  uint8_t* d = &s[8];
  d[0] = StatusReturnDescriptor;
  d[1] = StatusReturnBytes;
  d[2] = extend ? ExtendBit : 0;
  // In a result, Features holds the error register and Command the status. The count and LBA bytes
  // go in pairs, high byte first.
  d[3] = r.Out.Features;
  d[4] = r.HighOut.Count;
  d[5] = r.Out.Count;
  d[6] = r.HighOut.LbaLow;
  d[7] = r.Out.LbaLow;
  d[8] = r.HighOut.LbaMid;
  d[9] = r.Out.LbaMid;
  d[10] = r.HighOut.LbaHigh;
  d[11] = r.Out.LbaHigh;
  d[12] = r.Out.Device;
  d[13] = r.Out.Command;
  return s;
}

AtaResult RunLogged(AtaTarget& drive, const AtaCommand& command, Log& log) {
  // Indexed by the protocol's number, which the SAT form takes from its CDB as 3 to 6, so 4 logs
  // "pio-in". A new AtaProtocol value needs its name at the same index.
  static const char* const names[] = {"", "", "", "non-data", "pio-in", "pio-out", "dma"};
  log.Line(std::string("ata  ") + names[static_cast<int>(command.Protocol)] + " " + std::to_string(command.DataBytes) +
           " bytes, feat count lbal lbam lbah dev cmd: " + Registers(command.In) +
           (command.Extend ? " (48-bit, high " + Registers(command.HighIn) + ")" : ""));
  AtaResult r = drive.Run(command);
  log.Line("ata  sense " + Hex(r.Sense));
  if (!r.Reached)
    log.Line("ata  -> no registers back (SG_IO failed on " + drive.Path() + ")");
  else
    log.Line("ata  -> err count lbal lbam lbah dev status: " + Registers(r.Out));
  return r;
}

ScsiReply RefuseField(Log& log, const char* why) {
  log.Line(std::string("refused: ") + why);
  return CheckCondition(scsi::sense_key::IllegalRequest, scsi::asc::InvalidFieldInCdb);
}

ScsiReply VendorReply(const AtaResult& result, uint8_t errorKey) {
  if (result.Failed()) return CheckCondition(errorKey, scsi::asc::None);
  ScsiReply reply;
  reply.DataIn = result.DataIn;
  return reply;
}

AtaCommand VendorCommand(const AtaRegisters& in, bool dataIn, uint32_t length, const Bytes& dataOut) {
  AtaCommand ata;
  ata.In = in;
  ata.DataBytes = length;
  ata.DataIn = dataIn;
  // A zero length wins over the direction, because JMicron's 10h and Prolific's 15h each stand for
  // both data-in and non-data.
  ata.Protocol = length == 0 ? AtaProtocol::NonData : dataIn ? AtaProtocol::PioIn : AtaProtocol::PioOut;
  if (!dataIn) ata.DataOut = dataOut;
  return ata;
}
