#pragma once
// Runs one job with the main thread as its waiter: Resume, then wait (serving the
// job's synchronised status calls) until it ends, the --timeout runs out, or a
// stop request (SIGINT, SIGTERM, SIGHUP) arrives. The last two stop the job as
// the window's Cancel does (Stop, then wait), discard its failure and say
// which (TEcrEnd::Cancelled, TEcrEnd::TimedOut). A stop ends the job at once
// in every state, a pending connect included, so the wait after it needs no
// bound.
//
// Threads: main thread only, after InstallEklStopSignals. The worker starts
// shielded from stop requests, so they reach the main thread.

#include <cstdint>
#include <functional>

#include "jobs/EcrThreads.h"

// timeoutSeconds 0: no limit. onPoll, when set, runs on every round of the wait
// (a few times a second) while the job runs. Returns the job's End().
TEcrJobEnd RunEklJob(TEcrBaseThread& job, std::uint32_t timeoutSeconds,
                      const std::function<void()>& onPoll = {});
