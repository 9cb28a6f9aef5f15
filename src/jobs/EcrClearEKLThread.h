#pragma once
// The clear job on the register Ecr: takes the SET and has the server clear the EKL. A stop
// before the clear request sends none. Threads as for every job (EcrThreads.h);
// ClearSent is written by the worker and read by the main thread after WaitFor.

#include "jobs/EcrThreads.h"

class TEcrClearEKLThread : public TEcrInLineThread {
public:
    TEcrClearEKLThread() = default;
    ~TEcrClearEKLThread() override;

    // The clear request may have reached the server: set just before it goes,
    // so a failure or a stop after it cannot tell whether the EKL was cleared.
    bool ClearSent = false;

protected:
    void Run() override;
};
