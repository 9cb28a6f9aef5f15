#pragma once
// The archive's sink with the SHA-256 of the file it put in place: a sink
// around another (the file sink, EcrArchiveFile) whose Commit, once the inner
// sink has put the file in place, reads the file back from disk, hashes it
// (platform/Sha256) and, when asked to, writes FILE.sha256 beside it in the
// form "sha256sum -c" checks, durably (platform/Files' replace), so both are
// on disk before the job sends its clear. A failure there fails the Commit,
// and the job then clears nothing.
//
// Threads: made by the main thread; Stage and Commit on the job's worker while
// the main thread waits; the results are read by the main thread after WaitFor.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "jobs/EcrArchiveEKLThread.h"
#include "platform/Files.h"

class TEcrArchiveChecksum final : public TEcrArchiveSink {
public:
    // path is the file the inner sink puts in place. With writeFile, locks
    // path + ".sha256" at once (as the file sink locks path), so that a name
    // that cannot take it fails before anything is asked of the server.
    // Throws EFileBusy or EFileError.
    TEcrArchiveChecksum(TEcrArchiveSink& inner, std::string path, bool writeFile);

    void Stage(const TStringList& lines) override;
    void Commit() override;

    // After a Commit that succeeded: the file's SHA-256 as hex and its size.
    std::string Sha256;
    std::uint64_t Bytes = 0;
    bool Failed = false;  // the hash or FILE.sha256 failed (not the inner sink)

private:
    TEcrArchiveSink& FInner;
    const std::string FPath;
    std::optional<TReplacedFile> FFile;  // FILE.sha256, with writeFile
};

// The line of "sha256sum -c" for a file of that name (its last part): the hex
// digest, two spaces, the name, "\n"; a name with "\", LF or CR is written as
// sha256sum writes it, with a leading "\" and those escaped. Pure; any thread.
std::string Sha256SumLine(std::string_view hex, std::string_view fileName);
