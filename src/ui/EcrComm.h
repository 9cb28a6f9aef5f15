#pragma once
// The progress dialog that every job runs under, and the two routines that run a
// job with it. The dialog starts the job when it is shown, shows each status in
// eStat, closes when the job is done, and stops the job when the operator closes
// it first (Cancel, Esc, the close box: every way of closing asks FormCloseQuery).
//
// Owns: its controls (Panel1, btnCancel, eStat, Label1), through Qt's parent.
// Does not own Thread; of the job it frees only a captured failure, on cancel.
// Threads: main thread, except ThreadDone, which the job calls on its worker and
// which only posts WM_ECRDONE.

#include <QDialog>
#include <QTimer>

#include <string>

#include "jobs/EcrThreads.h"
#include "ui/WindowMessage.h"
#include "ui_EcrComm.h"
#include "window/StatusPace.h"

constexpr unsigned WM_ECRDONE = WM_USER + 1;

class TfmEcrComm : public QDialog, public Ui::fmEcrComm {
public:
    explicit TfmEcrComm(QWidget* parent = nullptr);

    TEcrBaseThread* Thread = nullptr;  // the job this dialog runs

    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormCloseQuery(QObject* Sender, bool& CanClose);
    void ThreadDone(TObject* Sender);
    void ThreadStatus(TEcrBaseThread* Sender, const std::string& Text);
    void WMEcrDone(TMessage& Message);

    // Every close ends here: it asks FormCloseQuery first.
    void done(int result) override;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // Sets the newest status on eStat and paints it now, whatever the event
    // loop is busy with.
    void PaintStatus();

    bool FShown = false;
    TStatusPace FPace;
    QTimer FPaintTimer;  // paints a status that waits when the job goes quiet
};

// Runs Thread (created suspended, not started) under the dialog titled Caption
// and returns when its thread has ended; raises the job's failure. The caller
// keeps and frees Thread.
void RunEcrThread(TEcrBaseThread& Thread, const std::string& Caption);
// Creates a job of ThreadClass, runs it as RunEcrThread does and frees it.
void RunEcrThreadClass(TEcrThreadClass ThreadClass, const std::string& Caption);
