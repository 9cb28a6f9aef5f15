#pragma once
// Where ekl archive puts the journal: the archive job's sink, over the output file
// of ekl read. Stage and Commit run on the job's worker while the main thread
// waits for it; Failed is read by the main thread after WaitFor.

#include <mutex>
#include <string>

#include "cli/EklOutputFile.h"
#include "jobs/EcrArchiveEKLThread.h"

class TEklArchiveOutput final : public TEcrArchiveSink {
public:
    // Locks path at once and makes the temporary file where it can, so that a
    // folder that cannot take it fails before anything is asked of the server.
    // Throws EEklOutput, also for a path that exists and is not a regular file
    // (what is written there cannot be read back) and for one that holds an
    // earlier export, which is never replaced. raw: the bytes as sent, as ekl
    // read --raw.
    TEklArchiveOutput(const std::string& path, bool raw);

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
    TEklOutputFile FFile;
    const bool FRaw;
};
