#include "window/MainState.h"

#include <optional>

#include "jobs/EcrArchiveEKLThread.h"
#include "jobs/EcrArchiveFile.h"
#include "platform/CodePage.h"
#include "window/WindowRules.h"

namespace {

// The em dash of the system's code page (CP1251 0x97).
constexpr std::string_view Dash = " \x97 ";

}  // namespace

std::string GroupedNumber(std::size_t n) {
    std::string digits = std::to_string(n), text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

std::string TMainState::ReadCaption() const { return ::ReadCaption(FEcr); }
std::string TMainState::ClearCaption() const { return ::ClearCaption(FEcr); }
std::string TMainState::ClearQuestion() const { return ::ClearQuestion(FEcr, WholeShown()); }

namespace {

std::string Lines(std::size_t n) { return GroupedNumber(n) + (n == 1 ? " line" : " lines"); }

}  // namespace

void TMainState::ReadEnded(TReadEnd end, TStringList lines) {
    if (end == TReadEnd::Failed) return ReadFailed();
    FShownLines = std::move(lines);
    FHasShownLines = true;
    FLastFailed = false;
    FClearedSince = false;
    FShownWhole = end == TReadEnd::Whole;
    const std::string count = Lines(FShownLines.Count());
    switch (end) {
    case TReadEnd::Whole:
        FStatus = count + " read";
        break;
    case TReadEnd::Cancelled:
        FStatus = count + std::string(Dash) + "read cancelled";
        break;
    case TReadEnd::Failed:
        break;
    }
}

void TMainState::ReadFailed() {
    FLastFailed = true;
    FClearedSince = false;
    FStatus = "Read failed" + std::string(Dash) + "text area unchanged";
}

std::string TMainState::SaveQuestion() const {
    if (FLastFailed)
        return "The last read failed: the file will hold the " + Lines(FShownLines.Count()) +
               " of the read before. Save them?";
    if (!FShownWhole)
        return "The last read was cancelled: the file will hold only the " + Lines(FShownLines.Count()) +
               " read. Save them?";
    return {};
}

void TMainState::Cleared() {
    // The journal is empty now: no sale of it is missing from the text area.
    FClearedSince = true;
    FStatus = "EKL cleared";
}

std::string TMainState::ArchiveCaption() const { return "Archive EKL - " + EcrName(FEcr); }

std::string TMainState::ArchiveQuestion(const std::string& fileUtf8) const {
    return "Export the EKL of " + EcrName(FEcr) + " into " + fileUtf8 + " and clear it?";
}

std::string TMainState::ArchiveReport(const std::string& fileUtf8, const TArchiveEnd& end) const {
    std::string failure;
    if (end.ServerErrorCode != 0) AppendCp1251ToUtf8(failure, end.Failure);
    else failure = end.Failure;
    // The system's messages break their lines with CR LF: one line here.
    for (std::size_t at; (at = failure.find("\r\n")) != std::string::npos;) failure.replace(at, 2, " ");
    const std::string ekl = "The EKL of " + EcrName(FEcr);
    if (!end.Exported) {
        if (end.Cancelled) return "Archive cancelled: nothing was cleared.";
        return "Nothing was cleared: " + failure;
    }
    if (end.Failure.empty() && !end.Cancelled) return ekl + " is exported into " + fileUtf8 + " and cleared.";
    const std::string why = end.Cancelled ? std::string("cancelled") : failure;
    // The server never answered the clear: it may have acted on it all the same.
    if (end.ClearSent && end.ServerErrorCode == 0)
        return ekl + " is exported into " + fileUtf8 +
               "; the clear was sent but not answered, so the EKL may or may not have been cleared (" + why + ").";
    return ekl + " is exported into " + fileUtf8 + ", but not cleared (" + why + ").";
}

TArchiveEnd TMainState::Archive(const std::string& path, TJournalEncoding encoding, std::string_view lineEnd,
                                const TRunUnderDialog& run) {
    TArchiveEnd end;
    // The sink outlives the job, whose worker writes through it.
    std::optional<TEcrArchiveFile> sink;
    try {
        sink.emplace(path, encoding, lineEnd);
    } catch (const Exception& e) {  // refused before the job: EArchiveRefused, EFileBusy, EFileError
        end.Failure = e.Message();
    }
    TEcrArchiveEKLThread job;
    if (sink) {
        job.Ecr = FEcr;
        job.Sink = &*sink;
        try {
            run(job, ArchiveCaption());
        } catch (const Exception& e) {
            end.Failure = e.Message();
            end.ServerErrorCode = job.ServerErrorCode;
        }
    }
    // A later placement that failed leaves FILE without this run's last lines.
    end.Exported = job.Exported && !(sink && sink->Failed);
    end.ClearSent = job.ClearSent;
    end.Cancelled = job.Terminated() && end.Failure.empty();
    if (end.Exported) {
        ReadEnded(TReadEnd::Whole, std::move(job.Lines));
        if (end.Cleared()) Cleared();
    }
    return end;
}
