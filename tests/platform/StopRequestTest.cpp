// The Linux signals; on Windows the console's events reach the handler only
// from a console, so the Windows build checks them end to end (the wine
// process gets SIGINT, which wine hands on as Ctrl-C).
#include "platform/StopRequest.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <thread>

TEST(StopRequest, SignalSetsTheRequestAndEndsTheWait) {
    StopRequest::Watch();
    EXPECT_FALSE(StopRequest::Requested());
    std::thread sender;
    StopRequest::StartShielded([&] { sender = std::thread([] { ::kill(::getpid(), SIGTERM); }); });
    StopRequest::WaitRequested();
    EXPECT_TRUE(StopRequest::Requested());
    sender.join();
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
