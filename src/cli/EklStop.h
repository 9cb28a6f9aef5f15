#pragma once
// Ctrl-C (SIGINT) and SIGTERM in ekl: they stop ekl whatever it waits for. The
// handler only sets a flag and writes a byte into a pipe of its own (the wake
// pipe); every wait of ekl outside the job either polls that pipe beside what it
// waits for or looks at the flag between short waits, so no stop is lost between
// a test of the flag and the start of a blocking call. The byte is never read:
// once stopped, every later wait sees it at once.
//
// Neither the flag nor the pipe is ever reset: one ekl process runs one command
// with one job, and a stop ends that process. A program that ran a second job
// after a stop would have to reset both first.
//
// Threads: install on the main thread before any other thread starts (the job's
// worker starts with the signals blocked, so they reach the main thread). The
// flag and the waits may be used from any thread.

#include <chrono>

#include "platform/Exception.h"

// A wait ended by SIGINT or SIGTERM; main answers it with "ekl: cancelled" and
// exit status 130. Its unwinding removes a temporary output file as any failure's
// does.
class EEklCancelled : public Exception {
public:
    EEklCancelled() : Exception("cancelled") {}
};

void InstallEklStopSignals();
bool EklStopRequested() noexcept;

// Waits until fd is ready for events (poll's POLLIN or POLLOUT); throws
// EEklCancelled when a stop signal came first or comes meanwhile.
void EklWaitFor(int fd, short events);
// Sleeps for period; throws EEklCancelled on a stop signal.
void EklPause(std::chrono::milliseconds period);
