#pragma once
// What the main window knows between clicks, whatever toolkit draws it: the
// register it works on, how the last job ended and with how many lines, the
// status text of the button panel, the questions before a job and the box
// after it, and the jobs themselves (read, clear, archive, save), run under
// the front end's progress dialog. Main thread only.
//
// Every text it hands a front end is UTF-16 (std::u16string), as both
// toolkits show it: the system's code page (the server's and the jobs' texts,
// in std::string) and UTF-8 (file names) are decoded here and nowhere above,
// so the two can never be mixed up in one string.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "jobs/EcrThreads.h"
#include "jobs/JournalFileText.h"

#include "platform/StringList.h"
#include "protocol/EcrSrvConstants.h"
#include "window/ReadFeed.h"

// How a read ended: all of the EKL read, stopped by the operator with the lines
// read until then, or failed (the text area kept what it showed).
enum class TReadEnd { Whole, Cancelled, Failed };

// 24308 as a person reads it: "24,308".
std::string GroupedNumber(std::size_t n);

// How an archive of the window ended, for the box after it.
struct TArchiveEnd {
    bool Exported = false;    // the file holds the EKL
    bool ClearSent = false;   // the clear request went out
    bool Cancelled = false;   // the operator stopped the job
    bool Asked = false;       // the question came (no refusal before it)
    std::uint8_t ServerErrorCode = 0;  // the code the server answered the failure with, else 0
    std::u16string Failure;   // the failure's message, explained; empty for none

    // Exported and then cleared.
    bool Cleared() const noexcept { return Exported && Failure.empty() && !Cancelled; }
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

    // Read EKL: the read job under run; a failure keeps the text area. With a
    // feed, the job's lines go through it (a front end takes their text while
    // the read runs), and the shown lines are its Lines.
    TJobEnd Read(const TRunUnderDialog& run, TReadFeed* feed = nullptr);
    // Clear EKL, once the operator said yes to ClearQuestion(): the clear job
    // under run. A cancel or a lost connection after the request went out
    // may or may not have cleared the EKL, and the box says so.
    TJobEnd Clear(const TRunUnderDialog& run);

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
    // writes them; the status says where, a failure comes as an error box and
    // leaves an earlier file as it was.
    TJobBox Save(const std::string& path, std::u16string_view file, TJournalEncoding encoding,
                 std::string_view utf8LineEnd);

    // A read ended Whole or Cancelled; lines: what it read, which the text
    // area now shows and Save writes.
    void ReadEnded(TReadEnd end, TStringList lines);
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
    std::uint8_t FEcr;
    bool FShownWhole = true;     // the read the text area shows ended Whole (or none yet)
    bool FLastFailed = false;    // the last read failed
    bool FClearedSince = false;  // a clear came after the last read
    bool FHasShownLines = false;
    std::u16string FStatus;
    TStringList FShownLines;
};

// The words the window, ekl and the archive use for a clear that went out
// unanswered.
inline constexpr std::u16string_view MayOrMayNotCleared = u"may or may not have been cleared";
