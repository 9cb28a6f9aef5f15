#pragma once
// The program's main window: "Read EKL" reads the EKL of its ECR (ECR 1 unless
// told) into Memo1, "Clear EKL" clears it once the operator said yes. Each click
// runs its job under the progress dialog; lblStatus, between the buttons, says
// how the last job ended.
//
// Owns: its controls (Panel1, btnReadEKL, btnClearEKL, lblStatus, Memo1),
// through Qt's parent; its state (window/MainState); a job only for the length
// of one click. Main thread only.

#include <QMenu>
#include <QPrinter>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "jobs/JournalFileText.h"

#include <utility>
#include <vector>

#include "platform/StringList.h"
#include "protocol/EcrSrvConstants.h"
#include "ui_Main.h"
#include "window/MainForm.h"
#include "window/MainState.h"

class TfmMain : public QWidget, public Ui::fmMain {
public:
    explicit TfmMain(std::uint8_t ecr = EcrCommand::EcrNumber, QWidget* parent = nullptr);

    void btnReadEKLClick(QObject* Sender);
    void btnClearEKLClick(QObject* Sender);
    // Replaces Memo1's whole text with lines (what a finished read shows).
    void FillMemo(const TStringList& lines);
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
    // Memo1's context menu: the edit's own entries, then "Save EKL as…" and
    // "Archive EKL…".
    std::unique_ptr<QMenu> MemoMenu();

    // Each button of Panel1 with its place in the stored form.
    std::vector<std::pair<QPushButton*, TPanelButton>> PanelButtons() const;

    const TMainState& State() const noexcept { return FState; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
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
    QString FFindWhat;  // the text of the last Find
    QString FStatusText;  // lblStatus's whole text
};

// Asks question in a modal box with Yes and No, No being the default (also Esc
// and the close box); whether the answer was Yes.
bool Confirm(const std::u16string& question);

// Where the window keeps what it remembers between runs (QSettings): the
// folder of the last file dialog.
inline const char* const SettingsOrganization = "readekl";
inline const char* const SettingsApplication = "readekl";
inline const char* const LastFolderKey = "LastFolder";

// The save dialog's choices of code page, in its order; the first is the default.
inline const char* const SaveFilterUtf8 = "EKL in UTF-8 (*.txt)";
inline const char* const SaveFilterCp1251 = "EKL in CP1251, as the register sends it (*.txt)";

// The text of lines as Memo1 gives it back: their text form decoded from
// CP1251, each line followed by a line break.
QString MemoText(const TStringList& lines);
// The same text as FillMemo hands it to Memo1: inside each group of
// LinesPerBlock lines the breaks are line separators, so the memo builds one
// block per group instead of one per line; it reads back as MemoText.
QString MemoFillText(const TStringList& lines);
inline constexpr std::size_t LinesPerBlock = 64;
