#pragma once
// Simulated files.
struct SimFiles {};
