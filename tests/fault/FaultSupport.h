#pragma once
// Helpers of the fault and soak tests: running a job to its end, and waiting on
// the main thread while serving the jobs' synchronised calls.

#include <chrono>
#include <cstdint>
#include <functional>

class TEcrInLineThread;

// Bounds that only catch a hang; a healthy job ends far sooner.
constexpr std::chrono::seconds HangBound{10};

// Serves synchronised calls on the main thread until done() is true; false when
// it was not within HangBound.
bool ServeUntil(const std::function<bool()>& done);

// Starts job against port and waits for its end; false when it did not end
// within HangBound.
bool RunToEnd(TEcrInLineThread& job, std::uint16_t port);
