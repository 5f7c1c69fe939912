#pragma once
// The terminal under the linux console: standard input is the keyboard,
// standard output the screen. The first screen or keyboard call puts the
// terminal into raw mode (no echo, no line editing, Ctrl+C still a signal,
// no output processing) and installs the handlers that put it back on every
// way out: a normal end, a fatal signal, SIGTERM and SIGHUP; Ctrl+Z puts it
// back before the stop and raw mode returns on SIGCONT.

// Puts the terminal back as it was found and resets the colours. Call it
// before writing an error line to stderr; a later screen or keyboard call
// takes raw mode again.
void TerminalRestore();

// Points the console at other descriptors (standard input and output are
// the default) and forgets all screen and keyboard state; the terminal it
// used before is restored first. For tests.
void TerminalAttach(int inputFd, int outputFd);
