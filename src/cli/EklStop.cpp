#include "cli/EklStop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// Written by the signal handler, read by any thread.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// The wake pipe: set once before the handler is installed, read-only afterwards.
int wakeRead = -1, wakeWrite = -1;

extern "C" void OnStopSignal(int) {
    const int saved = errno;  // the interrupted code may look at errno
    stopRequested.store(true);
    const char byte = 1;
    // Non-blocking: a full pipe already wakes every wait.
    [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite, &byte, 1);
    errno = saved;
}

// Polls fd (when >= 0) and the wake pipe for up to timeout ms (-1: no limit).
// Throws EEklCancelled on a stop.
void Wait(int fd, short events, int timeout) {
    for (;;) {
        if (stopRequested.load()) throw EEklCancelled();
        pollfd entries[2] = {{wakeRead, POLLIN, 0}, {fd, events, 0}};
        const int ready = ::poll(entries, fd >= 0 ? 2 : 1, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (stopRequested.load()) throw EEklCancelled();
        // Ready, timed out, or a poll failure that the call after it reports.
        return;
    }
}

}  // namespace

void InstallEklStopSignals() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead = fds[0];
        wakeWrite = fds[1];
    }
    // No SA_RESTART: a blocked call the signal interrupts returns, and its loop
    // looks at the flag.
    struct sigaction action{};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool EklStopRequested() noexcept { return stopRequested.load(); }

void EklWaitFor(int fd, short events) { Wait(fd, events, -1); }

void EklPause(std::chrono::milliseconds period) { Wait(-1, 0, static_cast<int>(period.count())); }
