#pragma once
// The job's side of the progress dialog, whatever toolkit draws it: starts the
// job when the dialog shows, paces its statuses (TStatusPace), stops the job
// when the dialog closes first, and once the dialog's modal loop is over waits
// for the job and raises its failure. When the job reports nothing for a few
// seconds (a server that does not answer), the dialog shows beside the status
// how long it has been waiting. Of the toolkit it asks five things only,
// through TJobView: post "done", paint a status, paint the wait, start either
// of two timers.
//
// Owns: the status that waits for its paint. Does not own the job; of it frees
// only a captured failure, on cancel. Threads: main thread, except the job's
// end, which calls the view's PostDone on the worker.

#include <chrono>
#include <string>

#include "jobs/EcrThreads.h"
#include "window/MainForm.h"
#include "window/StatusPace.h"

// What the runner asks of the dialog that draws it.
class TJobView {
public:
    // Queues "done" for the dialog, which closes itself when it handles it on
    // the main thread. Any thread; never waits.
    virtual void PostDone() = 0;
    // Puts text on the status line and paints it now, whatever the event loop
    // is busy with. Main thread.
    virtual void PaintStatus(const std::string& text) = 0;
    // Calls the runner's TimerFired once, after wait (or a little later). Main
    // thread.
    virtual void StartTimer(std::chrono::milliseconds wait) = 0;
    // Shows text beside the status ("" shows none), painted now. Main thread.
    virtual void PaintWait(const std::string& text) = 0;
    // Calls the runner's WaitTimerFired once, after wait (or a little later);
    // a timer of its own, beside StartTimer's. Main thread.
    virtual void StartWaitTimer(std::chrono::milliseconds wait) = 0;

protected:
    ~TJobView() = default;
};

class TJobRunner {
public:
    explicit TJobRunner(TJobView& view) : FView(view) {}
    TJobRunner(const TJobRunner&) = delete;
    TJobRunner& operator=(const TJobRunner&) = delete;

    // The dialog has shown: starts job (created suspended, not started), whose
    // end posts "done", with ConnectingStatus on the status line until its
    // first status; without a job, posts "done" at once. A job that talks to
    // no server (TalksToServer: the window's Save) has neither that status
    // nor the wait for a quiet server.
    void Start(TEcrBaseThread* job);
    // The dialog closes: a job still running is stopped and its failure
    // dropped (a cancelled job's failure is only the closed connection); the
    // job is waited for, which serves a status it still queued (the job's
    // statuses are queued: QueueStatus); then the status still waiting is
    // painted, so the last one is on screen when the dialog goes. Never
    // refuses the close.
    void Close(TEcrBaseThread* job);
    // The view's timer: paints the waiting status once its frame has come.
    void TimerFired();
    // The view's wait timer: once a job that talks to a server has said
    // nothing for QuietBefore, shows how long, and again each second.
    void WaitTimerFired();
    static constexpr std::chrono::seconds QuietBefore{3};
    // After the dialog's modal loop, which a quit may end without a close:
    // stops a job still running as a close would, instead of waiting for a
    // server that may never answer, waits for it and raises its failure.
    void Finish(TEcrBaseThread& job);

private:
    // A status from the job, on the main thread.
    void Status(const std::string& text);
    void Paint();
    static void Cancel(TEcrBaseThread& job);

    TJobView& FView;
    TStatusPace FPace;
    bool FTimerSet = false;  // a StartTimer is out and has not fired yet
    TEcrBaseThread* FJob = nullptr;  // the job started, until the dialog closes
    TStatusPace::Clock::time_point FLastNews{};  // the start, or the job's last status
    bool FWaitShown = false;
};

// Where the dialog shows the wait, in its stored 96-DPI pixels: the rest of
// the row of "Status:", right-aligned, in the form's font.
inline constexpr TBounds WaitBounds{64, 9, 288, 16};

// What the dialog shows beside the status once the server has been quiet for
// quiet: "waiting for the server: 5 s".
std::string WaitText(std::chrono::seconds quiet);
