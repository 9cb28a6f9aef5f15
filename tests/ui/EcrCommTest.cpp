#include "ui/EcrComm.h"

#include <QCloseEvent>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ClosedPort.h"
#include "FakeEcrServer.h"
#include "GateJob.h"
#include "JobSupport.h"
#include "ModalDriver.h"
#include "SimProcess.h"
#include "jobs/EcrClearEKLThread.h"
#include "jobs/EcrReadEKLThread.h"
#include "ui/Application.h"

using namespace std::chrono_literals;

namespace {

QString StatusOf(TfmEcrComm& d) { return d.eStat->text(); }

// Where nothing listens, for a job that a runner creates from its class.
std::uint16_t refusedPort = 0;

// The ways an operator can close the dialog.
enum class CloseBy { CancelButton, EscKey, CloseBox, EnterOnCancel };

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
    case CloseBy::EnterOnCancel:
        d.btnCancel->setFocus();
        QTest::keyClick(d.btnCancel, Qt::Key_Return);
        break;
    }
}

}  // namespace

TEST(ProgressDialog, WithoutAJobClosesByItself) {
    TfmEcrComm dialog;
    EXPECT_EQ(dialog.Thread, nullptr);
    dialog.exec();  // returns only if the posted done message closed it
    EXPECT_FALSE(dialog.isVisible());
}

TEST(ProgressDialog, IsAFixedSizeDialogWithTheProgramsIcon) {
    TfmEcrComm dialog;
    EXPECT_EQ(dialog.minimumSize(), QSize(360, 92));
    EXPECT_EQ(dialog.maximumSize(), QSize(360, 92));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(dialog.windowIcon().pixmap(32).toImage(), ProgramIcon().pixmap(32).toImage());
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
    EXPECT_EQ(before, QString::fromUtf8("Connecting to the ECR Server\u2026"));  // until the job reports
    EXPECT_EQ(after, "Read EKL Line 2");
}

// Records the text of every status line (eStat) each time it is painted, for
// as long as it is installed on the application.
class PaintRecorder : public QObject {
public:
    PaintRecorder() { qApp->installEventFilter(this); }
    ~PaintRecorder() override { qApp->removeEventFilter(this); }

    std::vector<QString> Painted;
    QString LastPainted() const { return Painted.empty() ? QString() : Painted.back(); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint && watched->objectName() == "eStat")
            Painted.push_back(static_cast<QLineEdit*>(watched)->text());
        return false;
    }
};

// The status line is painted at most once a frame of 16 ms.
constexpr double MaxPaintsPerSecond = 1000.0 / 16;

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(ProgressDialog, ShowsMarkupInAStatusAsItIs) {
    GateJob job;
    job.Statuses = {"<b>x</b> <img src=\"file:///etc/hostname\">"};
    // The dialog stays until the status was painted: a job that ended first
    // would close it before any paint on a busy machine.
    job.HoldUntilStopped = true;
    PaintRecorder recorder;
    auto watch = WhenModal<TfmEcrComm>([&](TfmEcrComm& d) {
        ProcessUntil([&] { return recorder.LastPainted() == QString::fromStdString(job.Statuses[0]); });
        d.btnCancel->click();
    });
    RunEcrThread(job, "Read EKL from ECR 1");
    EXPECT_EQ(recorder.LastPainted(), QString::fromStdString(job.Statuses[0]));
}

// Whether a picture of the status line holds text: dark pixels, which neither
// the dialog's background nor the line's frame has.
bool HoldsText(const QImage& picture) {
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) dark += qGray(picture.pixel(x, y)) < 100;
    return dark > 20;
}

TEST(ProgressDialog, FullSpeedReadShowsARisingCountWhileItRuns) {
    // 25,001 requests as fast as the simulator answers: a status per request.
    SimProcess sim({"--generate", "100000"});
    TEcrReadEKLThread job;
    job.Endpoint.Port = sim.Port();
    PaintRecorder recorder;
    // What the window holds where the status line is (what the screen gets),
    // every 20 ms while the job runs.
    std::vector<QImage> screen;
    QTimer sampler;
    auto watch = WhenModal<TfmEcrComm>([&](TfmEcrComm& d) {
        QObject::connect(&sampler, &QTimer::timeout, &d, [&] {
            if (job.Done()) return;
            const QRect line = d.eStat->geometry();
            screen.push_back(d.screen()->grabWindow(d.winId(), line.x(), line.y(), line.width(), line.height()).toImage());
        });
        sampler.start(20);
    });
    const auto started = std::chrono::steady_clock::now();
    RunEcrThread(job, "Read EKL from ECR 1");
    const double seconds = SecondsSince(started);
    sampler.stop();
    ASSERT_EQ(job.Lines.Count(), 100000u);

    // On screen: the status line with its text, changing as the count rises.
    ASSERT_GE(screen.size(), 10u) << "over " << seconds << " s";
    const auto withText = std::count_if(screen.begin(), screen.end(), HoldsText);
    EXPECT_GE(withText, static_cast<long>(screen.size() * 8 / 10)) << "of " << screen.size();
    std::vector<QImage> distinct;
    for (const QImage& picture : screen)
        if (HoldsText(picture) && std::find(distinct.begin(), distinct.end(), picture) == distinct.end())
            distinct.push_back(picture);
    EXPECT_GE(distinct.size(), 5u) << "of " << screen.size();

    // After the empty line of the first paints, every paint shows a count,
    // never a smaller one than the paint before, the last one the last count.
    std::vector<long> counts;
    for (const QString& text : recorder.Painted) {
        if ((text.isEmpty() || text == QString::fromUtf8("Connecting to the ECR Server\u2026")) && counts.empty())
            continue;
        ASSERT_TRUE(text.startsWith("Read EKL Line ")) << text.toStdString();
        const long n = text.mid(14).toLong();
        ASSERT_GE(n, counts.empty() ? 1 : counts.back()) << text.toStdString();
        if (counts.empty() || n != counts.back()) counts.push_back(n);
    }
    EXPECT_EQ(recorder.LastPainted(), "Read EKL Line 25001");
    // While the data flowed, the count was painted about once a frame: at
    // least 10 a second even on a loaded machine, at most once a frame.
    const double during = static_cast<double>(counts.size() - 1);
    EXPECT_GE(during, 10 * seconds) << counts.size() << " counts painted in " << seconds << " s";
    EXPECT_LE(during, MaxPaintsPerSecond * seconds + 3) << counts.size() << " counts painted in " << seconds << " s";
}

TEST(ProgressDialog, EveryWayOfClosingStopsAJobOnAStalledServer) {
    for (CloseBy how : {CloseBy::CancelButton, CloseBy::EscKey, CloseBy::CloseBox, CloseBy::EnterOnCancel}) {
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
        EXPECT_EQ(job.End().How, TEcrEnd::Cancelled);
        EXPECT_EQ(job.Lines.Items(), (std::vector<std::string>{"a", "b", "c", "d"}));
        EXPECT_FALSE(job.Commands.Client.Connected());
        EXPECT_TRUE(server.WaitIdle());
    }
}

TEST(ProgressDialog, LateDoneMessageHasNoEffect) {
    TfmEcrComm dialog;
    GateJob job;
    dialog.Thread = &job;
    dialog.exec();
    job.WaitFor();
    QCoreApplication::postEvent(&dialog, new QEvent(TfmEcrComm::EcrDoneEvent()));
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

TEST(ProgressDialog, AServerThatStopsAnsweringShowsTheWaitBesideTheStatus) {
    FakeEcrServer server;
    server.Reply(0).Reply(0, "35;1;a;b;c;d;").Expect().Stall();
    server.Run();
    TEcrReadEKLThread job;
    job.Endpoint.Port = server.Port();
    QString wait, status;
    auto watch = WhenModal<TfmEcrComm>([&](TfmEcrComm& d) {
        EXPECT_EQ(d.lblWait->text(), "");
        ProcessUntil([&] { return !d.lblWait->text().isEmpty(); });
        wait = d.lblWait->text();
        status = StatusOf(d);
        // Beside the status, in the row of "Status:", right of it.
        EXPECT_GT(d.lblWait->geometry().left(), d.Label1->geometry().right());
        EXPECT_LE(d.lblWait->geometry().right(), d.eStat->geometry().right());
        d.btnCancel->click();
    });
    RunEcrThread(job, "Read EKL from ECR 1");
    EXPECT_TRUE(wait.startsWith("waiting for the server: ")) << wait.toStdString();
    EXPECT_EQ(status, "Read EKL Line 2");
}
