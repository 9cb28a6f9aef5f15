#include "jobs/EcrThreads.h"

TEcrBaseThread::~TEcrBaseThread() { WaitFor(); }

void TEcrBaseThread::Stop() { Terminate(); }

void TEcrBaseThread::SetStatus(std::string_view text) {
    // assign keeps the string's capacity: no allocation per status after the first.
    Status.assign(text);
    if (!OnStatus) return;
    if (!QueueStatus) return Synchronize([this] { OnStatus(this, Status); });
    {
        const std::lock_guard lock(FStatusLock);
        FQueuedStatus.assign(text);
    }
    QueueCall(&ServeQueuedStatus, this);
}

void TEcrBaseThread::ServeQueuedStatus(void* job) {
    auto& self = *static_cast<TEcrBaseThread*>(job);
    {
        const std::lock_guard lock(self.FStatusLock);
        self.FShownStatus.assign(self.FQueuedStatus);
    }
    self.OnStatus(&self, self.FShownStatus);
}

void TEcrBaseThread::StopAndWait() {
    if (Started() && !Finished()) {
        Stop();
        WaitFor();
    }
}

void TEcrBaseThread::Execute() {
    try {
        Run();
        FHow = Terminated() ? TEcrEnd::Cancelled : TEcrEnd::Completed;
    } catch (const EBlockSockException& e) {
        FHow = TEcrEnd::ConnectionFailed;
        FatalError = std::make_unique<Exception>("Error in connection with ECR Server:\r\n" + e.Message());
    } catch (const EEcrCommand& e) {
        FHow = TEcrEnd::ServerError;
        FServerErrorCode = e.ErrorCode;
        FatalError = std::make_unique<Exception>(e.Message());
    } catch (const Exception& e) {
        FHow = TEcrEnd::Failed;
        FatalError = std::make_unique<Exception>(e.Message());
    } catch (const std::exception& e) {
        // Not one of ours (out of memory, say): still a failure the operator sees.
        FHow = TEcrEnd::Failed;
        FatalError = std::make_unique<Exception>(e.what());
    }
    FDone.store(true, std::memory_order_release);
    if (OnDone && !Terminated()) OnDone(this);
}

TEcrJobEnd TEcrBaseThread::End() const {
    return {FHow, FatalError ? FatalError->Message() : std::string(), FServerErrorCode};
}

void TEcrBaseThread::StoppedBy(TEcrEnd how) noexcept {
    FHow = how;
    FatalError.reset();
}

TEcrInLineThread::~TEcrInLineThread() { StopAndWait(); }

TEcrInLineThread::TEcrChannelGuard TEcrInLineThread::OpenChannel() {
    Commands.Open(Endpoint.Host, Endpoint.Port, "", Ecr);
    return TEcrChannelGuard{Commands};
}

void TEcrInLineThread::Stop() {
    Commands.Cancel();
    TEcrBaseThread::Stop();
}
