#include "jobs/EcrClearEKLThread.h"

void TEcrClearEKLThread::Run() {
    if (Terminated()) return;
    const TEcrChannelGuard closes = OpenChannel();
    if (Terminated()) return;
    SetStatus("Clear EKL");
    Commands.ClearEKL();
}
