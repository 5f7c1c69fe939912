#pragma once
// Simulated ATA channels and drives.
struct SimAtaBus {};
