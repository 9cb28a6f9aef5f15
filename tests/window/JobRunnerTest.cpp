// The job's side of the progress dialog without a toolkit: a view that records
// what the runner asks of it, and the test's thread as the dialog's loop.
#include "window/JobRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FakeEcrServer.h"
#include "FullBacklogListener.h"
#include "GateJob.h"
#include "JobSupport.h"
#include "jobs/EcrReadEKLThread.h"
#include "window/JournalSave.h"
#include "window/WindowTexts.h"

using namespace std::chrono_literals;

namespace {

class RecordingView : public TJobView {
public:
    std::atomic<int> DonePosted{0};  // posted by the job's worker
    std::vector<std::string> Painted;
    std::vector<std::chrono::milliseconds> Timers;
    std::optional<TStatusPace::Clock::time_point> TimerDue;
    TJobRunner Runner{*this};

    void PostDone() override { DonePosted.fetch_add(1); }
    void PaintStatus(const std::string& text) override { Painted.push_back(text); }
    std::vector<std::string> Waits;
    std::optional<TStatusPace::Clock::time_point> WaitDue;
    void PaintWait(const std::string& text) override { Waits.push_back(text); }
    void StartWaitTimer(std::chrono::milliseconds wait) override { WaitDue = TStatusPace::Clock::now() + wait; }
    void StartTimer(std::chrono::milliseconds wait) override {
        EXPECT_FALSE(TimerDue) << "a second timer while one is out";
        Timers.push_back(wait);
        TimerDue = TStatusPace::Clock::now() + wait;
    }

    // The dialog's loop: serves the job's statuses and the timer until done()
    // holds; false when it did not within the hang bound.
    template <class Done>
    bool Serve(Done&& done) {
        return ServeUntil([&] {
            if (TimerDue && TStatusPace::Clock::now() >= *TimerDue) {
                TimerDue.reset();
                Runner.TimerFired();
            }
            if (WaitDue && TStatusPace::Clock::now() >= *WaitDue) {
                WaitDue.reset();
                Runner.WaitTimerFired();
            }
            return done();
        });
    }
    bool ServeUntilDone() {
        return Serve([this] { return DonePosted.load() > 0; });
    }
    std::string LastPainted() const { return Painted.empty() ? "" : Painted.back(); }
};

constexpr double MaxPaintsPerSecond = 1000.0 / TStatusPace::Frame.count();

}  // namespace

TEST(JobRunner, PostsDoneWithoutAJobAndForAJobThatEndedBeforeTheLoop) {
    RecordingView withoutJob;
    withoutJob.Runner.Start(nullptr);
    EXPECT_EQ(withoutJob.DonePosted, 1);
    withoutJob.Runner.Close(nullptr);

    RecordingView view;
    GateJob job;
    view.Runner.Start(&job);
    job.WaitFor();
    EXPECT_EQ(view.DonePosted, 1);
    view.Runner.Close(&job);
    EXPECT_EQ(FailureOf([&] { view.Runner.Finish(job); }), "");
}

TEST(JobRunner, BurstOfStatusesPaintsAboutOnceAFrameAndEndsWithTheLast) {
    RecordingView view;
    GateJob job;
    for (int i = 1; i <= 3000; ++i) job.Statuses.push_back("Read EKL Line " + std::to_string(i));
    const auto started = std::chrono::steady_clock::now();
    view.Runner.Start(&job);
    ASSERT_TRUE(view.ServeUntilDone());
    view.Runner.Close(&job);
    view.Runner.Finish(job);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(view.LastPainted(), "Read EKL Line 3000");
    EXPECT_LE(view.Painted.size(), MaxPaintsPerSecond * seconds + 3) << "over " << seconds << " s";
    for (const auto wait : view.Timers) EXPECT_LE(wait, TStatusPace::Frame);
}

TEST(JobRunner, StatusesNeverHoldTheJobWhileTheLoopIsBusyAndTheLastIsPaintedAtTheClose) {
    // The dialog's thread is busy elsewhere (filling the text area, say) and
    // serves nothing: the job still runs to its end, and the close paints its
    // last status.
    RecordingView view;
    GateJob job;
    for (int i = 1; i <= 3000; ++i) job.Statuses.push_back("Read EKL Line " + std::to_string(i));
    view.Runner.Start(&job);
    for (const auto until = std::chrono::steady_clock::now() + 60s; !job.Done() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(job.Done());
    view.Runner.Close(&job);
    EXPECT_EQ(view.LastPainted(), "Read EKL Line 3000");
    EXPECT_EQ(FailureOf([&] { view.Runner.Finish(job); }), "");
}

TEST(JobRunner, StatusThatWaitsIsPaintedByTheTimerNotBeforeItsFrame) {
    RecordingView view;
    GateJob job;
    job.Gated = true;
    job.Statuses = {"Read EKL Line 1", "Read EKL Line 2"};
    job.HoldUntilStopped = true;
    job.OneByOne = true;
    view.Runner.Start(&job);
    job.Open();
    // The first is painted at once, the second waits for the timer.
    ASSERT_TRUE(view.Serve([&] { return view.LastPainted() == "Read EKL Line 2"; }));
    EXPECT_EQ(view.Painted, (std::vector<std::string>{std::string(ConnectingStatus), "Read EKL Line 1", "Read EKL Line 2"}));
    ASSERT_EQ(view.Timers.size(), 1u);
    view.Runner.Close(&job);
    EXPECT_EQ(FailureOf([&] { view.Runner.Finish(job); }), "");
    EXPECT_TRUE(job.Terminated());
}

TEST(JobRunner, TimerThatFiresEarlyWaitsForTheFrame) {
    // A toolkit timer may fire before its time: the paint still waits. Under
    // load the second status may come after the frame (no timer then), or this
    // thread may fire the timer only after its time: such a round is not the
    // case, and runs again.
    for (int round = 0;; ++round) {
        ASSERT_LT(round, 100) << "no round fired the timer before its time";
        RecordingView view;
        GateJob job;
        job.Statuses = {"Read EKL Line 1", "Read EKL Line 2"};
        job.HoldUntilStopped = true;
        job.OneByOne = true;
        view.Runner.Start(&job);
        // Not view.Serve, which fires a due timer itself.
        ASSERT_TRUE(ServeUntil([&] { return view.TimerDue || view.LastPainted() == "Read EKL Line 2"; }));
        bool early = false;
        if (view.TimerDue) {
            const auto due = *view.TimerDue;
            view.TimerDue.reset();
            view.Runner.TimerFired();
            early = TStatusPace::Clock::now() < due;
            if (early) {
                EXPECT_EQ(view.Painted, (std::vector<std::string>{std::string(ConnectingStatus), "Read EKL Line 1"}));
                EXPECT_TRUE(view.TimerDue);  // started again for the rest of the frame
            }
        }
        // A close paints the status that still waits.
        view.Runner.Close(&job);
        EXPECT_EQ(view.LastPainted(), "Read EKL Line 2");
        view.Runner.Finish(job);
        if (early) break;
    }
}

TEST(JobRunner, CloseStopsAJobOnAStalledServerWithoutAFailure) {
    FakeEcrServer server;
    server.Reply(0).Reply(0, "35;1;a;b;c;d;").Expect().Stall();
    server.Run();
    RecordingView view;
    TEcrReadEKLThread job;
    job.Endpoint.Port = server.Port();
    view.Runner.Start(&job);
    ASSERT_TRUE(view.Serve([&] { return view.LastPainted() == "Read EKL Line 2"; }));
    view.Runner.Close(&job);
    EXPECT_TRUE(job.Done());
    EXPECT_TRUE(job.Finished());
    EXPECT_EQ(job.FatalError, nullptr);
    EXPECT_EQ(job.End().How, TEcrEnd::Cancelled);
    EXPECT_EQ(job.Lines.Items(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_FALSE(job.Commands.Client.Connected());
    EXPECT_EQ(FailureOf([&] { view.Runner.Finish(job); }), "");
    EXPECT_TRUE(server.WaitIdle());
}

TEST(JobRunner, AQuietServerShowsHowLongItWasWaitedForBesideTheStatusWhichStays) {
    FakeEcrServer server;
    server.Reply(0).Reply(0, "35;1;a;b;c;d;").Expect().Stall();
    server.Run();
    RecordingView view;
    TEcrReadEKLThread job;
    job.Endpoint.Port = server.Port();
    const auto started = TStatusPace::Clock::now();
    view.Runner.Start(&job);
    ASSERT_TRUE(view.Serve([&] { return view.Waits.size() >= 2; }));
    // Not before the quiet time, then each second, the status as it was.
    EXPECT_GE(TStatusPace::Clock::now() - started, TJobRunner::QuietBefore + std::chrono::seconds(1));
    // A busy machine may fire a timer late, never early.
    auto seconds = [](const std::string& wait) {
        EXPECT_EQ(wait.rfind("waiting for the server: ", 0), 0u) << wait;
        return std::stoi(wait.substr(24));
    };
    EXPECT_GE(seconds(view.Waits[0]), 3);
    EXPECT_GT(seconds(view.Waits[1]), seconds(view.Waits[0]));
    EXPECT_EQ(view.LastPainted(), "Read EKL Line 2");
    view.Runner.Close(&job);
    EXPECT_EQ(FailureOf([&] { view.Runner.Finish(job); }), "");
    EXPECT_EQ(WaitText(std::chrono::seconds(75)), "waiting for the server: 75 s");
}

TEST(JobRunner, AJobWithoutAServerSaysNeitherConnectingNorWaitingForOne) {
    TStringList lines;
    lines.Add("x");
    const std::string file =
        (std::filesystem::temp_directory_path() / ("readekl-runner-" + std::to_string(std::random_device{}()) + ".txt"))
            .string();
    RecordingView view;
    TJournalSaveThread job(file, lines, TJournalEncoding::Utf8, "\n");
    view.Runner.Start(&job);
    EXPECT_FALSE(view.WaitDue);
    ASSERT_TRUE(view.ServeUntilDone());
    view.Runner.Close(&job);
    EXPECT_EQ(FailureOf([&] { view.Runner.Finish(job); }), "");
    ASSERT_FALSE(view.Painted.empty());
    // Queued statuses: the newest is painted, so "Saving 1 line" may come
    // with its count of MiB already.
    EXPECT_EQ(view.Painted.front().rfind("Saving 1 line", 0), 0u) << view.Painted.front();
    for (const std::string& painted : view.Painted) EXPECT_NE(painted, ConnectingStatus);
    std::filesystem::remove(file);
}

TEST(JobRunner, CloseDuringAPendingConnectReturnsAtOnceWithoutARequest) {
    FullBacklogListener listener;
    RecordingView view;
    TEcrReadEKLThread job;
    job.Endpoint.Port = listener.Port();
    view.Runner.Start(&job);
    std::this_thread::sleep_for(200ms);  // the connect waits while the listener's queue is full
    EXPECT_FALSE(job.Done());
    // Until the job reports, the status line says what it waits for.
    EXPECT_EQ(view.Painted, std::vector<std::string>{"Connecting to the ECR Server\x85"});
    view.Runner.Close(&job);
    EXPECT_TRUE(job.Finished());
    EXPECT_EQ(FailureOf([&] { view.Runner.Finish(job); }), "");
    EXPECT_FALSE(job.Commands.Client.Connected());
    EXPECT_EQ(listener.AcceptAndRead(1500ms), "");
}

TEST(JobRunner, FinishRaisesTheJobsFailureEvenWhenTheCloseCameAfterIt) {
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed);
        RecordingView view;
        GateJob job;
        job.Failure = "ECR Server error code: 22\r\nCommand to ECR is not executed";
        view.Runner.Start(&job);
        // The job has failed, its done still unserved, when the operator closes.
        while (!job.Done()) std::this_thread::yield();
        if (closed) view.Runner.Close(&job);
        EXPECT_EQ(FailureOf([&] { view.Runner.Finish(job); }), job.Failure);
    }
}

TEST(JobRunner, FinishStopsAJobTheLoopLeftRunning) {
    // A quit ends the modal loop without a close: the job is stopped, not
    // waited for until its server answers.
    RecordingView view;
    GateJob job;
    job.HoldUntilStopped = true;
    view.Runner.Start(&job);
    EXPECT_EQ(FailureOf([&] { view.Runner.Finish(job); }), "");
    EXPECT_TRUE(job.Terminated());
    EXPECT_TRUE(job.Finished());
}
