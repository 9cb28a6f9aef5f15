// ekl-bench-job: the window's read path without the window. The read job runs on
// its worker and hands every status text to the main thread through Synchronize;
// the main thread serves those calls while it waits for the job, as the progress
// dialog's thread does, and keeps the last text as the status line would. With
// --queued the statuses are queued as the windows' progress dialogs queue them
// (QueueStatus): the worker never waits for the main thread.
//
//   ekl-bench-job PORT [--queued]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "jobs/EcrReadEKLThread.h"

int main(int argc, char** argv) {
    const bool queued = argc == 3 && std::string(argv[2]) == "--queued";
    if (argc != 2 && !queued) {
        std::fprintf(stderr, "usage: ekl-bench-job PORT [--queued]\n");
        return 2;
    }
    std::string statusLine;  // main thread only: written inside the synchronised call
    std::size_t statusCount = 0;
    TEcrReadEKLThread job;
    job.Endpoint.Port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    job.QueueStatus = queued;
    job.OnStatus = [&](TEcrBaseThread*, const std::string& text) {
        statusLine = text;
        ++statusCount;
    };
    job.Resume();
    job.WaitFor();
    if (job.FatalError) {
        std::fprintf(stderr, "ekl-bench-job: %s\n", job.FatalError->what());
        return 1;
    }
    std::printf("lines=%zu statuses=%zu last=%s\n", job.Lines.Count(), statusCount, statusLine.c_str());
    return 0;
}
