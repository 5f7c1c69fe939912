#pragma once
// Signal handlers for the programs that put something back on the way out
// (the terminal, a half-written file).

// Installs handler for sig with the sigaction flags given, unless the
// signal was ignored when the program started (nohup, a background job): an
// ignored signal stays ignored.
void InstallUnlessIgnored(int sig, void (*handler)(int), int flags);
