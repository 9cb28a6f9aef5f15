#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

class Worker : public TThread {
public:
    explicit Worker(std::function<void(Worker&)> body) : FBody(std::move(body)) {}
    ~Worker() override { WaitFor(); }
    template <class F>
    void Sync(F&& f) { Synchronize(std::forward<F>(f)); }

protected:
    void Execute() override { FBody(*this); }

private:
    std::function<void(Worker&)> FBody;
};

std::atomic<int> wakes{0};
void CountWake() { ++wakes; }

}  // namespace

TEST(Thread, NeverResumedThreadNeverRuns) {
    std::atomic<bool> ran{false};
    {
        Worker w([&](Worker&) { ran = true; });
        w.WaitFor();
        EXPECT_FALSE(w.Started());
    }
    EXPECT_FALSE(ran);
}

TEST(Thread, WaitForServesSynchronisedCallsOnTheMainThread) {
    std::vector<std::string> seen;  // touched only by the synchronised calls
    Worker w([&](Worker& self) {
        for (int i = 1; i <= 3; ++i)
            self.Sync([&] {
                EXPECT_TRUE(IsMainThread());
                seen.push_back("status " + std::to_string(i));
            });
    });
    w.Resume();
    w.WaitFor();
    EXPECT_TRUE(w.Finished());
    EXPECT_EQ(seen, (std::vector<std::string>{"status 1", "status 2", "status 3"}));
}

TEST(Thread, ExceptionInASynchronisedCallReachesTheWorker) {
    std::string caught;
    Worker w([&](Worker& self) {
        try {
            self.Sync([] { throw std::runtime_error("from the main thread"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
    });
    w.Resume();
    w.WaitFor();
    EXPECT_EQ(caught, "from the main thread");
}

TEST(Thread, EventLoopIsWokenAndServesTheQueue) {
    SetSynchronizeWakeHook(&CountWake);
    const int before = wakes;
    std::atomic<bool> served{false};
    Worker w([&](Worker& self) { self.Sync([&] { served = true; }); });
    w.Resume();
    // What an event loop does: sleep until woken, then serve. (A loop that serves
    // without sleeping may take the call before the worker looks for a waker,
    // and the worker then rightly skips the hook.)
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         wakes == before && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    while (!w.Finished()) CheckSynchronize();
    SetSynchronizeWakeHook(nullptr);
    EXPECT_TRUE(served);
    EXPECT_EQ(wakes, before + 1);
}

TEST(Thread, TerminateIsSeenByTheWorker) {
    Worker w([](Worker& self) {
        while (!self.Terminated()) std::this_thread::yield();
    });
    w.Resume();
    w.Terminate();
    w.WaitFor();
    EXPECT_TRUE(w.Finished());
}

TEST(Thread, BoundedWaitForServesCallsAndReportsWhetherTheWorkerEnded) {
    std::atomic<bool> release{false};
    int served = 0;  // touched only by the synchronised call
    Worker w([&](Worker& self) {
        self.Sync([&] { ++served; });
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    EXPECT_TRUE(w.WaitFor(std::chrono::milliseconds(0)));  // never started
    w.Resume();
    for (int i = 0; i < 1000 && served == 0; ++i)
        EXPECT_FALSE(w.WaitFor(std::chrono::milliseconds(10)));
    EXPECT_EQ(served, 1);
    EXPECT_FALSE(w.WaitFor(std::chrono::milliseconds(20)));
    EXPECT_FALSE(w.Finished());
    release = true;
    bool ended = false;
    for (int i = 0; i < 1000 && !ended; ++i) ended = w.WaitFor(std::chrono::milliseconds(10));
    EXPECT_TRUE(ended);
    EXPECT_TRUE(w.Finished());
}

TEST(Thread, QueuedCallsNeverHoldTheWorkerAndTheNewestStateIsServedBeforeWaitForReturns) {
    // The worker queues a call per step and never waits; the main thread is
    // busy meanwhile. One call is queued at a time, and the last step's is
    // served by WaitFor.
    class Queuer : public TThread {
    public:
        std::atomic<int> Newest{0};
        int Seen = 0, Calls = 0;  // main thread only: inside the queued call

    protected:
        void Execute() override {
            for (int i = 1; i <= 1000; ++i) {
                Newest.store(i);
                QueueCall([](void* self) {
                    auto& q = *static_cast<Queuer*>(self);
                    q.Seen = q.Newest.load();
                    ++q.Calls;
                }, this);
            }
        }
    } q;
    q.Resume();
    // A worker that waited for the main thread would never end here.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !q.Finished() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(q.Finished());
    q.WaitFor();
    EXPECT_EQ(q.Seen, 1000);
    EXPECT_GE(q.Calls, 1);
    EXPECT_FALSE(CheckSynchronize());  // nothing left queued
}

TEST(Thread, AQueuedCallNobodyServedGoesWithItsThread) {
    // Waited for and destroyed off the main thread, which serves nothing: the
    // queue must not keep the call of a thread that is gone.
    std::atomic<bool> ran{false};
    std::thread other([&] {
        class Once : public TThread {
        public:
            explicit Once(std::atomic<bool>& ran) : FRan(ran) {}

        protected:
            void Execute() override {
                QueueCall([](void* ran) { static_cast<std::atomic<bool>*>(ran)->store(true); }, &FRan);
            }

        private:
            std::atomic<bool>& FRan;
        } once(ran);
        once.Resume();
        once.WaitFor();
    });
    other.join();
    EXPECT_FALSE(CheckSynchronize());
    EXPECT_FALSE(ran);
}
