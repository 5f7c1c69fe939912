#pragma once
// The replay switch, fixed when a binary is built: the live build links
// replay_off, kestrow-replay links replay_on.
extern const bool ReplayMode;
extern const char* const ReplayFileName;
