// Stop requests on Linux: SIGINT, SIGTERM and SIGHUP (a closed terminal or ssh
// session, whose default would end the program without its clean-up), taken by
// a handler that only sets a flag and writes a byte into a pipe of its own (the
// wake pipe). The byte is
// never read, so once stopped every later poll of the pipe returns at once, and
// no request is lost between a test of the flag and the start of a wait. No
// SA_RESTART: a blocking call the signal interrupts returns, and its loop looks
// at the flag.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/StopRequest.h"

namespace {

// Set by the handler, read by any thread; lock-free, so the handler may set it.
std::atomic<bool> requested{false};
std::atomic<bool> leaveAtOnce{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// The wake pipe: set once before the handler is installed, read-only afterwards.
int wakeRead = -1, wakeWrite = -1;

extern "C" void OnStopSignal(int) {
    if (leaveAtOnce.load()) ::_exit(0);
    const int saved = errno;  // the interrupted code may look at errno
    requested.store(true);
    const char byte = 1;
    // Non-blocking: a full pipe already wakes every wait.
    [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite, &byte, 1);
    errno = saved;
}

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

// Polls fd (when >= 0) and the wake pipe for up to timeout ms (-1: no limit):
// false on a request, true otherwise (ready, timed out, or a poll failure that
// the call after it reports).
bool Wait(int fd, short events, int timeout) {
    for (;;) {
        if (requested.load()) return false;
        pollfd entries[2] = {{wakeRead, POLLIN, 0}, {fd, events, 0}};
        const int ready = ::poll(entries, fd >= 0 ? 2 : 1, timeout);
        if (ready < 0 && errno == EINTR) continue;
        return !requested.load();
    }
}

}  // namespace

namespace StopRequest {

void Watch() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead = fds[0];
        wakeWrite = fds[1];
    }
    struct sigaction action{};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

bool Requested() noexcept { return requested.load(); }

void WaitRequested() {
    while (Wait(-1, 0, -1)) {
    }
}

void SetLeaveAtOnce(bool on) noexcept { leaveAtOnce.store(on); }

bool WaitFor(int fd, TDirection direction) { return Wait(fd, direction == TDirection::In ? POLLIN : POLLOUT, -1); }

bool Pause(std::chrono::milliseconds period) {
    // One poll may end early on an interrupting signal that is no request.
    const auto until = std::chrono::steady_clock::now() + period;
    for (auto left = period; left.count() > 0;
         left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())) {
        if (!Wait(-1, 0, static_cast<int>(left.count()))) return false;
    }
    return true;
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

// The signal itself interrupts a blocking call of the main thread.
TCancellableCall::TCancellableCall() noexcept = default;
TCancellableCall::~TCancellableCall() = default;

}  // namespace StopRequest
