#pragma once
// The lock that keeps two runs of the live programs (kestrow, kestrow-capture)
// off the drives at once: two runs whose commands interleave on one channel
// read each other's data, and a switch can reach the other unit. flock(2) on
// one file, taken after the command line is read and before the first drive
// access, held until the process ends (the kernel drops it then, however the
// process ends).
#include <string>

inline constexpr const char* RunLockPath = "/run/lock/kestrow.lock";

// The exit code of a run refused because another run holds the lock.
constexpr int ExitRunLockHeld = 165;

enum class RunLockResult { Taken, Held, Refused };

// Takes the lock on path for the rest of the process. The file is opened
// read-only (flock needs no more, so any user can take it) and made when
// it is not there; its folder too, when the system has none (a rescue
// system or an initramfs without /run/lock): mode 1777 as distributions
// make it, the folders above it 0755. A symbolic link in its place is
// refused, not followed. Held: another process holds it. Refused: why in
// reason (the folder or the file could not be made or opened).
RunLockResult TryRunLock(const std::string& path, std::string& reason);

// TryRunLock on RunLockPath. When another run holds it: the line
// "PROGRAM: another Kestrow run holds the lock /run/lock/kestrow.lock; ..."
// on standard error and exit code 165. When it cannot be taken: the refusal line and
// exit code 1 (ProcessRefuse).
void TakeRunLock();
