#pragma once
// The archive job's sink over a file, for every program that archives (ekl
// archive, the window's Archive EKL): the journal's text (JournalFileText),
// made in pieces and each checked to convert back to the bytes received,
// staged in a temporary file beside the file, flushed and read back piece by
// piece (never whole in memory), then put in its place, read-only, by
// the durable placement of platform/Files that replaces nothing but an empty
// FILE or its own export, under its lock against a second writer. A file that
// holds anything is an earlier export whose sales may be in no journal any
// more: it is refused, never replaced.
//
// Threads: made and discarded by the main thread; Stage and Commit run on the
// job's worker while the main thread waits for it; Failed is read by the main
// thread after WaitFor.

#include <mutex>
#include <string>
#include <string_view>

#include "jobs/EcrArchiveEKLThread.h"
#include "jobs/JournalFileText.h"
#include "platform/Exception.h"
#include "platform/Files.h"

// A file the archive will not write: not a regular file, or one with an
// earlier export in it.
class EArchiveRefused : public Exception {
public:
    using Exception::Exception;
};

class TEcrArchiveFile final : public TEcrArchiveSink {
public:
    // Locks path at once and makes the temporary file where it can, so that a
    // folder that cannot take it fails before anything is asked of the server.
    // Throws EArchiveRefused, EFileBusy (another writes it) or EFileError.
    TEcrArchiveFile(const std::string& path, TJournalEncoding encoding, std::string_view lineEnd);

    void Stage(const TStringList& lines) override;
    void Commit() override;
    // Removes the temporary file unless the worker is inside the file system right
    // now; for a caller that must leave while the worker still runs. Main thread.
    void Discard() noexcept;

    bool Failed = false;  // a Stage or Commit has failed; worker, main after WaitFor

private:
    // Held by the worker in Stage and Commit; Discard only tries it, so a worker
    // blocked on a slow disk is never waited for and never has the file taken away.
    std::mutex FLock;
    const std::string FPath;
    TReplacedFile FFile;
    const TJournalEncoding FEncoding;
    const std::string FLineEnd;
};
