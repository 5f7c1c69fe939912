#pragma once
// The SCSI values the emulated bridge speaks: status codes, sense keys with
// their additional sense codes, and the operation codes of the commands
// usb-storage and sd send a disk.
#include <cstdint>

namespace scsi {

namespace status {
constexpr uint8_t Good = 0x00, CheckCondition = 0x02;
}

namespace sense_key {
constexpr uint8_t NoSense = 0x0, RecoveredError = 0x1, MediumError = 0x3, IllegalRequest = 0x5, DataProtect = 0x7,
                  AbortedCommand = 0xB;
}

// Additional sense code and qualifier.
struct Asc {
  uint8_t Code, Qualifier;
};
namespace asc {
constexpr Asc None{0x00, 0x00}, AtaPassThroughInformationAvailable{0x00, 0x1D}, InvalidOperationCode{0x20, 0x00},
    LbaOutOfRange{0x21, 0x00}, InvalidFieldInCdb{0x24, 0x00}, WriteProtected{0x27, 0x00};
}

namespace op {
constexpr uint8_t TestUnitReady = 0x00, RequestSense = 0x03, Inquiry = 0x12, ModeSelect6 = 0x15, ModeSense6 = 0x1A,
                  StartStopUnit = 0x1B, PreventAllowMediumRemoval = 0x1E, ReadCapacity10 = 0x25, Read10 = 0x28,
                  Write10 = 0x2A, Verify10 = 0x2F, SynchronizeCache10 = 0x35, ModeSense10 = 0x5A, Read16 = 0x88,
                  Write16 = 0x8A, ServiceActionIn16 = 0x9E;
// READ CAPACITY(16) is a service action of SERVICE ACTION IN(16).
constexpr uint8_t ReadCapacity16ServiceAction = 0x10;
}  // namespace op

// A sector of the disk behind the bridge, as the bridge reports it.
constexpr uint32_t BlockBytes = 512;

}  // namespace scsi
