#pragma once
// A job of ekl: one of the window's jobs that also notes which kind of failure
// ended it, because its FatalError is a plain Exception and ekl's exit status
// depends on the kind (server error code or connection failure).
//
// Threads: ConnectionFailed is written by the worker in Run and read by the main thread
// only after WaitFor, like FatalError.

#include "jobs/EcrThreads.h"
#include "transport/BlockSocket.h"

template <class Job>
class TEklJob : public Job {
public:
    // The job failed on its connection (not on an answer of the server).
    bool ConnectionFailed = false;

protected:
    void Run() override {
        try {
            Job::Run();
        } catch (const EBlockSockException&) {
            ConnectionFailed = true;
            throw;
        }
    }
};
