#include "jobs/EcrArchiveEKLThread.h"

#include <string>

#include "jobs/EcrJournalReader.h"

TEcrArchiveEKLThread::~TEcrArchiveEKLThread() { StopAndWait(); }

void TEcrArchiveEKLThread::Run() {
    if (Terminated()) return;
    const TEcrChannelGuard closes = OpenChannel();
    if (Terminated()) return;

    const auto status = [this](std::string_view text) { SetStatus(text); };
    const auto stopped = [this] { return Terminated(); };
    TEcrJournalReader reader(Commands, Lines, MaxLines);
    if (!reader.ReadToEnd(status, stopped)) return;
    // FILE is in place for good before the last look at the end, so that the
    // clear is the very next request: a sale can only slip in between the
    // server's answer to that look and its clear. A look that finds the journal
    // grown has read on; the new whole replaces this job's own export.
    for (int check = 1;; ++check) {
        SetStatus("Write EKL");
        Sink->Stage(Lines);
        if (Terminated()) return;
        Sink->Commit();
        Exported = true;
        if (reader.LookAgain(status, stopped)) break;
        if (Terminated()) return;
        if (check == MaxEndChecks)
            throw Exception("the EKL kept growing while it was archived: its end was read again " +
                            std::to_string(MaxEndChecks) + " times");
    }

    SetStatus("Clear EKL");
    if (Terminated()) return;
    ClearSent = true;
    Commands.ClearEKL();
}
