#pragma once
// Every port access of the simulated PC, in order.
struct PortLog {};
