#pragma once
// What the main window knows between clicks, whatever toolkit draws it: the
// register it works on, how the last job ended and with how many lines, the
// status text of the button panel, the questions before a job and the box
// after it, and the jobs themselves (read, clear, archive, save), run under
// the front end's progress dialog. Main thread only.
//
// Every text it hands a front end is UTF-16 (std::u16string), as both
// toolkits show it: CP1251, the register's code page on every system (the
// server's and the jobs' texts, in std::string), and UTF-8 (file names) are decoded here and nowhere above,
// so the two can never be mixed up in one string.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "jobs/EcrThreads.h"
#include "jobs/JournalFileText.h"

#include "protocol/EcrSrvConstants.h"
#include "text/StringList.h"

// 24308 as a person reads it: "24,308".
std::string GroupedNumber(std::size_t n);

// How an archive of the window ended, for the box after it.
struct TArchiveEnd {
    bool Exported = false;    // the file holds the EKL
    bool ClearSent = false;   // the clear request went out
    bool Asked = false;       // the question came (no refusal before it)
    TEcrJobEnd Job{};         // how the job ended; a refusal before the question is Failed
    std::u16string Failure;   // the failure's message, explained; empty for none

    // Exported and then cleared.
    bool Cleared() const noexcept { return Exported && Job.How == TEcrEnd::Completed; }
};

// The box a front end shows after a job: its icon and its text; none when the
// text is empty.
enum class TBoxKind { Information, Warning, Error };
struct TJobBox {
    TBoxKind Kind = TBoxKind::Information;
    std::u16string Text;
};

// What a front end draws after a job: the lines of ShownLines() into the
// text area when Fill, then the status, then Box.
struct TJobEnd {
    bool Fill = false;
    TJobBox Box;
};

// Runs a job under the front end's progress dialog with a caption, as its
// RunEcrThread does: returns when the job has ended, raises its failure.
using TRunUnderDialog = std::function<void(TEcrBaseThread& job, const std::string& caption)>;
// Asks a question with Yes and No, No being the default; whether it was Yes.
using TAskYesNo = std::function<bool(const std::u16string& question)>;

class TMainState {
public:
    explicit TMainState(std::uint8_t ecr = EcrCommand::EcrNumber) : FEcr(ecr) {}

    std::uint8_t Ecr() const noexcept { return FEcr; }
    std::string ReadCaption() const;
    std::string ClearCaption() const;
    // The clear question, with the warning when the text area does not hold
    // the whole EKL.
    std::u16string ClearQuestion() const;

    // Read EKL: the read job under run; a failure keeps the text area.
    TJobEnd Read(const TRunUnderDialog& run);
    // Clear EKL: asks ClearQuestion() (No the default; No means no job and
    // the status stays), then the clear job under run. A cancel or a lost
    // connection after the request went out may or may not have cleared the
    // EKL, and the box says so.
    TJobEnd Clear(const TAskYesNo& ask, const TRunUnderDialog& run);

    // The name Save and Archive suggest: the register and now, as ekl
    // --output-dir names its files (jobs/JournalFileName).
    std::u16string SuggestedFileName() const;

    // Archive EKL: the progress dialog's caption, the question before it (No
    // the default) and the box after it; file: the file's name as shown.
    std::string ArchiveCaption() const;
    std::u16string ArchiveQuestion(std::u16string_view file) const;
    std::u16string ArchiveReport(std::u16string_view file, const TArchiveEnd& end) const;
    // Archives the EKL of Ecr() into path (shown as file): refused before any
    // question when it is not a regular file or holds anything; then ask, then
    // the job under run. What it exported becomes the shown lines.
    TJobEnd Archive(const std::string& path, std::u16string_view file, TJournalEncoding encoding,
                    std::string_view lineEnd, const TAskYesNo& ask, const TRunUnderDialog& run,
                    TArchiveEnd* ended = nullptr);

    // Save: the shown lines into path (shown as file) as window/JournalSave
    // writes them, on a worker under run (its job), so that the window never
    // waits for the disk; the status says where, a failure comes as an error
    // box and leaves an earlier file as it was, a cancel writes nothing.
    TJobBox Save(const std::string& path, std::u16string_view file, TJournalEncoding encoding,
                 std::string_view utf8LineEnd, const TRunUnderDialog& run);
    std::string SaveCaption() const;

    // Open export…: the lines of the file at path (shown as file; window/
    // JournalOpen) become the shown lines, which Find, Print and Save then
    // work on; Clear and Archive still act on the register. A failure shows
    // in an error box and leaves the text area as it was.
    TJobEnd Open(const std::string& path, std::u16string_view file);
    // The file the text area shows, as shown, or empty while it shows a read
    // (or nothing): the text area is read-only while it shows a file.
    const std::u16string& OpenedFile() const noexcept { return FOpenedFile; }
    // The main window's title: the register's (window/WindowTexts' MainTitle),
    // with the file's last part before it while a file is shown.
    std::u16string Title() const;
    // What a printout's header names (window/PrintPages): "EKL of ECR 1", or
    // the shown file's last part.
    std::u16string PrintTitle() const;

    // Print…: print, the front end's painter, puts the shown lines on paper
    // under the header's title and gives the number of pages; the status says
    // how many, or "Print failed" when it raised, which goes on to the front
    // end's box.
    using TPrintLines = std::function<std::size_t(const TStringList& lines, const std::u16string& title)>;
    void Print(const TPrintLines& print);

    // A read ended: Completed (the whole EKL) or stopped (Cancelled, TimedOut:
    // the lines read until then), and lines is what it read, which the text
    // area now shows and Save writes; or failed, and the text area kept what
    // it showed (ReadFailed).
    void ReadEnded(TEcrEnd end, TStringList lines);
    // A read failed: the text area, and what Save writes, stay as they were.
    void ReadFailed();
    // A clear was answered by the server.
    void Cleared();
    // Whether the text area holds the whole EKL as far as the window knows: no
    // read yet, or the last read ended Whole.
    bool WholeShown() const noexcept { return FClearedSince || (FShownWhole && !FLastFailed); }
    // The status text of the button panel; empty before the first job ends.
    const std::u16string& Status() const noexcept { return FStatus; }
    // The status while a front end still puts the shown lines into its text
    // area, part (0 to 1) of them in: the read is not done for the operator
    // before they are there.
    std::u16string ShowingStatus(double part) const;

    // The lines of the read the text area shows, which Save writes; whether a
    // read has filled it yet.
    const TStringList& ShownLines() const noexcept { return FShownLines; }
    bool HasShownLines() const noexcept { return FHasShownLines; }
    // Asked before Save when what it writes is not the whole EKL (after a
    // cancelled or failed read), with Yes and No, No being the default; empty
    // when Save asks nothing.
    std::u16string SaveQuestion() const;

private:
    std::u16string OpenedFileName() const;  // the last part of OpenedFile()

    std::uint8_t FEcr;
    bool FShownWhole = true;     // the read the text area shows ended Whole (or none yet)
    bool FLastFailed = false;    // the last read failed
    bool FClearedSince = false;  // a clear came after the last read
    bool FHasShownLines = false;
    std::u16string FStatus;
    TStringList FShownLines;
    std::u16string FOpenedFile;  // the file the shown lines came from; empty for a read
};

// The box of Print before anything was read or opened.
inline constexpr std::u16string_view NothingToPrint =
    u"Nothing read yet: Print prints the lines of the last read or of an opened export.";

// The words the window, ekl and the archive use for a clear that went out
// unanswered.
inline constexpr std::u16string_view MayOrMayNotCleared = u"may or may not have been cleared";
