#pragma once
// True when a DPMI host or Windows answers the DOS multiplex interrupt.
bool MultitaskerPresent();
