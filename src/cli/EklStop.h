#pragma once
// Ctrl-C, SIGTERM and SIGHUP in ekl (on Windows also Ctrl-Break and closing the console):
// they stop ekl whatever it waits for. The requests and the waits that end on
// them are the platform's (platform/StopRequest.h); here a stop becomes
// EEklCancelled.
//
// Neither the flag nor the pipe is ever reset: one ekl process runs one command
// with one job, and a stop ends that process. A program that ran a second job
// after a stop would have to reset both first.
//
// Threads: install on the main thread before any other thread starts (the job's
// worker starts shielded, so the signals reach the main thread). The flag may be
// read on any thread; the waits belong to the main thread.

#include "platform/Exception.h"
#include "platform/StopRequest.h"

// A wait ended by a stop request; main answers it with "ekl: cancelled" and exit
// status 130. Its unwinding removes a temporary output file as any failure's does.
class EEklCancelled : public Exception {
public:
    EEklCancelled() : Exception("cancelled") {}
};

void InstallEklStopSignals();
bool EklStopRequested() noexcept;

// Waits until fd is ready to be read (In) or written (Out); throws EEklCancelled
// when a stop request came first or comes meanwhile.
void EklWaitFor(int fd, StopRequest::TDirection direction);
