#pragma once
// A job for the progress dialog's tests of both front ends: it reports the given
// statuses once its gate opens, then fails with Failure (when set), or holds
// until it is stopped. Header only, like JobSupport.h, so the support library
// needs no jobs of its own.

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "jobs/EcrThreads.h"
#include "platform/Exception.h"
#include "transport/BlockTransfer.h"

class GateJob : public TEcrBaseThread {
public:
    std::vector<std::string> Statuses;
    std::string Failure;
    bool Gated = false;
    bool HoldUntilStopped = false;
    // Each status waits until the main thread has taken it, as a job that
    // reports slowly would have them taken, although the runner queues them.
    bool OneByOne = false;

    void Open() {
        std::lock_guard lock(FLock);
        FOpen = true;
        FChanged.notify_all();
    }
    void Stop() override {
        TEcrBaseThread::Stop();
        Open();
    }
    ~GateJob() override { StopAndWait(); }

protected:
    void Run() override {
        if (Gated) Wait([this] { return FOpen; });
        if (OneByOne) QueueStatus = false;  // the worker's own, once it runs
        for (const auto& s : Statuses) SetStatus(s);
        if (!Failure.empty()) throw Exception(Failure);
        if (HoldUntilStopped) {
            Wait([this] { return Terminated(); });
            throw EBlockSockException("Socket - Graceful close!");
        }
    }

private:
    template <class P>
    void Wait(P ready) {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, ready);
    }
    std::mutex FLock;  // the gate, between the test (main thread) and the worker
    std::condition_variable FChanged;
    bool FOpen = false;
};
