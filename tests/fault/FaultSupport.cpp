#include "FaultSupport.h"

#include <thread>

#include "jobs/EcrThreads.h"
#include "platform/Thread.h"

bool ServeUntil(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + HangBound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        if (!CheckSynchronize()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool RunToEnd(TEcrInLineThread& job, std::uint16_t port) {
    job.Endpoint.Port = port;
    job.Resume();
    return job.WaitFor(HangBound);
}
