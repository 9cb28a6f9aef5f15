#pragma once
// The base of every ECR job: a worker thread that runs the job body, reports
// status texts to the main thread, marks its end and captures its failure for the
// thread that waits for it.
//
// Threads: the main thread creates the job, sets OnDone/OnStatus, calls Resume,
// Stop and WaitFor, reads FatalError after WaitFor, and frees the job. The worker
// runs Run (through Execute), SetStatus, and OnDone.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/Exception.h"
#include "platform/Thread.h"
#include "protocol/EcrClasses.h"

class TEcrBaseThread;

// Receives each status text, on the main thread, while the worker waits; with
// QueueStatus, the newest text whenever the main thread comes to it, while the
// worker goes on.
using TEcrStatusEvent = std::function<void(TEcrBaseThread* Sender, const std::string& Text)>;

// Where a job finds the ECR Server. The window always uses these defaults; the
// command-line tool and tests point a job elsewhere.
struct TEcrEndpoint {
    std::string Host{EcrServer::DefaultHost};
    std::uint16_t Port = EcrServer::DefaultPort;
};

class TEcrBaseThread : public TThread {
public:
    TEcrBaseThread() = default;
    // Waits for the worker; on the main thread that serves a status still
    // queued (QueueStatus) while the members it uses are there.
    ~TEcrBaseThread() override;

    // Asks the job to end early; does not wait.
    virtual void Stop();
    bool Done() const noexcept { return FDone.load(std::memory_order_acquire); }

    TNotifyEvent OnDone;        // set before Resume; called on the worker unless stopped
    TEcrStatusEvent OnStatus;   // set before Resume; called on the main thread
    // The failure of Run as a plain Exception; written by the worker before Done,
    // read or cleared by the main thread only after WaitFor. Never freed by the job
    // while it runs.
    std::unique_ptr<Exception> FatalError;
    // FatalError came from the connection (a socket failure), not from the
    // server's answer or the job's own checks; written and read as FatalError.
    bool ConnectionFailed = false;
    // The error code the server answered when that was the failure (EEcrCommand),
    // else 0; written and read as FatalError.
    std::uint8_t ServerErrorCode = 0;
    // OnStatus without the worker waiting for it (a runner that shows only the
    // newest status): a main thread busy elsewhere never holds the job, and
    // statuses in between are skipped. Set before Resume.
    bool QueueStatus = false;
    std::string Status;         // the last status text; worker, or main inside a synchronised OnStatus

protected:
    virtual void Run() = 0;
    void SetStatus(std::string_view text);
    // For destructors of jobs: a job destroyed while running is stopped and waited
    // for first, so the worker never touches members that are gone.
    void StopAndWait();

private:
    void Execute() final;
    static void ServeQueuedStatus(void* job);
    std::atomic<bool> FDone{false};
    // QueueStatus's newest text, handed over under its lock: the worker writes
    // it, the main thread copies it into FShownStatus (its own) to call OnStatus.
    std::mutex FStatusLock;
    std::string FQueuedStatus;
    std::string FShownStatus;
};

// Makes a new, suspended job of one concrete class: what a runner holds when it
// knows only the class of the job to run.
using TEcrThreadClass = std::unique_ptr<TEcrBaseThread> (*)();

template <class Job>
std::unique_ptr<TEcrBaseThread> EcrThreadClass() {
    return std::make_unique<Job>();
}

// A job with its own command channel. Stop cancels the channel first, so a connect
// or a request blocked on the socket fails at once, and no request goes out after
// the stop, whenever it comes (before the connect, during it, before COP_REQ).
class TEcrInLineThread : public TEcrBaseThread {
public:
    TEcrInLineThread() = default;
    ~TEcrInLineThread() override;

    void Stop() override;

    TEcrCommands Commands;   // the worker's; Stop cancels it from the main thread
    TEcrEndpoint Endpoint;   // set before Resume
    std::uint8_t Ecr = EcrCommand::EcrNumber;  // the register, 1 to 255; set before Resume

protected:
    // Closes the channel however the job body is left.
    struct TEcrChannelGuard {
        TEcrCommands& Commands;
        ~TEcrChannelGuard() { Commands.Close(); }
    };
    // Connects to Endpoint and takes the SET for ECR Ecr, or raises with nothing
    // left to close. Worker only.
    [[nodiscard]] TEcrChannelGuard OpenChannel();
};
