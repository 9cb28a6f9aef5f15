#pragma once
// The progress dialog that every job runs under, and the two routines that run a
// job with it, as the Qt front end has them. The dialog draws what
// window/JobRunner decides: it starts the job when it is shown, shows each
// status in eStat, closes when the job is done, and stops the job when the
// operator closes it first (Cancel, Esc, the close box: every way of closing
// asks FormCloseQuery).
//
// Owns: its window and controls, their fonts, and the runner. Does not own
// Thread. Threads: main thread, except PostDone, which the job's end calls on
// its worker and which only posts WM_ECRDONE.

#include <windows.h>

#include <string>

#include "jobs/EcrThreads.h"
#include "win32/DpiScale.h"
#include "win32/FormControls.h"
#include "window/JobRunner.h"

constexpr UINT WM_ECRDONE = WM_USER + 1;

// The modal results of the platform: none yet, and Cancel.
constexpr int mrNone = 0;
constexpr int mrCancel = IDCANCEL;

class TfmEcrComm : private TJobView {
public:
    TfmEcrComm();
    ~TfmEcrComm();
    TfmEcrComm(const TfmEcrComm&) = delete;
    TfmEcrComm& operator=(const TfmEcrComm&) = delete;

    HWND Handle = nullptr;     // the dialog's window, hidden until ShowModal
    HWND btnCancel = nullptr;  // the Panel1 strip is a part of the layout, not a window
    HWND eStat = nullptr;
    HWND Label1 = nullptr;
    HWND lblWait = nullptr;  // how long a quiet server has been waited for
    TEcrBaseThread* Thread = nullptr;  // the job this dialog runs

    void SetCaption(const std::string& caption);
    // Shows the dialog over the main form, disables the main form and serves
    // messages until the dialog closes; the modal result (always mrCancel).
    int ShowModal();
    // Asks for the dialog to close; the modal loop asks FormCloseQuery.
    void Close() { FModalResult = mrCancel; }

    void FormShow(TfmEcrComm* Sender);
    // Stops a job still running and waits for it; never refuses the close.
    void FormCloseQuery(TfmEcrComm* Sender);
    void WMEcrDone(MSG& Message);

    TJobRunner Runner{*this};

    // The dialog of Handle, or null.
    static TfmEcrComm* FromHandle(HWND window);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // Whether the modal loop may end: a modal result, after which the close
    // query has stopped the job.
    bool ModalEnded();
    void PostDone() override;
    void PaintStatus(const std::string& text) override;
    void StartTimer(std::chrono::milliseconds wait) override;
    void PaintWait(const std::string& text) override;
    void StartWaitTimer(std::chrono::milliseconds wait) override;

    // Draws the dialog at scale: fonts, glyph and controls made anew for it,
    // the window resized to suggested (WM_DPICHANGED's rectangle) or, without
    // one, to the stored client size at scale.
    void Rescale(TDpiScale scale, const RECT* suggested);

    TDpiScale FScale;  // the DPI the dialog is drawn at
    TFont FFont, FBoldFont;
    HBRUSH FStatusBrush = nullptr;  // the system's; not owned
    int FModalResult = mrNone;
};

// Runs Thread (created suspended, not started) under the dialog titled Caption
// and returns when its thread has ended; raises the job's failure. The caller
// keeps and frees Thread.
void RunEcrThread(TEcrBaseThread& Thread, const std::string& Caption);
// Creates a job of ThreadClass, runs it as RunEcrThread does and frees it. A
// job made from its class works on ECR 1 (its Ecr is set before Resume), so the
// window's Clear EKL, which may work on ECR N, uses RunEcrThread.
void RunEcrThreadClass(TEcrThreadClass ThreadClass, const std::string& Caption);
