#include "window/MainState.h"

#include <chrono>
#include <optional>

#include "jobs/EcrArchiveEKLThread.h"
#include "jobs/EcrArchiveFile.h"
#include "jobs/EcrClearEKLThread.h"
#include "jobs/EcrReadEKLThread.h"
#include "jobs/JournalFileName.h"
#include "platform/LocalTime.h"
#include "window/DisplayText.h"
#include "window/JobFailure.h"
#include "window/JournalOpen.h"
#include "window/JournalSave.h"
#include "window/WindowTexts.h"

namespace {

constexpr std::u16string_view Dash = u" \u2014 ";

std::u16string Ascii(std::string_view text) { return WideDisplayText(text); }

std::u16string Lines(std::size_t n) { return Ascii(GroupedNumber(n) + (n == 1 ? " line" : " lines")); }

// The system's messages break their lines with CR LF: one line here.
std::u16string OneLine(std::u16string text) {
    for (std::size_t at; (at = text.find(u"\r\n")) != std::u16string::npos;) text.replace(at, 2, u" ");
    return text;
}

// Runs job under run: how it ended, a failure before it ran (the dialog's) as
// Failed.
TEcrJobEnd RunJob(const TRunUnderDialog& run, TEcrInLineThread& job, const std::string& caption) {
    try {
        run(job, caption);
    } catch (const Exception& e) {
        if (!job.FatalError) return {TEcrEnd::Failed, e.Message()};
    } catch (const std::exception& e) {
        if (!job.FatalError) return {TEcrEnd::Failed, e.what()};
    }
    return job.End();
}

// end's failure explained, empty for none.
std::u16string FailureOf(const TEcrInLineThread& job, const TEcrJobEnd& end) {
    return end.IsFailure() ? JobFailureMessage(job, end) : std::u16string();
}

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
std::u16string TMainState::ClearQuestion() const {
    const std::u16string question = WideDisplayText(::ClearQuestion(FEcr, WholeShown()));
    // The text area then holds no read of the register at all.
    if (!FOpenedFile.empty())
        return u"The text area shows the file " + FOpenedFile + u", not the EKL of " + Ascii(EcrName(FEcr)) + u". " +
               question;
    return question;
}

TJobEnd TMainState::Open(const std::string& path, std::u16string_view file) {
    TOpenedJournal opened;
    try {
        opened = OpenJournalFile(path);
    } catch (const Exception& e) {
        // The file system's messages and the path are UTF-8.
        FStatus = u"Open failed" + std::u16string(Dash) + u"text area unchanged";
        return {.Box = {TBoxKind::Error, FailureBoxText(WideUtf8Text(e.Message()))}};
    }
    FShownLines = std::move(opened.Lines);
    FHasShownLines = true;
    FShownWhole = true;  // the file is whole; Save asks nothing
    FLastFailed = false;
    FOpenedFile = std::u16string(file);
    FStatus = Lines(FShownLines.Count()) + u" opened from " + FOpenedFile;
    return {.Fill = true, .Box = {}};
}

void TMainState::Print(const TPrintLines& print) {
    std::size_t pages = 0;
    try {
        pages = print(FShownLines, PrintTitle());
    } catch (...) {
        FStatus = u"Print failed";
        throw;
    }
    FStatus = Lines(FShownLines.Count()) + u" printed on " + Ascii(GroupedNumber(pages)) + (pages == 1 ? u" page" : u" pages");
}

std::u16string TMainState::OpenedFileName() const {
    const std::size_t slash = FOpenedFile.find_last_of(u"/\\");
    return slash == std::u16string::npos ? FOpenedFile : FOpenedFile.substr(slash + 1);
}

std::u16string TMainState::PrintTitle() const {
    return FOpenedFile.empty() ? u"EKL of " + Ascii(EcrName(FEcr)) : OpenedFileName();
}

std::u16string TMainState::Title() const {
    const std::u16string title = MainTitle(FEcr);
    if (FOpenedFile.empty()) return title;
    return OpenedFileName() + u" (read-only)" + std::u16string(Dash) + title;
}

void TMainState::ReadEnded(TEcrEnd end, TStringList lines) {
    switch (end) {
    case TEcrEnd::Completed:
    case TEcrEnd::Cancelled:
    case TEcrEnd::TimedOut:
        break;
    case TEcrEnd::ConnectionFailed:
    case TEcrEnd::ServerError:
    case TEcrEnd::Failed:
        return ReadFailed();
    }
    FShownLines = std::move(lines);
    FHasShownLines = true;
    FOpenedFile.clear();
    FLastFailed = false;
    FClearedSince = false;
    FShownWhole = end == TEcrEnd::Completed;
    const std::u16string count = Lines(FShownLines.Count());
    FStatus = FShownWhole ? count + u" read" : count + std::u16string(Dash) + u"read cancelled";
}

void TMainState::ReadFailed() {
    FLastFailed = true;
    FClearedSince = false;
    FStatus = u"Read failed" + std::u16string(Dash) + u"text area unchanged";
}

TJobEnd TMainState::Read(const TRunUnderDialog& run) {
    TEcrReadEKLThread job;
    job.Ecr = FEcr;
    // The journal shown, read again, takes no memory twice (unchanged meanwhile:
    // the dialog is modal).
    job.Lines.ShareEqualLines(FShownLines);
    const TEcrJobEnd end = RunJob(run, job, ReadCaption());
    if (end.IsFailure()) {
        ReadFailed();
        return {.Box = {TBoxKind::Error, FailureBoxText(JobFailureMessage(job, end))}};
    }
    // A job stopped before its end was cancelled: what it read is a part.
    ReadEnded(end.How, std::move(job.Lines));
    return {.Fill = true, .Box = {}};
}

TJobEnd TMainState::Clear(const TAskYesNo& ask, const TRunUnderDialog& run) {
    if (!ask(ClearQuestion())) return {};
    TEcrClearEKLThread job;
    job.Ecr = FEcr;
    const TEcrJobEnd end = RunJob(run, job, ClearCaption());
    const std::u16string failure = FailureOf(job, end);
    const std::u16string ekl = u"the EKL of " + Ascii(EcrName(FEcr));
    // Only an answer of the server says for sure that the request did nothing.
    const bool unsure = job.ClearSent && end.ServerErrorCode == 0;
    const std::u16string unsureText = std::u16string(MayOrMayNotCleared);
    if (end.How == TEcrEnd::Completed) {
        Cleared();
        return {};
    }
    if (end.Stopped()) {
        if (!unsure) {
            FStatus = u"Clear cancelled" + std::u16string(Dash) + u"EKL not cleared";
            return {};
        }
        FStatus = u"Clear cancelled" + std::u16string(Dash) + u"the EKL " + unsureText;
        return {.Box = {TBoxKind::Warning, u"The clear was cancelled after its request went out: " + ekl + u" " +
                                               unsureText + u". Read EKL shows what it still holds."}};
    }
    if (!unsure) {
        FStatus = u"Clear failed" + std::u16string(Dash) + u"EKL not cleared";
        return {.Box = {TBoxKind::Error, FailureBoxText(failure)}};
    }
    FStatus = u"Clear failed" + std::u16string(Dash) + u"the EKL " + unsureText;
    return {.Box = {TBoxKind::Error, FailureBoxText(failure) + u"\r\nThe clear request went out unanswered: " + ekl +
                                         u" " + unsureText + u"."}};
}

std::u16string TMainState::SaveQuestion() const {
    if (FLastFailed)
        return u"The last read failed: the file will hold the " + Lines(FShownLines.Count()) +
               u" of the read before. Save them?";
    if (!FShownWhole)
        return u"The last read was cancelled: the file will hold only the " + Lines(FShownLines.Count()) +
               u" read. Save them?";
    return {};
}

std::string TMainState::SaveCaption() const { return ::SaveCaption(FEcr); }

TJobBox TMainState::Save(const std::string& path, std::u16string_view file, TJournalEncoding encoding,
                         std::string_view utf8LineEnd, const TRunUnderDialog& run) {
    TJournalSaveThread job(path, FShownLines, encoding, utf8LineEnd);
    try {
        run(job, SaveCaption());
    } catch (const Exception& e) {
        // The file system's messages name the file in UTF-8.
        FStatus = u"Save failed" + std::u16string(Dash) + u"nothing written";
        return {TBoxKind::Error, FailureBoxText(WideUtf8Text(e.Message()))};
    }
    if (!job.Placed) {
        FStatus = u"Save cancelled" + std::u16string(Dash) + u"nothing written";
        return {};
    }
    FStatus = Lines(FShownLines.Count()) + u" saved into " + std::u16string(file);
    return {};
}

std::u16string TMainState::ShowingStatus(double part) const {
    const int percent = static_cast<int>(part * 100);
    return u"Showing " + Lines(FShownLines.Count()) + u"\u2026 " + Ascii(std::to_string(percent)) + u"%";
}

void TMainState::Cleared() {
    // The journal is empty now: no sale of it is missing from the text area.
    FClearedSince = true;
    FStatus = u"EKL cleared";
}

std::string TMainState::ArchiveCaption() const { return "Archive EKL - " + EcrName(FEcr); }

std::u16string TMainState::SuggestedFileName() const {
    return WideUtf8Text(DatedJournalFileName(FEcr, LocalTimeOf(std::chrono::system_clock::now())));
}

std::u16string TMainState::ArchiveQuestion(std::u16string_view file) const {
    return u"Export the EKL of " + Ascii(EcrName(FEcr)) + u" into " + std::u16string(file) + u" and clear it?";
}

std::u16string TMainState::ArchiveReport(std::u16string_view fileView, const TArchiveEnd& end) const {
    const std::u16string failure = OneLine(end.Failure), file(fileView);
    const std::u16string ekl = u"The EKL of " + Ascii(EcrName(FEcr));
    if (!end.Exported) {
        if (end.Job.Stopped()) return u"Archive cancelled: nothing was cleared.";
        return u"Nothing was cleared: " + failure;
    }
    if (end.Cleared()) return ekl + u" is exported into " + file + u" and cleared.";
    const std::u16string why = end.Job.Stopped() ? std::u16string(u"cancelled") : failure;
    // The server never answered the clear: it may have acted on it all the same.
    if (end.ClearSent && end.Job.ServerErrorCode == 0)
        return ekl + u" is exported into " + file + u"; the clear was sent but not answered, so the EKL " +
               std::u16string(MayOrMayNotCleared) + u" (" + why + u").";
    return ekl + u" is exported into " + file + u", but not cleared (" + why + u").";
}

TJobEnd TMainState::Archive(const std::string& path, std::u16string_view file, TJournalEncoding encoding,
                            std::string_view lineEnd, const TAskYesNo& ask, const TRunUnderDialog& run,
                            TArchiveEnd* ended) {
    TArchiveEnd end;
    // The sink outlives the job, whose worker writes through it.
    std::optional<TEcrArchiveFile> sink;
    try {
        sink.emplace(path, encoding, lineEnd);
    } catch (const Exception& e) {  // refused before the question: EArchiveRefused, EFileBusy, EFileError
        end.Job = {TEcrEnd::Failed, e.Message()};
        end.Failure = WideUtf8Text(e.Message());
    }
    if (sink) {
        end.Asked = true;
        // No means no job: nothing changed, so the status stays.
        if (!ask(ArchiveQuestion(file))) {
            if (ended) *ended = end;
            return {};
        }
    }
    TEcrArchiveEKLThread job;
    if (sink) {
        job.Ecr = FEcr;
        job.Sink = &*sink;
        job.Lines.ShareEqualLines(FShownLines);  // as a read's
        end.Job = RunJob(run, job, ArchiveCaption());
        end.Failure = FailureOf(job, end.Job);
    }
    // A later placement that failed leaves FILE without this run's last lines.
    end.Exported = job.Exported && !(sink && sink->Failed);
    end.ClearSent = job.ClearSent;
    TJobEnd shown;
    if (end.Exported) {
        ReadEnded(TEcrEnd::Completed, std::move(job.Lines));
        shown.Fill = true;
    }
    const std::u16string lines = Lines(FShownLines.Count());
    if (end.Cleared()) {
        Cleared();
        FStatus = lines + u" exported" + std::u16string(Dash) + u"EKL cleared";
    } else if (!end.Exported) {
        FStatus = (end.Job.Stopped() ? u"Archive cancelled" : u"Archive failed") + std::u16string(Dash) +
                  u"nothing cleared";
    } else if (end.ClearSent && end.Job.ServerErrorCode == 0) {
        FStatus = lines + u" exported" + std::u16string(Dash) + u"the EKL " + std::u16string(MayOrMayNotCleared);
    } else {
        FStatus = lines + u" exported" + std::u16string(Dash) + u"EKL not cleared";
    }
    shown.Box = {end.Cleared() ? TBoxKind::Information : TBoxKind::Warning, ArchiveReport(file, end)};
    if (ended) *ended = end;
    return shown;
}
