// The Linux signals; on Windows the console's events reach the handler only
// from a console, so the Windows build checks them end to end (the wine
// process gets SIGINT, which wine hands on as Ctrl-C).
#include "platform/StopRequest.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

// The scheduler's state letter of thread tid of this process ('S': asleep in a
// blocking call such as poll), or 0 when it cannot be read.
char ThreadState(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto end = line.rfind(')');  // the name in brackets may hold spaces
    return end == std::string::npos || end + 2 >= line.size() ? 0 : line[end + 2];
}

// Waits for a stop while a shielded thread sends SIGTERM to the waiting thread;
// exits 0 once the wait has ended with the request seen.
//
// The signal goes to the waiting thread itself, and only once that thread sleeps
// in the wait: a signal sent to the process may land on a thread of the test's
// runtime (ThreadSanitizer's own), which hands it on only when the waiting
// thread next enters or leaves an intercepted call, and so never, once it
// blocks. It is sent again every few milliseconds until the request is seen,
// since the thread may have slept for another reason when its state was read.
[[noreturn]] void WaitForASignalSentDuringTheWait() {
    StopRequest::Watch();
    if (StopRequest::Requested()) std::_Exit(2);
    const pthread_t waiter = ::pthread_self();
    const auto waiterTid = static_cast<pid_t>(::syscall(SYS_gettid));
    std::atomic<int> sent{0};  // read by the waiting thread after the join
    std::thread sender;
    StopRequest::StartShielded([&] {
        sender = std::thread([&] {
            // A wait that no signal ends fails the test instead of hanging it.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!StopRequest::Requested()) {
                if (std::chrono::steady_clock::now() > giveUp) std::_Exit(4);
                if (ThreadState(waiterTid) == 'S') {
                    ::pthread_kill(waiter, SIGTERM);
                    ++sent;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    });
    StopRequest::WaitRequested();
    const bool requested = StopRequest::Requested();
    sender.join();
    std::_Exit(requested && sent.load() >= 1 ? 0 : 3);
}

}  // namespace

// In a child process of its own: the request, once made, stays for the rest of
// a process, so each run (and each --gtest_repeat) needs a fresh one.
TEST(StopRequest, SignalSetsTheRequestAndEndsTheWait) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(WaitForASignalSentDuringTheWait(), testing::ExitedWithCode(0), "");
}

TEST(StopRequest, ShieldedThreadsBlockTheStopSignals) {
    bool blocked = false;
    std::thread worker;
    StopRequest::StartShielded([&] {
        worker = std::thread([&] {
            sigset_t mask;
            pthread_sigmask(SIG_BLOCK, nullptr, &mask);
            blocked = sigismember(&mask, SIGINT) == 1 && sigismember(&mask, SIGTERM) == 1;
        });
    });
    worker.join();
    EXPECT_TRUE(blocked);
}
