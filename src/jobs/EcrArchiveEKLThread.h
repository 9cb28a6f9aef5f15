#pragma once
// The archive job on the register Ecr: reads the whole EKL, has the sink write, verify
// and durably place it, looks at the end of the EKL once more (again after each
// new placement while it grows), and only then clears the EKL, all on one
// connection that holds the SET from start to end. A stop, or any failure,
// before the clear request clears nothing.
//
// Threads as for every job (EcrThreads.h). Sink is called on the worker only.
// Lines, Exported and ClearSent are written by the worker and read by the main
// thread only after WaitFor (Lines also inside OnStatus, while the worker waits).

#include "jobs/EcrJournalReader.h"
#include "jobs/EcrThreads.h"
#include "text/StringList.h"

// Where the archive job keeps what it read; the job itself owns no file. Both
// calls run on the job's worker and raise on any failure.
class TEcrArchiveSink {
public:
    virtual ~TEcrArchiveSink() = default;
    // Writes lines to a temporary place, flushed to disk and read back; raises
    // unless they read back exactly. A later call replaces what an earlier wrote.
    virtual void Stage(const TStringList& lines) = 0;
    // Puts the last staged lines in place for good; after a later Stage, in place
    // of what it put there before (and of nothing else).
    virtual void Commit() = 0;
};

class TEcrArchiveEKLThread : public TEcrInLineThread {
public:
    // How often the end of the EKL is asked for again before a journal that keeps
    // growing fails the job.
    static constexpr int MaxEndChecks = 4;

    TEcrArchiveEKLThread() = default;
    ~TEcrArchiveEKLThread() override;

    TEcrArchiveSink* Sink = nullptr;  // set before Resume; not owned
    TStringList Lines;                // the EKL lines read so far, in order
    std::size_t MaxLines = TEcrJournalReader::DefaultMaxLines;  // set before Resume
    bool Exported = false;            // the sink has put the lines in place
    bool ClearSent = false;           // the clear request has gone to the server

protected:
    void Run() override;
};
