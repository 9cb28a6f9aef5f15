#include "cli/EklJobRunner.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// How often the wait looks at the signal flag and the deadline; also how late a
// Ctrl-C is noticed at worst.
constexpr std::chrono::milliseconds Poll{50};

// Set by the signal handler, read by the main thread's wait loop.
std::atomic<bool> stopSignal{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnStopSignal(int) { stopSignal.store(true); }

void InstallStopSignals() {
    struct sigaction action{};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The worker inherits the signal mask of the thread that starts it.
void ResumeWithStopSignalsBlocked(TEcrBaseThread& job) {
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    job.Resume();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

TEklRunResult RunEklJob(TEcrBaseThread& job, std::uint32_t timeoutSeconds) {
    InstallStopSignals();
    const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    ResumeWithStopSignalsBlocked(job);

    TEklRunResult result;
    for (;;) {
        if (job.WaitFor(Poll)) return result;
        // A job that is already done keeps its result; only a running one is stopped.
        if (job.Done()) continue;
        if (stopSignal.load()) result.End = TEklRunEnd::Cancelled;
        else if (timeoutSeconds != 0 && Clock::now() >= deadline) result.End = TEklRunEnd::TimedOut;
        else continue;
        break;
    }
    job.Stop();
    job.WaitFor();
    // A cancelled job's failure is the closed connection: nothing to report.
    job.FatalError.reset();
    return result;
}
