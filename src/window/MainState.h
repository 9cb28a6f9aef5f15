#pragma once
// What the main window knows between clicks, whatever toolkit draws it: the
// register it works on, how the last read ended and with how many lines, the
// status text of the button panel, and the captions and the clear question
// that follow from them. Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "jobs/EcrThreads.h"
#include "jobs/JournalFileText.h"

#include "platform/StringList.h"
#include "protocol/EcrSrvConstants.h"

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
    std::uint8_t ServerErrorCode = 0;  // the code the server answered the failure with, else 0
    std::string Failure;      // the failure's message, empty for none; from the server in CP1251

    // Exported and then cleared.
    bool Cleared() const noexcept { return Exported && Failure.empty() && !Cancelled; }
};

// Runs a job under the front end's progress dialog with a caption, as its
// RunEcrThread does: returns when the job has ended, raises its failure.
using TRunUnderDialog = std::function<void(TEcrBaseThread& job, const std::string& caption)>;

class TMainState {
public:
    explicit TMainState(std::uint8_t ecr = EcrCommand::EcrNumber) : FEcr(ecr) {}

    std::uint8_t Ecr() const noexcept { return FEcr; }
    std::string ReadCaption() const;
    std::string ClearCaption() const;
    // The clear question, with the warning when the text area does not hold
    // the whole EKL.
    std::string ClearQuestion() const;

    // Archive EKL: the progress dialog's caption, the question before it (No
    // the default) and the box after it, in UTF-8 (file names are).
    std::string ArchiveCaption() const;
    std::string ArchiveQuestion(const std::string& fileUtf8) const;
    std::string ArchiveReport(const std::string& fileUtf8, const TArchiveEnd& end) const;
    // Archives the EKL of Ecr() into path (refused before the job when it is
    // not a regular file or holds anything) under run; what it exported
    // becomes the shown lines, and the status says what happened.
    TArchiveEnd Archive(const std::string& path, TJournalEncoding encoding, std::string_view lineEnd,
                        const TRunUnderDialog& run);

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
    // The status text of the button panel, in the system's code page; empty
    // before the first job ends.
    const std::string& Status() const noexcept { return FStatus; }

    // The lines of the read the text area shows, which Save writes; whether a
    // read has filled it yet.
    const TStringList& ShownLines() const noexcept { return FShownLines; }
    bool HasShownLines() const noexcept { return FHasShownLines; }
    // Asked before Save when what it writes is not the whole EKL (after a
    // cancelled or failed read), with Yes and No, No being the default; empty
    // when Save asks nothing.
    std::string SaveQuestion() const;

private:
    std::uint8_t FEcr;
    bool FShownWhole = true;     // the read the text area shows ended Whole (or none yet)
    bool FLastFailed = false;    // the last read failed
    bool FClearedSince = false;  // a clear came after the last read
    bool FHasShownLines = false;
    std::string FStatus;
    TStringList FShownLines;
};
