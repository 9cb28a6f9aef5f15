#pragma once
// A job of ekl: one of the window's jobs that also notes which kind of failure
// ended it, because its FatalError is a plain Exception and ekl's exit status
// depends on the kind (server error code or connection failure).
//
// Threads: Failure is written by the worker in Run and read by the main thread
// only after WaitFor, like FatalError.

#include "jobs/EcrThreads.h"
#include "protocol/EcrClasses.h"
#include "transport/BlockSocket.h"

enum class TEklFailure { None, Server, Connection, Other };

template <class Job>
class TEklJob : public Job {
public:
    TEklFailure Failure = TEklFailure::None;

protected:
    void Run() override {
        try {
            Job::Run();
        } catch (const EEcrCommand&) {
            Failure = TEklFailure::Server;
            throw;
        } catch (const EBlockSockException&) {
            Failure = TEklFailure::Connection;
            throw;
        } catch (...) {
            Failure = TEklFailure::Other;
            throw;
        }
    }
};
