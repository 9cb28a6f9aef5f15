#include "cli/EklArchive.h"

#include <chrono>
#include <optional>

#include "cli/EklCommands.h"
#include "cli/EklDatedName.h"
#include "cli/EklExitStatus.h"
#include "cli/EklOutputFile.h"
#include "cli/EklProgress.h"
#include "cli/EklRunLog.h"
#include "cli/EklStop.h"
#include "jobs/EcrArchiveChecksum.h"
#include "jobs/EcrArchiveFile.h"
#include "platform/Files.h"
#include "platform/LineEnd.h"
#include "platform/NewFiles.h"
#include "platform/StandardStreams.h"
#include "platform/SystemLog.h"
#include "protocol/EcrSrvConstants.h"
#include "transport/BlockSocket.h"

namespace {

// A name taken with --output-dir that ends up with no export in it goes again,
// so a failed run leaves no empty file that looks like a night's export.
struct TClaimedName {
    std::string Path;  // empty: the name was given with -o
    bool Keep = false;
    ~TClaimedName() {
        if (!Path.empty() && !Keep) RemoveEmptyFile(Path);
    }
};

// The archive itself; record gets what the run did. options.OutputFile becomes
// the name taken with --output-dir.
int Archive(TEklOptions& options, TEklRunRecord& record, std::chrono::system_clock::time_point started) {
    // Declared first, so that a name taken below is given up while its lock
    // still holds.
    std::optional<TEcrArchiveFile> output;
    std::optional<TEcrArchiveChecksum> checksum;
    TClaimedName claimed;
    // A refusal below never reaches the server: the journal stays as it was.
    record.Cleared = false;
    if (!options.OutputDir.empty()) {
        try {
            claimed.Path = options.OutputFile = EklClaimDatedFile(options.OutputDir, options.Ecr, LocalTimeOf(started));
        } catch (const EEklOutput& e) {
            EklReport(e.Message());
            EklReport("EKL not cleared");
            return EklExit::Output;
        }
    }
    record.File = options.OutputFile;
    // Nothing reaches the server, and no file is made (a name taken above goes
    // again), before the answer.
    if (!options.Yes) {
        if (!IsConsole(0)) {
            EklReport("refusing to archive without confirmation: no terminal to ask on; pass --yes to "
                      "export and clear");
            return EklExit::Usage;
        }
        if (!EklConfirm("Export and clear the EKL of " + EcrName(options.Ecr) + " into " + options.OutputFile + "? [y/N] ")) {
            EklReport("EKL not cleared");
            return EklExit::Ok;
        }
    }
    try {
        // The text of ekl read: UTF-8 with the system's line end, or with --raw
        // the bytes with CR LF.
        output.emplace(options.OutputFile, options.Raw ? TJournalEncoding::Cp1251 : TJournalEncoding::Utf8,
                       options.Raw ? std::string_view("\r\n") : SystemLineEnd);
        // The log wants the export's size and SHA-256 even without FILE.sha256.
        if (options.Checksum || !options.LogFile.empty())
            checksum.emplace(*output, options.OutputFile, options.Checksum);
    } catch (const Exception& e) {  // EArchiveRefused, EFileBusy, EFileError
        EklReport(e.Message());
        EklReport("EKL not cleared");
        return EklExit::Output;
    }
    TEklProgress progress(!options.Quiet && !options.Trace);
    TEcrArchiveEKLThread job;
    job.Sink = checksum ? static_cast<TEcrArchiveSink*>(&*checksum) : &*output;
    if (options.MaxLines != 0) job.MaxLines = options.MaxLines;
    // Lines may be read here: the worker waits inside SetStatus meanwhile.
    if (progress.On())
        job.OnStatus = [&](TEcrBaseThread*, const std::string& text) {
            progress.Show(text, static_cast<long>(job.Lines.Count()));
        };
    const int status = RunEklCommandJob(job, options, progress);
    // A placement that failed after an earlier one leaves FILE with what another
    // put there, or without this run's last lines: nothing of this run to name.
    const bool exported = job.Exported && !output->Failed && !(checksum && checksum->Failed);
    record.Lines = job.Lines.Count();
    record.Exported = claimed.Keep = exported;
    if (checksum && exported) {
        record.Sha256 = checksum->Sha256;
        record.Bytes = checksum->Bytes;
    }
    // The name a run chose for itself is what a script or a person needs next.
    if (exported && !claimed.Path.empty()) WriteMessage(1, claimed.Path + "\n");
    if (status == EklExit::Ok) {
        record.Cleared = true;
        return status;
    }
    if (!exported) {
        EklReport("EKL not cleared");
        return output->Failed || (checksum && checksum->Failed) ? EklExit::Output : status;
    }
    // The server never answered the clear: it may have acted on it all the same.
    if (job.ClearSent && status != EklExit::ServerError) {
        record.Cleared.reset();
        EklReport("EKL exported to " + options.OutputFile +
                  "; the clear was sent but not answered: the EKL may or may not have been cleared");
    } else {
        EklReport("EKL exported to " + options.OutputFile + ", not cleared");
    }
    return EklExit::NotCleared;
}

}  // namespace

int RunEklArchive(const TEklOptions& given) {
    const auto started = std::chrono::system_clock::now();
    TEklOptions options = given;
    TEklKeptReports kept;
    // The log is opened before anything else happens, so that a run whose log
    // cannot be written stops while stopping costs nothing.
    std::optional<TEklRunLog> log;
    if (!options.LogFile.empty()) {
        try {
            log.emplace(options.LogFile);
        } catch (const EFileError& e) {
            EklReport(e.Message());
            EklReport("EKL not cleared");
            return EklExit::Output;
        }
    }
    TEklRunRecord record;
    record.Start = LocalTimeOf(started);
    record.Command = "archive";
    record.Ecr = options.Ecr;
    record.Server = options.Host + ":" + std::to_string(options.Port);
    int status = EklExit::ServerError;
    // What main would report, here, so that the log has a line for it too.
    try {
        status = Archive(options, record, started);
    } catch (const EEklCancelled& e) {
        EklReport(e.Message());
        status = EklExit::Cancelled;
    } catch (const EEklOutput& e) {
        EklReport(e.Message());
        status = EklExit::Output;
    } catch (const EBlockSockException& e) {
        EklReport(e.Message());
        status = EklExit::Connection;
    } catch (const std::exception& e) {
        EklReport(e.what());
        status = EklExit::ServerError;
    }
    record.End = LocalTimeOf(std::chrono::system_clock::now());
    record.Status = status;
    record.Messages = kept.Messages;
    const std::string ended = "exit status " + std::to_string(status) + " (" + std::string(EklExit::Meaning(status)) + ")";
    if (log) {
        try {
            log->Write(record);
        } catch (const EFileError& e) {
            // What the run did to the journal stands; the status says that.
            EklReport(e.Message() + "; the run's " + ended + " stands");
        }
    }
    const std::string summary = "archive of " + EcrName(options.Ecr) +
                                (record.File.empty() ? std::string() : " into " + record.File) + " ended with " + ended;
    EklJournalSummary(summary, status == EklExit::Ok);
    // Windows' Event Log: the summary and what went wrong, for a run that no
    // one watched.
    std::string report = summary;
    for (const std::string& message : record.Messages) report += "\n" + message;
    if (!ReportToSystemLog(status == EklExit::Ok, report)) EklReport("the Event Log did not take the report of this run");
    return status;
}
