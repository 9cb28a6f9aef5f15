// ekl-bench-job: the window's read path without the window. The read job runs on
// its worker and hands every status text to the main thread through Synchronize;
// the main thread serves those calls while it waits for the job, as the progress
// dialog's thread does, and keeps the last text as the status line would.
//
//   ekl-bench-job PORT
#include <cstdio>
#include <cstdlib>
#include <string>

#include "jobs/EcrReadEKLThread.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ekl-bench-job PORT\n");
        return 2;
    }
    std::string statusLine;  // main thread only: written inside the synchronised call
    std::size_t statusCount = 0;
    TEcrReadEKLThread job;
    job.Endpoint.Port = static_cast<std::uint16_t>(std::atoi(argv[1]));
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
