#include "ui/EcrComm.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ClosedPort.h"
#include "FakeEcrServer.h"
#include "FullBacklogListener.h"
#include "ModalDriver.h"
#include "jobs/EcrReadEKLThread.h"

using namespace std::chrono_literals;

namespace {

// A job that reports the given statuses once its gate opens, then fails with
// failure (when set), or holds until it is stopped.
class GateJob : public TEcrBaseThread {
public:
    std::vector<std::string> Statuses;
    std::string Failure;
    bool Gated = false;
    bool HoldUntilStopped = false;

    void Open() {
        std::lock_guard lock(FLock);
        FOpen = true;
        FChanged.notify_all();
    }
    void Stop() override {
        TEcrBaseThread::Stop();
        Open();
    }
    ~GateJob() override { StopAndWait(); }

protected:
    void Run() override {
        if (Gated) Wait([this] { return FOpen; });
        for (const auto& s : Statuses) SetStatus(s);
        if (!Failure.empty()) throw Exception(Failure);
        if (HoldUntilStopped) {
            Wait([this] { return Terminated(); });
            throw EBlockSockException("Socket - Graceful close!");
        }
    }

private:
    template <class P>
    void Wait(P ready) {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, ready);
    }
    std::mutex FLock;  // the gate, between the test (main thread) and the worker
    std::condition_variable FChanged;
    bool FOpen = false;
};

QString StatusOf(TfmEcrComm& d) { return d.eStat->text(); }

// The message of the failure that run raises; empty when it returns normally.
std::string FailureOf(const std::function<void()>& run) {
    try {
        run();
        return "";
    } catch (const Exception& e) {
        return e.Message();
    }
}

// Where nothing listens, for a job that a runner creates from its class.
std::uint16_t refusedPort = 0;

// The ways an operator can close the dialog.
enum class CloseBy { CancelButton, EscKey, CloseBox };

void CloseDialog(TfmEcrComm& d, CloseBy how) {
    switch (how) {
    case CloseBy::CancelButton: d.btnCancel->click(); break;
    case CloseBy::EscKey: QTest::keyClick(&d, Qt::Key_Escape); break;
    case CloseBy::CloseBox: {
        // What the window system sends for the title bar's close box.
        QCloseEvent event;
        QApplication::sendEvent(d.windowHandle(), &event);
        break;
    }
    }
}

}  // namespace

TEST(ProgressDialog, WithoutAJobClosesByItself) {
    TfmEcrComm dialog;
    EXPECT_EQ(dialog.Thread, nullptr);
    dialog.exec();  // returns only if the posted done message closed it
    EXPECT_FALSE(dialog.isVisible());
}

TEST(ProgressDialog, JobThatEndsBeforeTheModalLoopStillClosesIt) {
    // The job has ended and posted its done message before the loop runs.
    struct WaitingDialog : TfmEcrComm {
        void showEvent(QShowEvent* e) override {
            TfmEcrComm::showEvent(e);
            Thread->WaitFor();
        }
    } dialog;
    GateJob job;
    dialog.Thread = &job;
    dialog.exec();
    EXPECT_TRUE(job.Done());
}

TEST(ProgressDialog, ShowsTheCaptionAndOnlyTheLatestStatus) {
    GateJob job;
    job.Gated = true;
    job.Statuses = {"Read EKL Line 1", "Read EKL Line 2"};
    job.HoldUntilStopped = true;
    QString title, before, after;
    auto watch = WhenModal<TfmEcrComm>([&](TfmEcrComm& d) {
        title = d.windowTitle();
        before = StatusOf(d);
        job.Open();
        ProcessUntil([&] { return StatusOf(d) == "Read EKL Line 2"; });
        after = StatusOf(d);
        d.btnCancel->click();
    });
    RunEcrThread(job, "Read EKL from ECR 1");
    EXPECT_EQ(title, "Read EKL from ECR 1");
    EXPECT_EQ(before, "");
    EXPECT_EQ(after, "Read EKL Line 2");
}

// Records the text of a widget each time it is painted.
class PaintRecorder : public QObject {
public:
    int Paints = 0;
    QString LastPainted;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++Paints;
            LastPainted = static_cast<QLineEdit*>(watched)->text();
        }
        return false;
    }
};

TEST(ProgressDialog, BurstOfStatusesPaintsAboutOnceAFrameAndEndsWithTheLast) {
    GateJob job;
    job.Gated = true;
    for (int i = 1; i <= 3000; ++i) job.Statuses.push_back("Read EKL Line " + std::to_string(i));
    PaintRecorder recorder;
    std::chrono::steady_clock::time_point started;
    auto watch = WhenModal<TfmEcrComm>([&](TfmEcrComm& d) {
        d.eStat->installEventFilter(&recorder);
        started = std::chrono::steady_clock::now();
        job.Open();
    });
    RunEcrThread(job, "Read EKL from ECR 1");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(recorder.LastPainted, "Read EKL Line 3000");
    EXPECT_LE(recorder.Paints, 60 * seconds + 3) << "over " << seconds << " s";
}

TEST(ProgressDialog, EveryWayOfClosingStopsAJobOnAStalledServer) {
    for (CloseBy how : {CloseBy::CancelButton, CloseBy::EscKey, CloseBy::CloseBox}) {
        SCOPED_TRACE(static_cast<int>(how));
        FakeEcrServer server;
        server.Reply(0).Reply(0, "35;1;a;b;c;d;").Expect().Stall();
        server.Run();
        TEcrReadEKLThread job;
        job.Endpoint.Port = server.Port();
        auto watch = WhenModal<TfmEcrComm>([&](TfmEcrComm& d) {
            ASSERT_TRUE(ProcessUntil([&] { return StatusOf(d) == "Read EKL Line 2"; }));
            CloseDialog(d, how);
        });
        // The dialog itself, without the runner: its close query must have
        // stopped the job by the time the modal loop ends.
        TfmEcrComm dialog;
        dialog.Thread = &job;
        dialog.exec();
        EXPECT_TRUE(job.Done());
        EXPECT_TRUE(job.Finished());
        EXPECT_EQ(job.FatalError, nullptr);
        EXPECT_EQ(job.Lines.Items(), (std::vector<std::string>{"a", "b", "c", "d"}));
        EXPECT_FALSE(job.Commands.Client.Connected());
        EXPECT_TRUE(server.WaitIdle());
    }
}

TEST(ProgressDialog, CancelDuringAPendingConnectReturnsAtOnceWithoutAnError) {
    for (CloseBy how : {CloseBy::CancelButton, CloseBy::EscKey, CloseBy::CloseBox}) {
        SCOPED_TRACE(static_cast<int>(how));
        FullBacklogListener listener;
        TEcrReadEKLThread job;
        job.Endpoint.Port = listener.Port();
        std::chrono::steady_clock::time_point cancelled;
        auto watch = WhenModal<TfmEcrComm>([&](TfmEcrComm& d) {
            // The connect waits while the listener's queue is full.
            QTest::qWait(200);
            EXPECT_FALSE(job.Done());
            cancelled = std::chrono::steady_clock::now();
            CloseDialog(d, how);
        });
        EXPECT_EQ(FailureOf([&] { RunEcrThread(job, "Read EKL from ECR 1"); }), "");
        const auto took = std::chrono::steady_clock::now() - cancelled;
        RecordProperty("cancel_us_" + std::to_string(static_cast<int>(how)),
                       static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
        EXPECT_TRUE(job.Finished());
        EXPECT_FALSE(job.Commands.Client.Connected());
        EXPECT_EQ(listener.AcceptAndRead(1500ms), "");  // no request after the cancel
    }
}

TEST(ProgressDialog, RunnerRaisesTheJobsFailure) {
    GateJob job;
    job.Failure = "ECR Server error code: 22\r\nCommand to ECR is not executed";
    EXPECT_EQ(FailureOf([&] { RunEcrThread(job, "Clear EKL - ECR 1"); }), job.Failure);
}

TEST(ProgressDialog, CancelAfterTheJobFailedStillReportsTheFailure) {
    GateJob job;
    job.Gated = true;
    job.Failure = "boom";
    auto watch = WhenModal<TfmEcrComm>([&](TfmEcrComm& d) {
        job.Open();
        // Without serving events, so the done message is still queued.
        while (!job.Done()) std::this_thread::yield();
        d.btnCancel->click();
    });
    EXPECT_EQ(FailureOf([&] { RunEcrThread(job, "Read EKL from ECR 1"); }), "boom");
}

TEST(ProgressDialog, LateDoneMessageHasNoEffect) {
    TfmEcrComm dialog;
    GateJob job;
    dialog.Thread = &job;
    dialog.exec();
    job.WaitFor();
    PostMessage(&dialog, WM_ECRDONE, 0, 0);
    QApplication::processEvents();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST(ProgressDialog, RunEcrThreadClassCreatesRunsAndFreesTheJob) {
    // Reaching no server at all: the job of the class runs and its failure arrives.
    const ClosedPort closed;
    refusedPort = closed.Port();
    struct Refused : TEcrClearEKLThread {
        Refused() { Endpoint.Port = refusedPort; }
    };
    const std::string failure = FailureOf([] { RunEcrThreadClass(&EcrThreadClass<Refused>, "Clear EKL - ECR 1"); });
    EXPECT_EQ(failure.rfind("Error in connection with ECR Server:\r\n", 0), 0u) << failure;
}
