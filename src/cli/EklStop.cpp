#include "cli/EklStop.h"

void InstallEklStopSignals() { StopRequest::Watch(); }

bool EklStopRequested() noexcept { return StopRequest::Requested(); }

void EklWaitFor(int fd, StopRequest::TDirection direction) {
    if (!StopRequest::WaitFor(fd, direction)) throw EEklCancelled();
}
