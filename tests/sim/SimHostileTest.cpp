// ecr-server-sim against misbehaving clients and journals: each case once ended
// badly (a load that ate the memory, a log a client could write into). The
// cases that need what only Linux has are in SimPosixTest.cpp.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "SimClients.h"
#include "SimProcess.h"
#include "sim/SimJournal.h"

using namespace std::chrono_literals;

TEST(SimHostile, AJournalHoldsAtMostTheLinesAClientReads) {
    EXPECT_GE(TEcrReadEKLThread::DefaultMaxLines, SimJournal::MaxLines);
    const std::string most(SimJournal::MaxLines, '\n');  // empty lines
    SimJournal journal;
    journal.LoadText(most, "utf-8", "f.txt");
    EXPECT_EQ(journal.Count(), SimJournal::MaxLines);
    try {
        journal.LoadText(most + "x\n", "utf-8", "f.txt");
        ADD_FAILURE() << "accepted";
    } catch (const ESimJournal& error) {
        EXPECT_EQ(error.Message(), "f.txt, line " + std::to_string(SimJournal::MaxLines + 1) +
                                       ": more than the " + std::to_string(SimJournal::MaxLines) +
                                       " lines a journal may have");
    }
    // --generate makes no more than that either.
    EXPECT_EQ(SimProcess::Run({"--generate", std::to_string(SimJournal::MaxLines + 1)}).Status, 2);
}

TEST(SimHostile, TheReadJobStopsAtItsLineLimit) {
    SimProcess sim;
    std::string failure;
    const std::vector<std::string> lines = ReadAll(sim.Port(), failure, 10);
    EXPECT_EQ(failure, "EKL longer than 10 lines");
    EXPECT_EQ(lines.size(), 10u);  // what it holds stays within the limit
}

TEST(SimHostile, LogShowsAClientsBytesVisibly) {
    SimProcess sim({"--log"});
    TBlockSockClient client;
    client.Connect("127.0.0.1", sim.Port());
    // Without the SET: answered 4, but logged first.
    EXPECT_EQ(Ask(client, EcrCommand::Data, "35;1;\x1b[2J\nconnection 9: closed \xcf\xf0\xe8"), 4);
    ASSERT_TRUE(sim.WaitForStderr("reply", 10s)) << sim.Stderr();
    const std::string log = sim.Stderr();
    EXPECT_NE(log.find("\"35;1;\\x1b[2J\\x0aconnection 9: closed При\"\n"), std::string::npos) << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos);
    EXPECT_EQ(log.find("\nconnection 9"), std::string::npos);
}

