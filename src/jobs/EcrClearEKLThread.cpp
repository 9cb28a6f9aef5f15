#include "jobs/EcrClearEKLThread.h"

// The worker may still write ClearSent: stopped and waited for first.
TEcrClearEKLThread::~TEcrClearEKLThread() { StopAndWait(); }

void TEcrClearEKLThread::Run() {
    if (Terminated()) return;
    const TEcrChannelGuard closes = OpenChannel();
    if (Terminated()) return;
    SetStatus("Clear EKL");
    ClearSent = true;
    Commands.ClearEKL();
}
