/*
 * Passes the refusal text to ProcessRefuse, which never returns.
 */
#include "platform/linux/machine/port_refusal.h"

#include "platform/process.h"

void PortAccessRefused(const std::string& what) { ProcessRefuse(what.c_str()); }
