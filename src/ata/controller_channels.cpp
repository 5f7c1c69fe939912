#include "ata/drive_table.h"

// PCI controller channels and the extra position at port 100h join the
// table with the PCI BIOS layer; until then only the legacy slots exist.
void ScanControllerChannels() {}
