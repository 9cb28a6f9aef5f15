#include "cli/EklCommands.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <utility>

#include "cli/EklArchive.h"
#include "cli/EklDatedName.h"
#include "cli/EklExitStatus.h"
#include "cli/EklJobRunner.h"
#include "cli/EklOutputFile.h"
#include "cli/EklProgress.h"
#include "cli/EklStop.h"
#include "cli/EklText.h"
#include "cli/EklTrace.h"
#include "jobs/EcrClearEKLThread.h"
#include "jobs/EcrJobFailure.h"
#include "jobs/EcrReadEKLThread.h"
#include "platform/Files.h"
#include "platform/LocalTime.h"
#include "platform/NewFiles.h"
#include "platform/StandardStreams.h"
#include "platform/SystemLog.h"
#include "protocol/EcrSrvConstants.h"
#include "text/VisibleText.h"

namespace {

bool ConfirmClear(std::uint8_t ecr) { return EklConfirm("Clear the EKL of " + EcrName(ecr) + "? [y/N] "); }

void ReportTimeout(const TEklOptions& options) {
    EklReport("timed out after " + std::to_string(options.TimeoutSeconds) + " s");
}

}  // namespace

int RunEklCommandJob(TEcrInLineThread& job, const TEklOptions& options, TEklProgress& progress) {
    job.Endpoint.Host = options.Host;
    job.Endpoint.Port = options.Port;
    job.Ecr = options.Ecr;
    if (options.Trace) job.Commands.Client.SetObserver(EklTraceObserver());

    const TEcrJobEnd end =
        RunEklJob(job, options.TimeoutSeconds, progress.On() ? [&] { progress.Refresh(); } : std::function<void()>());
    progress.Clear();

    switch (end.How) {
    case TEcrEnd::Completed:
        return EklExit::Ok;
    case TEcrEnd::Cancelled:
        EklReport("cancelled");
        return EklExit::Cancelled;
    case TEcrEnd::TimedOut:
        ReportTimeout(options);
        return EklExit::Timeout;
    case TEcrEnd::ConnectionFailed:
    case TEcrEnd::ServerError:
    case TEcrEnd::Failed:
        break;
    }
    // The message may carry the server's bytes: shown, never obeyed.
    EklReport(VisibleText(EklOneLine(ExplainedJobFailure(job, end))));
    return end.How == TEcrEnd::ConnectionFailed ? EklExit::Connection : EklExit::ServerError;
}

namespace {

// How long the Ctrl-C handler's stop may lag behind the read it ended.
constexpr std::chrono::milliseconds ConfirmStopGrace{250};

}  // namespace

bool EklConfirm(std::string_view question) {
    WriteMessage(2, question);
    try {
        // A terminal hands over whole lines: once there is input, getline does not
        // wait. (A Windows console is signalled by any input: the read waits for the
        // line, and a Ctrl-C ends it.)
        EklWaitFor(0, StopRequest::TDirection::In);
        std::string answer;
        const bool answered = static_cast<bool>(std::getline(std::cin, answer));
        // A Ctrl-C ends a Windows console's read at once, while the stop is
        // recorded by a handler on a thread of its own, maybe a little later:
        // an ended or empty read waits briefly for it before it counts as No.
        if (!answered || answer.empty()) StopRequest::Pause(ConfirmStopGrace);
        if (EklStopRequested()) throw EEklCancelled();
        return answered && (answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "YES");
    } catch (const EEklCancelled&) {
        WriteMessage(2, "\n");  // the "ekl: cancelled" goes below the question
        throw;
    }
}

namespace {

TEklKeptReports* KeptReports = nullptr;  // main thread only

// The syslog priority that journald reads at the start of a line, or nothing.
std::string Priority(bool error) {
    static const bool journal = StderrIsJournal();
    return journal ? (error ? "<3>" : "<6>") : "";
}

}  // namespace

TEklKeptReports::TEklKeptReports() { KeptReports = this; }
TEklKeptReports::~TEklKeptReports() { KeptReports = nullptr; }

void EklReport(std::string_view message) {
    const std::string line = EklOneLine(message);
    if (KeptReports) KeptReports->Messages.push_back(line);
    WriteMessage(2, Priority(true) + "ekl: " + line + "\n");
}

void EklJournalSummary(std::string_view message, bool success) {
    if (!Priority(true).empty()) WriteMessage(2, Priority(!success) + "ekl: " + EklOneLine(message) + "\n");
}

namespace {

int Read(const TEklOptions& options) {
    // --timeout bounds the whole run, the wait for a FIFO's reader included.
    const TDeadline deadline = options.TimeoutSeconds == 0
                                   ? NoDeadline
                                   : std::chrono::steady_clock::now() + std::chrono::seconds(options.TimeoutSeconds);
    TEklOutputFile output(options.OutputFile == EklStandardOutput ? std::string() : options.OutputFile);
    TEklProgress progress(!options.Quiet && !options.Trace);
    TEcrReadEKLThread job;
    if (options.MaxLines != 0) job.MaxLines = options.MaxLines;
    // Lines may be read here: the worker waits inside SetStatus meanwhile. Without
    // a progress line no status crosses to this thread: each one would cost the
    // worker a wait for the main thread on every request.
    if (progress.On())
        job.OnStatus = [&](TEcrBaseThread*, const std::string& text) {
            progress.Show(text, static_cast<long>(job.Lines.Count()));
        };
    if (const int status = RunEklCommandJob(job, options, progress)) return status;
    try {
        output.Commit(options.Raw ? EklRawText(std::move(job.Lines)) : EklUtf8Text(std::move(job.Lines)), deadline);
    } catch (const EEklTimedOut&) {
        ReportTimeout(options);
        return EklExit::Timeout;
    }
    return EklExit::Ok;
}

}  // namespace

int RunEklRead(const TEklOptions& options) {
    if (options.OutputDir.empty()) return Read(options);
    TEklOptions dated = options;
    dated.OutputFile = EklClaimDatedFile(options.OutputDir, options.Ecr, LocalTimeOf(std::chrono::system_clock::now()));
    int status = EklExit::Output;
    try {
        status = Read(dated);
    } catch (...) {
        RemoveEmptyFile(dated.OutputFile);
        throw;
    }
    // A failed read leaves no empty file that looks like a journal.
    if (status != EklExit::Ok) RemoveEmptyFile(dated.OutputFile);
    else WriteMessage(1, dated.OutputFile + "\n");
    return status;
}

int RunEklClear(const TEklOptions& options) {
    // Nothing reaches the server before the answer.
    if (!options.Yes) {
        if (!IsConsole(0)) {
            EklReport("refusing to clear without confirmation: no terminal to ask on; pass --yes to clear");
            return EklExit::Usage;
        }
        if (!ConfirmClear(options.Ecr)) {
            EklReport("EKL not cleared");
            return EklExit::Ok;
        }
    }
    TEklProgress progress(!options.Quiet && !options.Trace);
    TEcrClearEKLThread job;
    if (progress.On()) job.OnStatus = [&](TEcrBaseThread*, const std::string& text) { progress.Show(text, -1); };
    return RunEklCommandJob(job, options, progress);
}
