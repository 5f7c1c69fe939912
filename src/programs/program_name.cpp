// The program's name, as it is installed: the build gives each program its
// own, so that kestrow and kestrow-replay, built from one source, and the
// live and simulated capture tell themselves apart in their messages.
#include "platform/process.h"

const char* const ProgramName = KESTROW_PROGRAM;
