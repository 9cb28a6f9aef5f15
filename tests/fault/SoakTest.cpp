// The soak: thousands of jobs in a row in one process, reads and clears
// alternating, against simulators with faults, a quarter of the reads cancelled
// while their request stalls. Afterwards the process holds the same descriptors
// and threads as before, and its resident memory has not grown beyond a small
// bound. Prints the cancel latencies it saw.

#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Descriptors.h"
#include "FaultSupport.h"
#include "SimProcess.h"
#include "jobs/EcrClearEKLThread.h"
#include "jobs/EcrReadEKLThread.h"

namespace {

// READEKL_SOAK_JOBS overrides the count, for a longer run by hand.
int SoakJobs() {
    const char* text = std::getenv("READEKL_SOAK_JOBS");
    return text ? std::atoi(text) : 2000;
}

int Threads() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

long ResidentKiB() {
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers keep freed memory aside on purpose; their own checks cover leaks.
constexpr bool MeasureMemory = false;
#else
constexpr bool MeasureMemory = true;
#endif

}  // namespace

TEST(Soak, ThousandsOfJobsLeaveNoDescriptorThreadOrMemoryBehind) {
    SimProcess reads({"--generate", "12", "--transient", "17:1"});
    SimProcess drops({"--generate", "12", "--drop", "2"});
    SimProcess stalls({"--generate", "12", "--stall", "2"});
    SimProcess clears({"--transient", "21:1"});

    const int jobs = SoakJobs();
    const int warmUp = std::min(50, jobs / 4);
    int descriptors = 0, threads = 0;
    long residentKiB = 0;
    std::vector<double> cancelMs;

    for (int i = 0; i < jobs; ++i) {
        if (i == warmUp) {  // after the allocator and the sockets library settled
            descriptors = OpenDescriptors();
            threads = Threads();
            residentKiB = ResidentKiB();
        }
        SCOPED_TRACE("job " + std::to_string(i));
        if (i % 2 == 1) {
            TEcrClearEKLThread job;
            ASSERT_TRUE(RunToEnd(job, clears.Port()));
            ASSERT_EQ(job.FatalError, nullptr) << job.FatalError->Message();
            continue;
        }
        bool onRequest2 = false;  // outlives the job, which may still report
        TEcrReadEKLThread job;
        switch (i / 2 % 4) {
            case 0:
            case 1: {
                ASSERT_TRUE(RunToEnd(job, reads.Port()));
                ASSERT_EQ(job.FatalError, nullptr) << job.FatalError->Message();
                ASSERT_EQ(job.Lines.Count(), 12u);
                break;
            }
            case 2: {
                ASSERT_TRUE(RunToEnd(job, drops.Port()));
                ASSERT_NE(job.FatalError, nullptr);
                ASSERT_EQ(job.Lines.Count(), 4u);
                break;
            }
            case 3: {
                // Cancelled once it is on its way to request 2, which the server
                // never answers.
                job.Endpoint.Port = stalls.Port();
                job.OnStatus = [&](TEcrBaseThread*, const std::string& text) {
                    onRequest2 = text == "Read EKL Line 2";
                };
                job.Resume();
                ASSERT_TRUE(ServeUntil([&] { return onRequest2; }));
                const auto start = std::chrono::steady_clock::now();
                job.Stop();
                ASSERT_TRUE(job.WaitFor(HangBound));
                cancelMs.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
                ASSERT_EQ(job.Lines.Count(), 4u);
                break;
            }
        }
        ASSERT_FALSE(job.Commands.Client.Connected());
    }

    EXPECT_EQ(OpenDescriptors(), descriptors) << "descriptors left open";
    EXPECT_EQ(Threads(), threads) << "threads left running";
    const long grownKiB = ResidentKiB() - residentKiB;
    if (MeasureMemory) {
        EXPECT_LT(grownKiB, 2048) << "resident memory grew by " << grownKiB << " KiB";
    }

    std::sort(cancelMs.begin(), cancelMs.end());
    if (!cancelMs.empty())
        std::printf("%d jobs; %zu cancels: median %.3f ms, 99th percentile %.3f ms, max %.3f ms; "
                    "resident memory grew by %ld KiB\n",
                    jobs, cancelMs.size(), cancelMs[cancelMs.size() / 2], cancelMs[cancelMs.size() * 99 / 100],
                    cancelMs.back(), grownKiB);
}
