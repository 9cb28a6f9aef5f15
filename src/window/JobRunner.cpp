#include "window/JobRunner.h"

#include "window/WindowRules.h"

void TJobRunner::Start(TEcrBaseThread* job) {
    if (!job) {
        FView.PostDone();
        return;
    }
    job->OnDone = [this](TObject*) { FView.PostDone(); };
    job->OnStatus = [this](TEcrBaseThread*, const std::string& text) { Status(text); };
    // Painted before the pace: the job's first status comes right after it.
    FView.PaintStatus(std::string(ConnectingStatus));
    job->Resume();
}

void TJobRunner::Cancel(TEcrBaseThread& job) {
    if (job.Done()) return;
    job.Stop();
    job.WaitFor();
    job.FatalError.reset();
}

void TJobRunner::Close(TEcrBaseThread* job) {
    if (job) Cancel(*job);
    if (FPace.Pending()) Paint();
}

void TJobRunner::Finish(TEcrBaseThread& job) {
    Cancel(job);
    job.WaitFor();
    if (job.FatalError) throw Exception(*job.FatalError);
}

void TJobRunner::Status(const std::string& text) {
    const auto wait = FPace.Take(text, TStatusPace::Clock::now());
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
