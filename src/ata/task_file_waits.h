#pragma once
// The waits of the port way: Status and Error of the current drive
// (DriveRecord.BasePort), the two waits that frame every SMART command, and
// the elapsed-time rule every wait follows.
#include <cstdint>

// The elapsed-time rule of every wait: with a fresh tick reading T, has more
// than limitTicks passed since startTick (T - startTick, signed 32 bits,
// strictly greater than the limit)?
bool TicksRunOut(uint32_t startTick, uint32_t limitTicks);

// Reads Status into LastStatus and returns it.
uint8_t AtaReadStatus();
// Reads Error into LastError and returns it.
uint8_t AtaReadError();
// BSY clear within 16 ticks, then DRDY set within another 16.
bool AtaWaitReady();
// BSY clear within 16 x factor ticks; fails at once when ERR shows on the
// second read of a pass that found BSY set.
bool AtaWaitComplete(uint8_t factor);
// The same wait with its limit in ticks.
bool AtaWaitCompleteWithin(uint32_t limitTicks);

// Whether LastStatus shows every bit of `required` set and ERR clear: the
// drive's verdict on the command it last ended, by either way to it. A
// drive that refused the command ends with ERR (51h); one that has gone
// reads 00h.
bool AtaStatusShows(uint8_t required);
