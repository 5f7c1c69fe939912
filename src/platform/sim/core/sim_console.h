#pragma once
// The simulated 80x25 screen and keyboard.
struct SimConsole {};
