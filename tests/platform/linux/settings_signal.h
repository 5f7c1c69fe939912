#pragma once
// A signal delivered at a chosen point of the terminal's settings changes:
// the probe is linked with tcsetattr wrapped (-Wl,--wrap=tcsetattr), and
// after the n-th call of the run the wrapper raises the signal, as a kill
// arriving between two changes would.

// Arms the wrapper: sig is raised right after call number call (from 1).
void RaiseAfterSettingsChange(int call, int sig);
