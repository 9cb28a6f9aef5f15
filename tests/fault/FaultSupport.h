#pragma once
// Helpers of the fault and soak tests: counting the process's open descriptors,
// and waiting on the main thread while serving the jobs' synchronised calls.

#include <chrono>
#include <functional>

// Bounds that only catch a hang; a healthy job ends far sooner.
constexpr std::chrono::seconds HangBound{10};

// Open descriptors of this process that are sockets, and all of them.
int OpenSockets();
int OpenDescriptors();

// Serves synchronised calls on the main thread until done() is true; false when
// it was not within HangBound.
bool ServeUntil(const std::function<bool()>& done);
