#include "jobs/EcrReadEKLThread.h"

#include "jobs/EcrJournalReader.h"

TEcrReadEKLThread::~TEcrReadEKLThread() { StopAndWait(); }

void TEcrReadEKLThread::Run() {
    // Stopped before it started: no connection at all (the channel refuses one).
    if (Terminated()) return;
    const TEcrChannelGuard closes = OpenChannel();
    if (Terminated()) return;

    TEcrListSink lines(Lines);
    TEcrJournalReader::ReadOnce(
        Commands, Sink ? *Sink : lines, MaxLines, [this](std::string_view status) { SetStatus(status); }, [this] { return Terminated(); });
}
