#pragma once
// A request from outside to stop the program: SIGINT, SIGTERM or SIGHUP on Linux;
// Ctrl-C, Ctrl-Break or closing the console (also log-off and shut-down) on
// Windows. ekl cancels its job on one, ecr-server-sim ends. The request stays:
// once made, every later wait sees it at once.
//
// Every wait of a program outside its jobs ends on a request: WaitFor, Pause,
// WaitRequested, and a write by WriteAll (Files.h) that waits for its
// reader. Linux: the signal handler only sets a flag and writes a byte into a
// pipe of its own, which the waits poll beside what they wait for. Windows: the
// console's handler runs on a thread of its own; it sets the flag and an event
// that the waits watch, and cancels a write the main thread is blocked in
// (CancelSynchronousIo), since a pipe cannot be waited on there.
//
// Threads: the main thread calls Watch once, before it starts any other thread,
// and starts threads that must not take the request through StartShielded (on
// Linux a signal goes to any thread that does not block it; a worker blocked in
// recv must not swallow a Ctrl-C). Requested and the waits may be used on any
// thread.

#include <chrono>
#include <type_traits>

namespace StopRequest {

void Watch();
bool Requested() noexcept;
// Blocks until a stop is requested.
void WaitRequested();

// While on, a request ends the program at once with exit status 0, without
// unwinding: for a stretch with nothing to save or stop that may wait for ever
// (the simulator loading its journal from a FIFO). A request that came before is
// only recorded.
void SetLeaveAtOnce(bool on) noexcept;

enum class TDirection { In, Out };
// Waits until fd can be read (In) or written (Out) without blocking, or a stop
// is requested: true when ready, false on a request. Where the system cannot
// wait on fd (Windows: anything but a console's input) it returns at once, and
// the blocking call that follows is the one a request ends.
bool WaitFor(int fd, TDirection direction);
// Sleeps for period: true when it ran out, false on a request.
bool Pause(std::chrono::milliseconds period);

// Runs start (which starts threads) so that the threads it starts never take a
// stop request themselves.
void StartShieldedCall(void (*start)(void*), void* context);
template <class F>
void StartShielded(F&& start) {
    using Fn = std::remove_reference_t<F>;
    StartShieldedCall([](void* f) { (*static_cast<Fn*>(f))(); }, &start);
}

// For the platform's own blocking calls that a request must end (a write to a
// pipe): a thread holds one around such a call and tests Requested once it holds
// it. Windows cancels the call while one is held (a few threads at a time); on
// Linux the waits before the call poll the wake pipe. Any thread.
class TCancellableCall {
public:
    TCancellableCall() noexcept;
    ~TCancellableCall();
    TCancellableCall(const TCancellableCall&) = delete;
    TCancellableCall& operator=(const TCancellableCall&) = delete;

private:
    void* FSlot = nullptr;  // Windows: this thread's entry among the cancellable
};

}  // namespace StopRequest
