#include "cli/EklArchive.h"

#include <optional>

#include "cli/EklCommands.h"
#include "cli/EklExitStatus.h"
#include "cli/EklProgress.h"
#include "jobs/EcrArchiveFile.h"
#include "platform/LineEnd.h"
#include "platform/StandardStreams.h"
#include "protocol/EcrSrvConstants.h"

int RunEklArchive(const TEklOptions& options) {
    // Nothing reaches the server, and no file is made, before the answer.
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
    std::optional<TEcrArchiveFile> output;
    try {
        // The text of ekl read: UTF-8 with the system's line end, or with --raw
        // the bytes with CR LF.
        output.emplace(options.OutputFile, options.Raw ? TJournalEncoding::Cp1251 : TJournalEncoding::Utf8,
                       options.Raw ? std::string_view("\r\n") : SystemLineEnd);
    } catch (const Exception& e) {  // EArchiveRefused, EFileBusy, EFileError
        EklReport(e.Message());
        EklReport("EKL not cleared");
        return EklExit::Output;
    }
    TEklProgress progress(!options.Quiet && !options.Trace);
    TEcrArchiveEKLThread job;
    job.Sink = &*output;
    if (options.MaxLines != 0) job.MaxLines = options.MaxLines;
    // Lines may be read here: the worker waits inside SetStatus meanwhile.
    if (progress.On())
        job.OnStatus = [&](TEcrBaseThread*, const std::string& text) {
            progress.Show(text, static_cast<long>(job.Lines.Count()));
        };
    const int status = RunEklCommandJob(job, options, progress);
    if (status == EklExit::Ok) return status;
    if (!job.Exported) {
        EklReport("EKL not cleared");
        return output->Failed ? EklExit::Output : status;
    }
    // The server never answered the clear: it may have acted on it all the same.
    if (job.ClearSent && status != EklExit::ServerError)
        EklReport("EKL exported to " + options.OutputFile +
                  "; the clear was sent but not answered: the EKL may or may not have been cleared");
    else
        EklReport("EKL exported to " + options.OutputFile + ", not cleared");
    return EklExit::NotCleared;
}
