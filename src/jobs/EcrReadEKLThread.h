#pragma once
// The two jobs on ECR 1: reading its EKL into Lines, and clearing it.
// Threads as for every job (EcrThreads.h); Lines is written by the worker and read
// by the main thread only after WaitFor.

#include <cstddef>

#include "jobs/EcrThreads.h"
#include "platform/StringList.h"

class TEcrReadEKLThread : public TEcrInLineThread {
public:
    TEcrReadEKLThread() = default;
    ~TEcrReadEKLThread() override;

    // More lines than any register holds (and than ecr-server-sim --generate makes):
    // a server that never ends its journal fails the read at this many lines with
    // "EKL longer than N lines", so memory stays bounded.
    static constexpr std::size_t DefaultMaxLines = 10'000'000;

    TStringList Lines;  // the EKL lines read so far, in order
    std::size_t MaxLines = DefaultMaxLines;  // set before Resume

protected:
    void Run() override;
};

class TEcrClearEKLThread : public TEcrInLineThread {
protected:
    void Run() override;
};
