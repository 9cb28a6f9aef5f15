#include "cli/EklJobRunner.h"

#include <chrono>

#include "cli/EklStop.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often the wait looks at the signal flag and the deadline; also how late a
// Ctrl-C is noticed at worst.
constexpr std::chrono::milliseconds Poll{50};

}  // namespace

TEcrJobEnd RunEklJob(TEcrBaseThread& job, std::uint32_t timeoutSeconds, const std::function<void()>& onPoll) {
    const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    StopRequest::StartShielded([&] { job.Resume(); });

    TEcrEnd stoppedBy{};
    for (;;) {
        if (job.WaitFor(Poll)) return job.End();
        if (onPoll) onPoll();
        // A job that is already done keeps its end; only a running one is stopped.
        if (job.Done()) continue;
        if (EklStopRequested()) stoppedBy = TEcrEnd::Cancelled;
        else if (timeoutSeconds != 0 && Clock::now() >= deadline) stoppedBy = TEcrEnd::TimedOut;
        else continue;
        break;
    }
    job.Stop();
    job.WaitFor();
    job.StoppedBy(stoppedBy);
    return job.End();
}
