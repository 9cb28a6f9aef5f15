#include "jobs/EcrReadEKLThread.h"

#include "jobs/EcrJournalReader.h"

TEcrReadEKLThread::~TEcrReadEKLThread() { StopAndWait(); }

void TEcrReadEKLThread::Run() {
    // Stopped before it started: no connection at all (the channel refuses one).
    if (Terminated()) return;
    const TEcrChannelGuard closes = OpenChannel();
    if (Terminated()) return;

    TEcrJournalReader reader(Commands, Lines, MaxLines);
    reader.ReadToEnd([this](std::string_view status) { SetStatus(status); }, [this] { return Terminated(); });
}
