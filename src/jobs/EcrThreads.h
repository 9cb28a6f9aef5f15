#pragma once
// The base of every ECR job: a worker thread that runs the job body, reports
// status texts to the main thread, marks its end and captures its failure for the
// thread that waits for it.
//
// Threads: the main thread creates the job, sets OnDone/OnStatus, calls Resume,
// Stop and WaitFor, reads End() (or FatalError) after WaitFor, and frees the
// job. The worker runs Run (through Execute), SetStatus, and OnDone.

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

// How a job ended, as every program that ran it reads it.
enum class TEcrEnd {
    Completed,         // Run returned, unstopped
    Cancelled,         // stopped by its runner: the operator, a stop request
    TimedOut,          // stopped by its runner when its time ran out
    ConnectionFailed,  // a socket failure (EBlockSockException)
    ServerError,       // the server answered an error code (EEcrCommand)
    Failed,            // the job's own checks, the file system, or not one of ours
};

// A job's end as a value: how, and for the three failures the message of
// FatalError (the server's and the connection's in CP1251, the register's
// code page on every system; the job's own and the file system's in UTF-8).
struct TEcrJobEnd {
    TEcrEnd How = TEcrEnd::Completed;
    std::string Message{};
    // The code of the server's error answer, else 0; kept when a stop ends the
    // job after that answer, since it says the request did nothing.
    std::uint8_t ServerErrorCode = 0;

    bool IsFailure() const noexcept {
        return How == TEcrEnd::ConnectionFailed || How == TEcrEnd::ServerError || How == TEcrEnd::Failed;
    }
    bool Stopped() const noexcept { return How == TEcrEnd::Cancelled || How == TEcrEnd::TimedOut; }
};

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
    // How the job ended, with FatalError's message: what every program that ran
    // it reads. Main thread, after WaitFor.
    TEcrJobEnd End() const;
    // A runner that stopped the job says why (Cancelled, TimedOut), after
    // WaitFor: the failure the stop caused, the closed connection, is dropped.
    void StoppedBy(TEcrEnd how) noexcept;
    // OnStatus without the worker waiting for it (a runner that shows only the
    // newest status): a main thread busy elsewhere never holds the job, and
    // statuses in between are skipped. Set before Resume.
    bool QueueStatus = false;
    std::string Status;         // the last status text; worker, or main inside a synchronised OnStatus
    // Whether the job waits on an ECR Server, whose silence a progress dialog
    // shows (a job that only writes a file does not). Any thread.
    virtual bool TalksToServer() const noexcept { return true; }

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
    // How Run ended and the code of the server's error answer; written and
    // read as FatalError.
    TEcrEnd FHow = TEcrEnd::Completed;
    std::uint8_t FServerErrorCode = 0;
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
