#include "jobs/EcrThreads.h"

void TEcrBaseThread::Stop() { Terminate(); }

void TEcrBaseThread::SetStatus(std::string_view text) {
    // assign keeps the string's capacity: no allocation per status after the first.
    Status.assign(text);
    if (OnStatus) Synchronize([this] { OnStatus(this, Status); });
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
        End.How = Terminated() ? TEcrEnd::Cancelled : TEcrEnd::Completed;
    } catch (const EBlockSockException& e) {
        End = {TEcrEnd::ConnectionFailed, "Error in connection with ECR Server:\r\n" + e.Message()};
    } catch (const EEcrCommand& e) {
        End = {TEcrEnd::ServerError, e.Message(), e.ErrorCode};
    } catch (const Exception& e) {
        End = {TEcrEnd::Failed, e.Message()};
    } catch (const std::exception& e) {
        // Not one of ours (out of memory, say): still a failure the operator sees.
        End = {TEcrEnd::Failed, e.what()};
    }
    FDone.store(true, std::memory_order_release);
    if (OnDone && !Terminated()) OnDone(this);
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
