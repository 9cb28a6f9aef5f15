#pragma once
// A request from outside to stop the program: SIGINT or SIGTERM on Linux;
// Ctrl-C, Ctrl-Break or closing the console (also log-off and shut-down) on
// Windows. ekl cancels its job on one, ecr-server-sim ends.
//
// Threads: the main thread calls Watch once, before it starts any other thread,
// and starts threads that must not take the request through StartShielded (on
// Linux a signal goes to any thread that does not block it; a worker blocked in
// recv must not swallow a Ctrl-C). Requested may be asked on any thread;
// WaitRequested only on the main thread. The system delivers a request on its
// own terms (a signal handler, the console's handler thread): that only sets
// the request and wakes the waiter.

#include <utility>

namespace StopRequest {

void Watch();
bool Requested() noexcept;
// Blocks until a stop is requested.
void WaitRequested();

// Runs start (which starts threads) so that the threads it starts never take a
// stop request themselves.
void StartShieldedCall(void (*start)(void*), void* context);
template <class F>
void StartShielded(F&& start) {
    using Fn = std::remove_reference_t<F>;
    StartShieldedCall([](void* f) { (*static_cast<Fn*>(f))(); }, &start);
}

}  // namespace StopRequest
