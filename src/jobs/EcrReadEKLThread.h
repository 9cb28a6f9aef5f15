#pragma once
// The read job on the register Ecr: reads its EKL into Lines, up to MaxLines lines, or
// hands each line to Sink instead (a count, a file, a hash).
// Threads as for every job (EcrThreads.h); Lines and Sink are written by the
// worker and read by the main thread only after WaitFor.

#include <cstddef>

#include "jobs/EcrJournalReader.h"
#include "jobs/EcrLineSink.h"
#include "jobs/EcrThreads.h"
#include "text/StringList.h"

class TEcrReadEKLThread : public TEcrInLineThread {
public:
    TEcrReadEKLThread() = default;
    ~TEcrReadEKLThread() override;

    static constexpr std::size_t DefaultMaxLines = TEcrJournalReader::DefaultMaxLines;

    TStringList Lines;  // the EKL lines read so far, in order (none with a Sink)
    std::size_t MaxLines = DefaultMaxLines;  // set before Resume
    TEcrLineSink* Sink = nullptr;            // set before Resume; not owned

protected:
    void Run() override;
};
