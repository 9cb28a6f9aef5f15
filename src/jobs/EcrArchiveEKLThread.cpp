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
    TEcrJournalReader reader(Commands, Lines, MaxLines, true);
    if (!reader.ReadToEnd(1, status, stopped)) return;
    // A sale made meanwhile shows on the page where the EKL ended, or fills the
    // missing fields of a page: ask for them again after each write, until a look
    // finds everything as the one before.
    for (int check = 1;; ++check) {
        SetStatus("Write EKL");
        Sink->Stage(Lines);
        if (Terminated()) return;
        if (!reader.ReadToEnd(reader.NextFirmPage(), status, stopped)) return;
        if (reader.Unchanged()) break;
        if (check == MaxEndChecks)
            throw Exception("the EKL kept growing while it was archived: its end was read again " +
                            std::to_string(MaxEndChecks) + " times");
    }
    Sink->Commit();
    Exported = true;

    SetStatus("Clear EKL");
    if (Terminated()) return;
    ClearSent = true;
    Commands.ClearEKL();
}
