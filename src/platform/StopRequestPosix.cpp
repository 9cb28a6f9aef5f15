// Stop requests on Linux: SIGINT and SIGTERM, taken by a handler on the main
// thread that only sets a flag. No SA_RESTART: a read the main thread is
// blocked in (the confirmation question) ends with EINTR and sees the request.
#include <pthread.h>
#include <signal.h>

#include <atomic>

#include "platform/StopRequest.h"

namespace {

// Set by the handler; lock-free, so the handler may set it.
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnStopSignal(int) { requested.store(true); }

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

}  // namespace

namespace StopRequest {

void Watch() {
    struct sigaction action{};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool Requested() noexcept { return requested.load(); }

void WaitRequested() {
    // Blocked between the test and the wait, so a signal cannot fall between them.
    const sigset_t signals = StopSignals();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &signals, &previous);
    while (!requested.load()) sigsuspend(&previous);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// A thread inherits the signal mask of the thread that starts it.
void StartShieldedCall(void (*start)(void*), void* context) {
    const sigset_t signals = StopSignals();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &signals, &previous);
    try {
        start(context);
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace StopRequest
