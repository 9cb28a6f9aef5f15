// readekl-bench-window: the window's read, headless. Two measurements:
//
//   readekl-bench-window --read LINES
//     clicks "Read EKL" on the main window (fixed endpoint 127.0.0.1:4999) and
//     prints the seconds from the click to Memo1 holding all LINES lines, the
//     process's CPU seconds meanwhile, and
//     how many times the dialog's status line was painted with a new count (the
//     backing store is painted offscreen as on a display; only the copy to a
//     screen is left out), and the process's resident memory before the click,
//     at its peak from the click on and after the fill, beside the bytes of
//     the memo's text (UTF-16) and of the lines the window keeps for Save;
//   readekl-bench-window --fill PORT ROUNDS
//     reads the journal once from the server on PORT, then alternates ROUNDS times
//     FillMemo of those lines against a plain Memo1->setPlainText of the same,
//     ready-made text, and prints both times of each round;
//   readekl-bench-window --dialog PORT | --loop PORT
//     the parts of a window's read, timed alone: the read job under the progress
//     dialog, or the job with its statuses set on a line edit by Qt's event loop.
//
// A time ends once the events that the fill left queued have run; the memo's text
// is then checked (untimed), so a fill that defers its work fails the run instead
// of counting as done early. Runs under QT_QPA_PLATFORM=offscreen unless a platform is
// set. A failure box would block headless, so a watchdog ends a run that hangs.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "jobs/EcrReadEKLThread.h"
#include "ui/Application.h"
#include "ui/EcrComm.h"
#include "ui/Main.h"

namespace {

constexpr int WatchdogMs = 300000;

// Runs the events that the fill left queued (a repaint, a deferred layout).
void Settle() { QCoreApplication::processEvents(); }

void ClearMemo(TfmMain& form) {
    form.Memo1->clear();
    QCoreApplication::processEvents();
}

// Counts the paints of the progress dialog's status line that show a new text.
class StatusPaints : public QObject {
public:
    StatusPaints() { qApp->installEventFilter(this); }
    ~StatusPaints() override { qApp->removeEventFilter(this); }
    long Count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint && watched->objectName() == QLatin1String("eStat")) {
            const QString& text = static_cast<QLineEdit*>(watched)->text();
            if (text != FLast) {
                ++Count;
                FLast = text;
            }
        }
        return false;
    }

private:
    QString FLast;
};

// The CPU time of the whole process so far, every thread's.
double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A line of /proc/self/status such as "VmRSS:" in KiB; 0 where there is none.
long ProcStatusKiB(const std::string& key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return 0;
}

// Starts VmHWM over from the resident memory of now, so that the peak read
// after is the read's own, not the start's.
void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

int Read(TfmMain& form, long lines) {
    int status = 1;
    StatusPaints paints;
    QTimer::singleShot(0, [&] {
        ResetPeakRss();
        const long rssBefore = ProcStatusKiB("VmRSS:");
        const double cpuBefore = CpuSeconds();
        QElapsedTimer clock;
        clock.start();
        form.btnReadEKL->click();
        Settle();
        const double seconds = clock.nsecsElapsed() / 1e9;
        const double cpu = CpuSeconds() - cpuBefore;
        const long rssPeak = ProcStatusKiB("VmHWM:");
        const long rssAfter = ProcStatusKiB("VmRSS:");
        // The lines that Memo1 holds: its text's line breaks, whatever the
        // document's blocks are (a fill may put several lines in one block).
        const QString memo = form.Memo1->toPlainText();
        const long shown = memo.count(QLatin1Char('\n'));
        const TStringList& kept = form.State().ShownLines();
        std::printf("read_s=%.6f cpu_s=%.6f lines=%ld status_paints=%ld rss_before_kib=%ld rss_peak_kib=%ld "
                    "rss_after_kib=%ld memo_bytes=%lld kept_bytes=%zu\n",
                    seconds, cpu, shown, paints.Count, rssBefore, rssPeak, rssAfter,
                    static_cast<long long>(memo.size()) * 2, kept.TextBytes() + kept.Count() * sizeof(std::uint32_t));
        if (shown != lines) std::fprintf(stderr, "readekl-bench-window: the memo holds %ld lines, not %ld\n", shown, lines);
        status = shown == lines ? 0 : 1;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    return status;
}

// The parts of the window's read, for finding what costs the time: the job
// under the progress dialog alone (no memo), or the job with its statuses set on
// a line edit by Qt's event loop (no dialog).
int Part(const std::string& part, std::uint16_t port) {
    TEcrReadEKLThread job;
    job.Endpoint.Port = port;
    QElapsedTimer clock;
    clock.start();
    if (part == "--dialog") {
        RunEcrThread(job, "Read EKL from ECR 1");
    } else {
        QLineEdit status;
        status.show();
        job.OnStatus = [&](TEcrBaseThread*, const std::string& text) { status.setText(QString::fromLatin1(text)); };
        // Wakes the loop below once more at the end (posting is safe from any thread).
        job.OnDone = [](TObject*) { QMetaObject::invokeMethod(qApp, [] {}, Qt::QueuedConnection); };
        job.Resume();
        while (!job.Done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        job.WaitFor();
    }
    std::printf("%s_s=%.6f lines=%zu\n", part.c_str() + 2, clock.nsecsElapsed() / 1e9, job.Lines.Count());
    return job.FatalError ? 1 : 0;
}

int Fill(TfmMain& form, std::uint16_t port, int rounds) {
    TEcrReadEKLThread job;
    job.Endpoint.Port = port;
    job.Resume();
    job.WaitFor();
    if (job.FatalError) {
        std::fprintf(stderr, "readekl-bench-window: %s\n", job.FatalError->what());
        return 1;
    }
    const long lines = static_cast<long>(job.Lines.Count());
    const QString text = MemoText(job.Lines);
    for (int round = 0; round < rounds; ++round) {
        ClearMemo(form);
        QElapsedTimer clock;
        clock.start();
        form.FillMemo(job.Lines);
        Settle();
        const double fill = clock.nsecsElapsed() / 1e9;
        const QString filled = form.Memo1->toPlainText();

        ClearMemo(form);
        clock.restart();
        form.Memo1->setPlainText(text);
        Settle();
        const double plain = clock.nsecsElapsed() / 1e9;
        if (filled != form.Memo1->toPlainText()) {
            std::fprintf(stderr, "readekl-bench-window: FillMemo shows another text than setPlainText\n");
            return 1;
        }
        std::printf("fill_s=%.6f plain_s=%.6f lines=%ld\n", fill, plain, lines);
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "--read" && argc == 3) || (mode == "--fill" && argc == 4) ||
          ((mode == "--dialog" || mode == "--loop") && argc == 3))) {
        std::fprintf(stderr, "usage: readekl-bench-window --read LINES | --fill PORT ROUNDS | --dialog PORT | --loop PORT\n");
        return 2;
    }
    QApplication app(argc, argv);
    TApplication application;
    TfmMain form;
    TApplication::SetMainForm(&form);
    form.show();
    QCoreApplication::processEvents();

    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        std::fprintf(stderr, "readekl-bench-window: no result within %d s\n", WatchdogMs / 1000);
        std::_Exit(3);
    });
    watchdog.start(WatchdogMs);
    // A failed read shows its message in a modal box that nobody closes here.
    QTimer failureBox;
    QObject::connect(&failureBox, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::fprintf(stderr, "readekl-bench-window: %s\n", box->text().toLocal8Bit().constData());
            std::_Exit(1);
        }
    });
    failureBox.start(200);

    return mode == "--read"   ? Read(form, std::atol(argv[2]))
           : mode == "--fill" ? Fill(form, static_cast<std::uint16_t>(std::atoi(argv[2])), std::atoi(argv[3]))
                              : Part(mode, static_cast<std::uint16_t>(std::atoi(argv[2])));
}
