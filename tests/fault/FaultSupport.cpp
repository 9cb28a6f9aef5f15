/*
 * Sets the port before Resume, because the job connects once it runs.
 */
#include "FaultSupport.h"

#include "jobs/EcrThreads.h"

bool RunToEnd(TEcrInLineThread& job, std::uint16_t port) {
    job.Endpoint.Port = port;
    job.Resume();
    return job.WaitFor(HangBound);
}
