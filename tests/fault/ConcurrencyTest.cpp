// Clients of one simulator at once and right after each other: the SET goes to
// one connection at a time and comes free as soon as that connection closes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FaultSupport.h"
#include "SimProcess.h"
#include "jobs/EcrReadEKLThread.h"

namespace {

constexpr std::size_t JournalLines = 40;

}  // namespace

TEST(Concurrency, ASecondReaderIsRefusedTheSetWhileTheFirstReadsItsWholeJournal) {
    // The first holds the SET from its first status on: its worker waits there
    // while this thread, serving that status, runs the second to its end.
    SimProcess sim({"--generate", std::to_string(JournalLines)});
    TEcrReadEKLThread first, second;
    first.Endpoint.Port = second.Endpoint.Port = sim.Port();
    bool secondEnded = false;
    first.OnStatus = [&](TEcrBaseThread*, const std::string&) {
        if (second.Started()) return;
        second.Resume();
        secondEnded = second.WaitFor(HangBound);
    };
    first.Resume();
    ASSERT_TRUE(first.WaitFor(HangBound));
    ASSERT_TRUE(secondEnded);

    EXPECT_EQ(FatalMessage(second), "ECR Server error code: 2\r\nCOP_REQ error: ");
    EXPECT_EQ(second.Lines.Count(), 0u);
    EXPECT_EQ(FatalMessage(first), "");
    EXPECT_EQ(first.Lines.Count(), JournalLines);

    // Once the first has closed, the SET is free again.
    TEcrReadEKLThread third;
    ASSERT_TRUE(RunToEnd(third, sim.Port()));
    EXPECT_EQ(FatalMessage(third), "");
    EXPECT_EQ(third.Lines.Items(), first.Lines.Items());
}

TEST(Concurrency, ReadersRightAfterEachOtherAllGetTheSet) {
    SimProcess sim({"--generate", std::to_string(JournalLines)});
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE("reader " + std::to_string(i + 1));
        TEcrReadEKLThread job;
        ASSERT_TRUE(RunToEnd(job, sim.Port()));
        EXPECT_EQ(FatalMessage(job), "");
        EXPECT_EQ(job.Lines.Count(), JournalLines);
    }
}
