#include "window/JobRunner.h"

#include "window/WindowTexts.h"

void TJobRunner::Start(TEcrBaseThread* job) {
    if (!job) {
        FView.PostDone();
        return;
    }
    job->OnDone = [this](TObject*) { FView.PostDone(); };
    job->OnStatus = [this](TEcrBaseThread*, const std::string& text) { Status(text); };
    // Only the newest status is painted: the worker need not wait for it, so
    // a main thread busy painting or filling the text area never holds the job.
    job->QueueStatus = true;
    FJob = job;
    FLastNews = TStatusPace::Clock::now();
    if (job->TalksToServer()) {
        // Painted before the pace: the job's first status comes right after it.
        FView.PaintStatus(std::string(ConnectingStatus));
        FView.StartWaitTimer(QuietBefore);
    }
    job->Resume();
}

std::string WaitText(std::chrono::seconds quiet) {
    return "waiting for the server: " + std::to_string(quiet.count()) + " s";
}

void TJobRunner::WaitTimerFired() {
    if (!FJob || FJob->Done()) return;
    const auto quiet = TStatusPace::Clock::now() - FLastNews;
    if (quiet < QuietBefore) {
        FView.StartWaitTimer(std::chrono::ceil<std::chrono::milliseconds>(QuietBefore - quiet));
        return;
    }
    const auto seconds = std::chrono::floor<std::chrono::seconds>(quiet);
    FView.PaintWait(WaitText(seconds));
    FWaitShown = true;
    // Next at the next whole second of the wait.
    FView.StartWaitTimer(std::chrono::ceil<std::chrono::milliseconds>(seconds + std::chrono::seconds(1) - quiet));
}

void TJobRunner::Cancel(TEcrBaseThread& job) {
    if (job.Done()) return;
    job.Stop();
    job.WaitFor();
    job.StoppedBy(TEcrEnd::Cancelled);
}

void TJobRunner::Close(TEcrBaseThread* job) {
    FJob = nullptr;  // no more waits to show
    if (job) {
        Cancel(*job);
        // A job that ended may have a status still queued: it comes in here,
        // before the last one is painted.
        job->WaitFor();
    }
    if (FPace.Pending()) Paint();
}

void TJobRunner::Finish(TEcrBaseThread& job) {
    Cancel(job);
    job.WaitFor();
    if (job.FatalError) throw Exception(*job.FatalError);
}

void TJobRunner::Status(const std::string& text) {
    const auto now = TStatusPace::Clock::now();
    FLastNews = now;
    if (FWaitShown) {
        FWaitShown = false;
        FView.PaintWait("");
    }
    const auto wait = FPace.Take(text, now);
    if (wait == wait.zero()) Paint();
    else if (!FTimerSet) {
        FTimerSet = true;
        FView.StartTimer(wait);
    }
}

void TJobRunner::TimerFired() {
    FTimerSet = false;
    if (!FPace.Pending()) return;
    // A paint since the timer started began a new frame: wait for its end.
    const auto wait = FPace.Due(TStatusPace::Clock::now());
    if (wait == wait.zero()) Paint();
    else {
        FTimerSet = true;
        FView.StartTimer(wait);
    }
}

void TJobRunner::Paint() { FView.PaintStatus(FPace.Paint(TStatusPace::Clock::now())); }
