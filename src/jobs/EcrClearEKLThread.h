#pragma once
// The clear job on the register Ecr: takes the SET and has the server clear the EKL. A stop
// before the clear request sends none. Threads as for every job (EcrThreads.h).

#include "jobs/EcrThreads.h"

class TEcrClearEKLThread : public TEcrInLineThread {
protected:
    void Run() override;
};
