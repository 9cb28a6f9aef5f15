#pragma once
// The progress dialog that every job runs under, and the two routines that run a
// job with it. The dialog draws what window/JobRunner decides: it starts the job
// when it is shown, shows each status in eStat, closes when the job is done, and
// stops the job when the operator closes it first (Cancel, Esc, the close box:
// every way of closing asks FormCloseQuery).
//
// Owns: its controls (Panel1, btnCancel, eStat, Label1, lblWait), through Qt's parent,
// and the runner. Does not own Thread. Threads: main thread, except PostDone,
// which the job's end calls on its worker.

#include <QDialog>
#include <QEvent>
#include <QTimer>

#include <string>

#include "jobs/EcrThreads.h"
#include "ui_EcrComm.h"
#include "window/JobRunner.h"

class TfmEcrComm : public QDialog, public Ui::fmEcrComm, private TJobView {
public:
    explicit TfmEcrComm(QWidget* parent = nullptr);

    TEcrBaseThread* Thread = nullptr;  // the job this dialog runs

    void FormShow(QObject* Sender);
    // Stops a job still running and waits for it; never refuses the close.
    void FormCloseQuery(QObject* Sender);
    // Closes the dialog once the job's end came through the event loop.
    void EcrDone();
    // The event type that carries the job's end to the dialog (the Win32 front
    // end's WM_ECRDONE).
    static QEvent::Type EcrDoneEvent();

    // Every close ends here: it asks FormCloseQuery first.
    void done(int result) override;

    TJobRunner Runner{*this};

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void PostDone() override;
    void PaintStatus(const std::string& text) override;
    void StartTimer(std::chrono::milliseconds wait) override;
    void PaintWait(const std::string& text) override;
    void StartWaitTimer(std::chrono::milliseconds wait) override;

    bool FShown = false;
    QTimer FPaintTimer;  // paints a status that waits when the job goes quiet
    QTimer FWaitTimer;   // shows how long a quiet server has been waited for
};

// Runs Thread (created suspended, not started) under the dialog titled Caption
// and returns when its thread has ended; raises the job's failure. The caller
// keeps and frees Thread.
void RunEcrThread(TEcrBaseThread& Thread, const std::string& Caption);
// Creates a job of ThreadClass, runs it as RunEcrThread does and frees it. A
// job made from its class works on ECR 1 (its Ecr is set before Resume), so the
// window's Clear EKL, which may work on ECR N, uses RunEcrThread.
void RunEcrThreadClass(TEcrThreadClass ThreadClass, const std::string& Caption);
