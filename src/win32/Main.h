#pragma once
// The program's main window: "Read EKL" reads the EKL of its ECR (ECR 1 unless
// told) into Memo1, "Clear EKL" clears it once the operator said yes. Each click
// runs its job under the progress dialog; lblStatus, between the buttons, says
// how the last job ended.
//
// Owns: its window, its menu bar and its controls and their fonts; the
// accelerator table of its shortcuts (both made from window/WindowCommands);
// its state (window/MainState), whose shown lines Memo1 draws (win32/Memo);
// a job only for the length of one click. Main thread only. Closing the window (the operator's close, not
// the object's end) ends the program's message loop; the object outlives its
// window.

#include <windows.h>
#include <commdlg.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jobs/JournalFileText.h"
#include "protocol/EcrSrvConstants.h"
#include "text/StringList.h"
#include "win32/DpiScale.h"
#include "win32/FindDialog.h"
#include "win32/FormControls.h"
#include "win32/Memo.h"
#include "window/MainState.h"
#include "window/WindowCommands.h"

class TfmMain {
public:
    explicit TfmMain(std::uint8_t ecr = EcrCommand::EcrNumber);
    ~TfmMain();
    TfmMain(const TfmMain&) = delete;
    TfmMain& operator=(const TfmMain&) = delete;

    HWND Handle = nullptr;  // the Panel1 strip is a part of the layout, not a window
    HWND btnReadEKL = nullptr;
    HWND btnClearEKL = nullptr;
    HWND lblStatus = nullptr;
    HWND Memo1 = nullptr;

    // Shows the window where it was last closed (win32/Settings; Windows
    // brings a place that is off every screen now back onto one), else
    // centred on the screen, with the focus on the first button.
    void Show(int showCommand = SW_SHOWNORMAL);
    void btnReadEKLClick(HWND Sender);
    void btnClearEKLClick(HWND Sender);
    // Memo1 shows lines (what a finished read shows) at once, from the top:
    // it draws only the rows in view. lines is held, not copied, and must stay
    // unchanged while shown (the state's ShownLines, or a caller's until the
    // next FillMemo).
    void FillMemo(const TStringList& lines);
    const TMainState& State() const noexcept { return FState; }
    // "Save EKL as…" (Ctrl+S, Memo1's context menu): asks first when the last
    // read did not end whole, then for the file and its code page in the
    // system's save dialog, and writes the lines of the read Memo1 shows
    // (window/JournalSave; UTF-8 with CR LF, or CP1251). A failure shows in a
    // box and leaves an earlier file as it was.
    void SaveEKLAsClick();
    // "Archive EKL…" (Ctrl+Shift+S, Memo1's context menu): the file and its
    // code page in the system's save dialog, one question (No the default),
    // then the archive (TMainState::Archive) under the progress dialog; a box
    // says what happened, and Memo1 shows what was exported. Memo1 is empty
    // while the archive reads, so that its rows' index and the new lines are
    // never in memory together; nothing exported shows the old lines again.
    void ArchiveEKLClick();
    // Find (Ctrl+F): the modeless Find dialog (win32/FindDialog); each "Find Next" there,
    // and F3 and Shift+F3 here, select the next or previous place of its text
    // after the selection in Memo1 (window/FindText: either case, Latin and
    // Cyrillic), going round past either end (the strip says so), and scroll
    // it into view; when there is none, a box says so. It searches Memo1's
    // text (TTextDocument::Find: the lines read where they are, or the text
    // once the operator changed it).
    void FindClick();
    void FindNext(bool forward);
    // "Open export…" (Ctrl+O): the system's open dialog, then OpenExport.
    void OpenExportClick();
    // Opens the export at path (UTF-8) read-only in Memo1 (TMainState::Open,
    // window/JournalOpen): the title names it, Find, Print and Save work on
    // its lines, Clear and Archive on the register. A failure shows in a box
    // and leaves Memo1 as it was. readekl FILE comes here once the window shows.
    void OpenExport(const std::string& path);
    // "Print…" (Ctrl+P): the system's print dialog, then Print on the printer
    // chosen; no printer, or a failure of the dialog, shows in a box.
    void PrintClick();
    // Prints the lines Memo1 shows (a read or an opened export) on dc
    // (win32/JournalPrint); the status says how many pages.
    void Print(HDC dc);
    // Runs command, as its menu entry and its shortcut do.
    void RunCommand(TWindowCommand command);
    // The accelerator table of the window's shortcuts, one per command of
    // window/WindowCommands that has one.
    HACCEL Accelerators() const noexcept { return FAccelerators; }
    // Each button of Panel1 with its place in the stored form, in the tab
    // order: what lays them out, gives them the font at each DPI and makes
    // the minimum size and the status's place.
    std::vector<std::pair<HWND, TPanelButton>> PanelButtons() const;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    // Runs a click's handler; a failure shows in the error box. Closing the
    // window meanwhile waits for the handler's end.
    template <class F>
    void RunClick(F&& handler);
    void Layout(int clientWidth, int clientHeight);
    // Draws the form at scale: its fonts made anew, the window resized to
    // suggested (WM_DPICHANGED's rectangle) or, without one, to the stored
    // client size at scale, and laid out again.
    void Rescale(TDpiScale scale, const RECT* suggested);
    void MakeFonts();
    // The status text's place in the panel at clientWidth, at FScale.
    TBounds StatusBounds(int clientWidth) const;
    SIZE MinimumSize() const;
    void ShowShortcuts();
    void ShowAbout();
    TBounds MemoBounds(int clientWidth, int clientHeight) const;
    void ShowStatus();
    // A job's end: the text area, the status, then the box.
    void ShowJobEnd(const TJobEnd& end);
    void ShowBox(const TJobBox& box);
    // The title and Memo1's read-only state for what it shows: a read, or a file.
    void ShowShown();
    // Runs a job under the progress dialog as a job of this window (RunJob).
    TRunUnderDialog JobRunner();
    // The system's save dialog titled title: the chosen file (UTF-8) and its
    // code page, or nullopt when cancelled; replaces: it asks before an
    // existing file is chosen.
    std::optional<std::pair<std::string, TJournalEncoding>> AskFile(const wchar_t* title, bool replaces);

    TDpiScale FScale;  // the DPI the form is drawn at
    TMainState FState;
    HACCEL FAccelerators = nullptr;
    TFindDialog FFind;  // and the text of the last Find
    TFont FFont, FMemoFont;
    int FMemoLineHeight = 0;  // at FScale
    HWND FFocus = nullptr;  // the control that had the focus when the window was left
    bool FInClick = false;
    bool FCloseAfterClick = false;
    // A job talks to the register: the session's end waits, with a reason.
    bool FJobRunning = false;
    template <class F>
    void RunJob(F&& run);
    std::unique_ptr<TMemo> FMemo;  // Memo1's control
};

// Asks question with Yes and No, No being the default; whether the answer was
// Yes.
bool Confirm(const std::u16string& question);

// The id of command in WM_COMMAND, from its menu entry (0 in the high word),
// its shortcut (1) or the memo's context menu.
inline constexpr int CommandBaseId = 200;
constexpr int CommandId(TWindowCommand command) { return CommandBaseId + static_cast<int>(command); }

// The menu bar of window/WindowCommands, each entry with its shortcut's text
// after a tab.
HMENU MakeMenuBar();

// The main window, once the start-up has created it.
extern TfmMain* fmMain;
