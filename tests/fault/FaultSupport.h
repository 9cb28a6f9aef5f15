#pragma once
// Helper of the fault and soak tests: running a job to its end.

#include <cstdint>

#include "JobSupport.h"

class TEcrInLineThread;

// Starts job against port and waits for its end; false when it did not end
// within HangBound.
bool RunToEnd(TEcrInLineThread& job, std::uint16_t port);
