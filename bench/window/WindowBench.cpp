// readekl-bench-window: the window's read, headless. Two measurements:
//
//   readekl-bench-window --read LINES [--steps FOLDER]
//     clicks "Read EKL" on the main window (fixed endpoint 127.0.0.1:4999) and
//     prints the seconds from the click to Memo1 holding all LINES lines (the
//     fill after the job included), the process's CPU seconds meanwhile, the
//     longest the event loop went without a turn (the UI's longest freeze)
//     during the read and during the fill after it, and
//     how many times the dialog's status line was painted with a new count (the
//     backing store is painted offscreen as on a display; only the copy to a
//     screen is left out), and the process's resident memory before the click,
//     at its peak from the click on and after the fill, beside the bytes of
//     the memo's text (UTF-16) and of the lines the window keeps for Save;
//     with --steps, then what a technician does next, each with its time, its
//     longest freeze and its peak memory: Find (Ctrl+F, the dialog answered)
//     of the last receipt's number from the top, so that the whole journal is
//     searched, F3 and Shift+F3 from there (each goes round the whole journal
//     to the same place), Save EKL as into FOLDER and Archive EKL into FOLDER
//     (which clears the server's journal), the files removed after;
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
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "jobs/EcrReadEKLThread.h"
#include "ui/Application.h"
#include "ui/EcrComm.h"
#include "ui/Main.h"
#include "ui/QtText.h"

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

// The longest the event loop went without a turn since Reset: a timer that
// asks for a turn every millisecond notes the longest gap between two.
class Freezes : public QObject {
public:
    Freezes() {
        FTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            FLongest = std::max(FLongest, FSince.nsecsElapsed());
            FSince.restart();
        });
        FTimer.start(1);
        Reset();
    }
    void Reset() {
        FSince.start();
        FLongest = 0;
    }
    // Seconds; the gap still open counts too.
    double Longest() const { return std::max(FLongest, FSince.nsecsElapsed()) / 1e9; }

private:
    QTimer FTimer;
    QElapsedTimer FSince;
    qint64 FLongest = 0;
};

// Answers the dialogs of a step as a technician would: the Find dialog with
// Find, a file dialog with File, the archive's question with Yes and its
// report with OK. A warning or an error box fails the run.
class Answers : public QObject {
public:
    QString Find, File;
    Answers() {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Answer(); });
        FTimer.start(1);
    }

private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* find = qobject_cast<QInputDialog*>(modal)) {
            find->setTextValue(Find);
            find->accept();
        } else if (auto* file = qobject_cast<QFileDialog*>(modal)) {
            file->selectFile(File);
            static_cast<QDialog*>(file)->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (box->icon() == QMessageBox::Warning || box->icon() == QMessageBox::Critical) {
                std::fprintf(stderr, "readekl-bench-window: %s\n", box->text().toLocal8Bit().constData());
                std::_Exit(1);
            }
            if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
            else if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
        }
    }
    QTimer FTimer;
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

// Runs the events until the fill of Memo1 has ended.
void UntilFilled(TfmMain& form) {
    while (form.Filling()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Settle();
}

// One step after the read: its seconds, its longest freeze and its peak
// resident memory, printed as NAME_s, NAME_freeze_s and NAME_peak_kib.
void Step(const char* name, Freezes& freezes, const std::function<void()>& step) {
    ResetPeakRss();
    freezes.Reset();
    QElapsedTimer clock;
    clock.start();
    step();
    const double seconds = clock.nsecsElapsed() / 1e9, freeze = freezes.Longest();
    std::printf(" %s_s=%.6f %s_freeze_s=%.6f %s_peak_kib=%ld", name, seconds, name, freeze, name,
                ProcStatusKiB("VmHWM:"));
}

// What the window does after a read: Find, F3, Shift+F3, Save, Archive.
void Steps(TfmMain& form, Freezes& freezes, const std::string& folder) {
    // The last receipt's number is in the journal's last lines only.
    const TStringList& kept = form.State().ShownLines();
    QString last;
    for (std::size_t i = kept.Count(); i-- > 0 && last.isEmpty();) {
        const QString line = DisplayText(kept[i]);
        const qsizetype at = line.indexOf(QString::fromUtf8("\xd0\xa7\xd0\x95\xd0\x9a \xe2\x84\x96 "));  // "ЧЕК № "
        if (at >= 0) last = line.mid(at).toLower();
    }
    if (last.isEmpty()) {
        std::fprintf(stderr, "readekl-bench-window: no receipt number in the journal\n");
        std::_Exit(1);
    }
    Answers answers;
    answers.Find = last;
    form.Memo1->moveCursor(QTextCursor::Start);
    Step("find", freezes, [&] { form.FindClick(); });
    const int found = form.Memo1->textCursor().selectionStart();
    Step("f3", freezes, [&] { form.FindNext(true); });
    Step("shift_f3", freezes, [&] { form.FindNext(false); });
    if (found == 0 || form.Memo1->textCursor().selectionStart() != found) {
        std::fprintf(stderr, "readekl-bench-window: Find did not select the last receipt\n");
        std::_Exit(1);
    }
    // Absolute: a file dialog takes a relative name in its own folder.
    const QDir files(QDir(QString::fromStdString(folder)).absolutePath());
    answers.File = files.filePath("bench-save.txt");
    Step("save", freezes, [&] { form.SaveEKLAsClick(); });
    std::remove(answers.File.toLocal8Bit().constData());
    answers.File = files.filePath("bench-archive.txt");
    std::remove(answers.File.toLocal8Bit().constData());
    Step("archive", freezes, [&] {
        form.ArchiveEKLClick();
        UntilFilled(form);
    });
    QFile::setPermissions(answers.File, QFile::ReadOwner | QFile::WriteOwner);
    std::remove(answers.File.toLocal8Bit().constData());
}

int Read(TfmMain& form, long lines, const std::string& steps) {
    int status = 1;
    StatusPaints paints;
    QTimer::singleShot(0, [&] {
        Freezes freezes;
        ResetPeakRss();
        const long rssBefore = ProcStatusKiB("VmRSS:");
        const double cpuBefore = CpuSeconds();
        QElapsedTimer clock;
        clock.start();
        freezes.Reset();
        form.btnReadEKL->click();
        const double readFreeze = freezes.Longest();
        freezes.Reset();
        QElapsedTimer fillClock;
        fillClock.start();
        UntilFilled(form);
        const double fillSeconds = fillClock.nsecsElapsed() / 1e9, fillFreeze = freezes.Longest();
        const double seconds = clock.nsecsElapsed() / 1e9;
        const double cpu = CpuSeconds() - cpuBefore;
        const long rssPeak = ProcStatusKiB("VmHWM:");
        const long rssAfter = ProcStatusKiB("VmRSS:");
        // The lines that Memo1 holds: its text's line breaks, whatever the
        // document's blocks are (a fill may put several lines in one block).
        // Block by block, so that no copy of the whole text counts in the
        // memory of the steps after.
        long shown = 0, memoUnits = 0;
        for (QTextBlock block = form.Memo1->document()->begin(); block.isValid(); block = block.next()) {
            const QString text = block.text();
            shown += text.count(QChar::LineSeparator) + (block.next().isValid() ? 1 : 0);
            memoUnits += text.size() + (block.next().isValid() ? 1 : 0);
        }
        const TStringList& kept = form.State().ShownLines();
        std::printf(
            "read_s=%.6f cpu_s=%.6f lines=%ld status_paints=%ld rss_before_kib=%ld rss_peak_kib=%ld "
            "rss_after_kib=%ld memo_bytes=%lld kept_bytes=%zu read_freeze_s=%.6f fill_s=%.6f fill_freeze_s=%.6f",
            seconds, cpu, shown, paints.Count, rssBefore, rssPeak, rssAfter, static_cast<long long>(memoUnits) * 2,
            kept.TextBytes() + kept.Count() * sizeof(std::uint32_t), readFreeze, fillSeconds, fillFreeze);
        if (shown != lines)
            std::fprintf(stderr, "readekl-bench-window: the memo holds %ld lines, not %ld\n", shown, lines);
        status = shown == lines ? 0 : 1;
        if (status == 0 && !steps.empty()) Steps(form, freezes, steps);
        std::printf("\n");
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
    if (!((mode == "--read" && (argc == 3 || (argc == 5 && std::string(argv[3]) == "--steps"))) ||
          (mode == "--fill" && argc == 4) || ((mode == "--dialog" || mode == "--loop") && argc == 3))) {
        std::fprintf(
            stderr,
            "usage: readekl-bench-window --read LINES [--steps FOLDER] | --fill PORT ROUNDS | --dialog PORT | --loop PORT\n");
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
    // A failed read shows its message in a modal box that nobody closes here
    // (the steps answer their own boxes).
    QTimer failureBox;
    QObject::connect(&failureBox, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            box && (box->icon() == QMessageBox::Warning || box->icon() == QMessageBox::Critical)) {
            std::fprintf(stderr, "readekl-bench-window: %s\n", box->text().toLocal8Bit().constData());
            std::_Exit(1);
        }
    });
    failureBox.start(200);

    return mode == "--read"   ? Read(form, std::atol(argv[2]), argc == 5 ? argv[4] : "")
           : mode == "--fill" ? Fill(form, static_cast<std::uint16_t>(std::atoi(argv[2])), std::atoi(argv[3]))
                              : Part(mode, static_cast<std::uint16_t>(std::atoi(argv[2])));
}
