/*
 * Holds the built-in machine as JSON text in the machine file's format, in a raw string so that
 * its quotes need no escapes.
 */
#include "platform/sim/machine_file/machine_file.h"

// The base ports are strings because JSON has no hexadecimal numbers.
const char* const DefaultMachineText = R"({
  "startup_attribute": 7,
  "channels": [
    { "base": "1F0h",
      "drives": [
        { "unit": 0, "model": "KESTROW SIMULATED DISK 1", "serial": "SIM0001", "firmware": "1.0",
          "auto_offline": { "capable": true, "enabled": false } },
        { "unit": 1, "model": "KESTROW SIMULATED DISK 2", "serial": "SIM0002", "firmware": "1.0",
          "auto_offline": { "capable": true, "enabled": true } } ] },
    { "base": "170h",
      "drives": [
        { "unit": 0, "model": "KESTROW SIMULATED OLD DISK", "serial": "SIM0003", "firmware": "0.9",
          "auto_offline": { "capable": false, "enabled": false } } ] } ]
})";
