#pragma once
// The program's main window: "Read EKL" reads the EKL of its ECR (ECR 1 unless
// told) into Memo1, "Clear EKL" clears it once the operator said yes. Each click
// runs its job under the progress dialog; lblStatus, between the buttons, says
// how the last job ended.
//
// Owns: its controls (MenuBar1, Panel1, btnReadEKL, btnClearEKL, lblStatus,
// Memo1) and one QAction per command of window/WindowCommands, shared by the
// menu bar, the shortcut and Memo1's context menu, through Qt's parent; its
// state (window/MainState); a job only for the length of one click. Main
// thread only.

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>
#include <QPrinter>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "jobs/JournalFileText.h"

#include <utility>
#include <vector>

#include "protocol/EcrSrvConstants.h"
#include "text/StringList.h"
#include "ui_Main.h"
#include "window/FindText.h"
#include "window/MainForm.h"
#include "window/MainState.h"
#include "window/WindowCommands.h"

class TfmMain : public QWidget, public Ui::fmMain {
public:
    explicit TfmMain(std::uint8_t ecr = EcrCommand::EcrNumber, QWidget* parent = nullptr);

    void btnReadEKLClick(QObject* Sender);
    void btnClearEKLClick(QObject* Sender);
    // Replaces Memo1's whole text with lines at once.
    void FillMemo(const TStringList& lines);
    // What a finished read shows: Memo1 gets the shown lines of the state a
    // slice at a time from the event loop, the first one at once, so the
    // window never freezes for a long journal; meanwhile the status says how
    // far it is (TMainState::ShowingStatus), and ends with the job's own.
    void StartFill();
    bool Filling() const noexcept { return FFilling; }
    // "Save EKL as…" (Ctrl+S, Memo1's context menu): asks first when the last
    // read did not end whole, then for the file and its code page, and writes
    // the lines of the read Memo1 shows (window/JournalSave). A failure shows
    // in the error box and leaves an earlier file as it was.
    void SaveEKLAsClick();
    // "Archive EKL…" (Ctrl+Shift+S, Memo1's context menu): the file and its
    // code page, one question (No the default), then the archive job of ekl
    // archive (jobs/EcrArchiveFile: an existing file that holds anything is
    // refused, never replaced) under the progress dialog; a box says what
    // happened, and Memo1 shows what was exported.
    void ArchiveEKLClick();
    // Find (Ctrl+F): asks for the text, then selects its next place after the
    // selection and scrolls it into view (window/FindText: either case, Latin
    // and Cyrillic). F3 and Shift+F3 find the next and the previous place of
    // the same text; when there is none, a box says so and the selection stays.
    // While Memo1 holds what was read (nobody edited it), Find searches the
    // lines read, not a copy of the text; a place not shown yet is selected
    // when the fill reaches it.
    void FindClick();
    void FindNext(bool forward);
    // "Open export…" (Ctrl+O): the open dialog, then OpenExport.
    void OpenExportClick();
    // Opens the export at path (in the file system's encoding) read-only in
    // Memo1 (TMainState::Open, window/JournalOpen): the title names it, Find,
    // Print and Save work on its lines, Clear and Archive on the register. A
    // failure shows in the error box and leaves Memo1 as it was. readekl FILE
    // comes here once the window shows.
    void OpenExport(const std::string& path);
    // "Print…" (Ctrl+P): the print dialog (a printer, or a PDF file), then Print.
    void PrintClick();
    // Prints the lines Memo1 shows (a read or an opened export) on printer
    // (ui/JournalPrint); the status says how many pages.
    void Print(QPrinter& printer);
    // Memo1's context menu: the edit's own entries, its Copy and Select All
    // the window's commands, then the commands of window/WindowCommands marked
    // for it ("Save EKL as…", "Archive EKL…", "Find…").
    std::unique_ptr<QMenu> MemoMenu();
    // The action of command: its entry in the menu bar and its shortcut.
    QAction* Action(TWindowCommand command) const { return FActions[static_cast<std::size_t>(command)]; }
    // Runs command, as its action does.
    void RunCommand(TWindowCommand command);

    QMenuBar* MenuBar1 = nullptr;

    // Each button of Panel1 with its place in the stored form.
    std::vector<std::pair<QPushButton*, TPanelButton>> PanelButtons() const;

    const TMainState& State() const noexcept { return FState; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    // Remembers the window's size and place for the next start.
    void closeEvent(QCloseEvent* e) override;

private:
    void MakeMenus();
    void ShowShortcuts();
    void ShowAbout();
    // Memo1's viewport: a triple click selects the one line under the mouse
    // (Memo1 keeps LinesPerBlock lines in a block, which Qt would select whole).
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FillSlice();
    void StopFill();
    // Empties Memo1 for the length of a job that reads the journal anew, whose
    // lines would otherwise come beside both the shown lines and their text.
    void ReleaseText();
    // The place in the shown lines of a position in Memo1, and back; Memo1
    // must hold what was read.
    TLinePlace PlaceAt(int position) const;
    int PositionOf(TLinePlace place) const;
    // Selects the place Find found, once Memo1 holds it.
    void SelectFound();
    // Selects length units from at, in view; the status says when Find went round.
    void SelectMatch(int at, int length, bool wrapped, bool forward);
    void SelectLineAt(const QPoint& at);
    void Layout();
    void ShowStatus();
    // Puts text on lblStatus, elided to its width (the tooltip has it whole).
    void PaintStatus(const QString& text);
    void ElideStatus();
    // A job's end: the text area, the status, then the box.
    void ShowJobEnd(const TJobEnd& end);
    void ShowBox(const TJobBox& box);
    // The title and Memo1's read-only state for what it shows: a read, or a file.
    void ShowShown();
    // The save dialog titled title: the chosen file (in the file system's
    // encoding) and its code page, or nullopt when cancelled; replaces: it asks
    // before an existing file is chosen.
    std::optional<std::pair<std::string, TJournalEncoding>> AskFile(const QString& title, bool replaces);

    TMainState FState;
    std::array<QAction*, std::size(WindowCommands)> FActions{};  // by TWindowCommand
    QString FFindWhat;  // the text of the last Find
    struct TFoundPlace {
        TLinePlace At;
        std::size_t Length = 0;
        bool Wrapped = false;
        bool Forward = true;
    };
    std::optional<TFoundPlace> FFound;  // found, not selected yet: the fill has not reached it
    bool FMemoIsRead = false;  // Memo1 holds the shown lines (or their first FFilled) and nothing else
    bool FOwnEdit = false;  // Memo1 changes by the fill, not by the operator
    bool FFilling = false;
    std::size_t FFilled = 0;  // the shown lines already in Memo1
    QTimer FFillTimer;
    QElapsedTimer FDoubleClicked;  // the last double click on Memo1, for a triple click
    QPoint FDoubleClickAt;
    bool FTripleClicking = false;  // the mouse button is down after a triple click
    QString FStatusText;  // lblStatus's whole text
};

// Asks question in a modal box with Yes and No, No being the default (also Esc
// and the close box); whether the answer was Yes.
bool Confirm(const std::u16string& question);

// Where the window keeps what it remembers between runs (QSettings): the
// folder of the last file dialog, the window's size and place.
inline const char* const SettingsOrganization = "readekl";
inline const char* const SettingsApplication = "readekl";
inline const char* const LastFolderKey = "LastFolder";
inline const char* const GeometryKey = "Geometry";

// A shortcut of window/WindowCommands as Qt's key sequence (empty for none).
QKeySequence KeysOf(const TShortcut& keys);

// The save dialog's choices of code page, in its order; the first is the default.
inline const char* const SaveFilterUtf8 = "EKL in UTF-8 (*.txt)";
inline const char* const SaveFilterCp1251 = "EKL in CP1251, as the register sends it (*.txt)";

// The lines Memo1 gets in one slice of a fill: about 15 ms of work.
inline constexpr std::size_t FillSliceLines = 64 * 1024;

// The text of lines as Memo1 gives it back: their text form decoded from
// CP1251, each line followed by a line break.
QString MemoText(const TStringList& lines);
// The same text as FillMemo hands it to Memo1: inside each group of
// LinesPerBlock lines the breaks are line separators, so the memo builds one
// block per group instead of one per line; it reads back as MemoText.
QString MemoFillText(const TStringList& lines);
inline constexpr std::size_t LinesPerBlock = 64;
