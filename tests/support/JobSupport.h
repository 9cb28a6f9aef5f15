#pragma once
// Helpers of tests that run jobs with the test's thread as their main thread: a
// job's failure as text, the failure a call raises, and a bounded wait that
// serves the jobs' synchronised calls meanwhile. Header only: a test that includes it links the jobs.

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "jobs/EcrThreads.h"
#include "platform/Thread.h"

// Bounds that only catch a hang; a healthy job ends far sooner.
inline constexpr std::chrono::seconds HangBound{10};

// The message of the job's captured failure; empty when there is none. Main
// thread, after WaitFor.
inline std::string FatalMessage(const TEcrBaseThread& job) {
    return job.FatalError ? job.FatalError->Message() : "";
}

// The message of the failure that run raises; empty when it returns normally.
inline std::string FailureOf(const std::function<void()>& run) {
    try {
        run();
        return "";
    } catch (const Exception& e) {
        return e.Message();
    }
}

// Serves synchronised calls on the main thread until done() is true; false when
// it was not within bound.
template <class Done>
bool ServeUntil(Done&& done, std::chrono::milliseconds bound = HangBound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        if (!CheckSynchronize()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
