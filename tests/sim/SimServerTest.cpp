// ecr-server-sim end to end: the real program, driven by the real command channel
// and jobs, and by a raw block client where a rule needs a request the channel
// never sends.

#include <signal.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "JobSupport.h"
#include "SimProcess.h"
#include "jobs/EcrClearEKLThread.h"
#include "jobs/EcrReadEKLThread.h"
#include "protocol/EcrClasses.h"
#include "protocol/Tools.h"
#include "sim/SimJournal.h"

using namespace std::chrono_literals;

namespace {

// One exchange over a raw block client; returns the reply's error code and payload.
struct RawClient {
    explicit RawClient(std::uint16_t port) { Client.Connect("127.0.0.1", port); }

    std::uint8_t Ask(std::uint8_t set, std::uint8_t command, std::uint8_t ecr, std::string_view payload = "") {
        Client.SendBlock(MakeBlock(set, command, 0, ecr, 0, ShortString(payload)));
        TBlock reply;
        Client.ReceiveBlock(reply);
        std::uint8_t header[5];
        SplitBlock(reply, header[0], header[1], header[2], header[3], header[4], Payload, ShortString::Capacity);
        EXPECT_EQ(header[0], set);  // the request's header comes back
        EXPECT_EQ(header[1], command);
        EXPECT_EQ(header[3], ecr);
        return header[4];
    }

    TBlockSockClient Client;
    ShortString Payload;
};

void StartRead(TEcrReadEKLThread& job, std::uint16_t port) {
    job.Endpoint.Port = port;
    job.Resume();
}

std::vector<std::string> ReadAll(std::uint16_t port, std::string* failure = nullptr) {
    TEcrReadEKLThread job;
    StartRead(job, port);
    job.WaitFor();
    if (failure) *failure = FatalMessage(job);
    else EXPECT_EQ(job.FatalError, nullptr) << job.FatalError->Message();
    return job.Lines.Items();
}

void Clear(std::uint16_t port) {
    TEcrClearEKLThread job;
    job.Endpoint.Port = port;
    job.Resume();
    job.WaitFor();
    ASSERT_EQ(job.FatalError, nullptr) << job.FatalError->Message();
}

}  // namespace

TEST(SimServer, ReadsTheSampleJournalThenClearsIt) {
    SimProcess sim;
    SimJournal sample;
    sample.LoadSample();
    EXPECT_EQ(ReadAll(sim.Port()), sample.Lines());
    Clear(sim.Port());
    EXPECT_TRUE(ReadAll(sim.Port()).empty());
    EXPECT_EQ(sim.Stop(), 0);
}

TEST(SimServer, ServesAJournalFileInCp1251Unchanged) {
    const std::string path = testing::TempDir() + "sim_server_journal.txt";
    const std::string content = "\xD7\xE5\xEA 1\r\n\r\n\xC8\xD2\xCE\xC3\xCE = 5.00\r\n";
    std::ofstream(path, std::ios::binary) << content;
    SimProcess sim({"--journal", path, "--journal-encoding", "cp1251"});
    EXPECT_EQ(ReadAll(sim.Port()), (std::vector<std::string>{"\xD7\xE5\xEA 1", "", "\xC8\xD2\xCE\xC3\xCE = 5.00"}));
    Clear(sim.Port());
    std::ifstream file(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), content);  // never written
    std::remove(path.c_str());
}

TEST(SimServer, ReadsAGeneratedJournalInBothEndModes) {
    SimJournal generated;
    generated.Generate(10000);
    for (const char* mode : {"marker", "code13"}) {
        SCOPED_TRACE(mode);
        SimProcess sim({"--generate", "10000", "--end", mode});
        EXPECT_EQ(ReadAll(sim.Port()), generated.Lines());
    }
}

TEST(SimServer, AnswersSetRulesAndBadRequestsWithTheirCodes) {
    SimProcess sim;
    RawClient first(sim.Port()), second(sim.Port());
    EXPECT_EQ(first.Ask(5, EcrCommand::Data, 1, "35;1;"), 4);   // before COP_REQ
    EXPECT_EQ(first.Ask(5, EcrCommand::CopReq, 2), 20);         // another ECR
    EXPECT_EQ(first.Ask(5, EcrCommand::CopReq, 1), 0);
    EXPECT_EQ(second.Ask(5, EcrCommand::CopReq, 1), 2);         // held by first
    EXPECT_EQ(second.Ask(6, EcrCommand::CopReq, 1), 0);         // another SET is free
    EXPECT_EQ(first.Ask(6, EcrCommand::Data, 1, "35;1;"), 4);   // a SET first does not hold
    EXPECT_EQ(first.Ask(5, 9, 1), 14);
    for (const char* payload : {"35;1", "35;x;", "35;1;2;", "", "36;1;", "35;0;"}) {
        SCOPED_TRACE(payload);
        EXPECT_EQ(first.Ask(5, EcrCommand::Data, 1, payload), 5);
    }
    EXPECT_EQ(first.Ask(5, EcrCommand::Data, 1, "35;2;"), 0);
    EXPECT_EQ(first.Payload.view().substr(0, 5), "35;2;");

    // The SET comes free when its connection ends.
    first.Client.Disconnect();
    RawClient third(sim.Port());
    EXPECT_EQ(third.Ask(5, EcrCommand::CopReq, 1), 0);
}

// Each register has its own journal and SETs; a register that is not served
// answers 20 to every request.
TEST(SimServer, ServesSeveralRegistersEachWithItsOwnJournalAndSets) {
    const std::string path = testing::TempDir() + "sim_ecr2_journal.txt";
    std::ofstream(path) << "ECR 2 line 1\nECR 2 line 2\n";
    SimProcess sim({"--ecrs", "3", "--journal", "2:" + path});
    std::remove(path.c_str());
    RawClient first(sim.Port()), second(sim.Port()), third(sim.Port());
    for (const std::uint8_t ecr : {0, 4, 255}) {
        SCOPED_TRACE(ecr);
        EXPECT_EQ(first.Ask(5, EcrCommand::CopReq, ecr), 20);
        EXPECT_EQ(first.Ask(5, EcrCommand::Data, ecr, "35;1;"), 20);
    }
    EXPECT_EQ(first.Ask(5, EcrCommand::CopReq, 1), 0);
    EXPECT_EQ(second.Ask(5, EcrCommand::CopReq, 2), 0);  // SET 5 of ECR 2 is not SET 5 of ECR 1
    EXPECT_EQ(third.Ask(5, EcrCommand::CopReq, 2), 2);   // but held by second
    EXPECT_EQ(first.Ask(5, EcrCommand::Data, 2, "35;1;"), 4);  // first holds SET 5 of ECR 1 only

    EXPECT_EQ(second.Ask(5, EcrCommand::Data, 2, "35;1;"), 0);
    EXPECT_EQ(second.Payload.view(), "35;1;ECR 2 line 1;ECR 2 line 2;00;");
    EXPECT_EQ(second.Ask(5, EcrCommand::Clear, 2), 0);
    EXPECT_EQ(second.Ask(5, EcrCommand::Data, 2, "35;1;"), 0);
    EXPECT_EQ(second.Payload.view(), "35;1;00;");

    // ECR 1 and ECR 3 serve the sample, untouched by the clear of ECR 2.
    EXPECT_EQ(first.Ask(5, EcrCommand::Data, 1, "35;1;"), 0);
    const std::string firstPage(first.Payload.view());
    EXPECT_NE(firstPage.find("35;1;"), std::string::npos);
    EXPECT_EQ(third.Ask(5, EcrCommand::CopReq, 3), 0);
    EXPECT_EQ(third.Ask(5, EcrCommand::Data, 3, "35;1;"), 0);
    EXPECT_EQ(third.Payload.view(), firstPage);
}

TEST(SimServer, JobsReadAndClearTheRegisterTheyName) {
    const std::string path = testing::TempDir() + "sim_ecr3_journal.txt";
    std::ofstream(path) << "ECR 3 line 1\nECR 3 line 2\nECR 3 line 3\n";
    SimProcess sim({"--ecrs", "3", "--journal", "3:" + path});
    std::remove(path.c_str());
    const auto read = [&](std::uint8_t ecr) {
        TEcrReadEKLThread job;
        job.Ecr = ecr;
        StartRead(job, sim.Port());
        job.WaitFor();
        EXPECT_EQ(job.FatalError, nullptr) << job.FatalError->Message();
        return job.Lines.Items();
    };
    const std::vector<std::string> sample = read(1);
    ASSERT_FALSE(sample.empty());
    EXPECT_EQ(read(3), (std::vector<std::string>{"ECR 3 line 1", "ECR 3 line 2", "ECR 3 line 3"}));

    TEcrClearEKLThread clear;
    clear.Ecr = 3;
    clear.Endpoint.Port = sim.Port();
    clear.Resume();
    clear.WaitFor();
    ASSERT_EQ(clear.FatalError, nullptr) << clear.FatalError->Message();
    EXPECT_TRUE(read(3).empty());
    EXPECT_EQ(read(1), sample);
    EXPECT_EQ(read(2), sample);

    TEcrReadEKLThread unserved;
    unserved.Ecr = 4;
    StartRead(unserved, sim.Port());
    unserved.WaitFor();
    EXPECT_EQ(FatalMessage(unserved), "ECR Server error code: 20\r\nCOP_REQ error: ");
}

TEST(SimServer, FaultFlagsReachTheClient) {
    struct Case {
        std::vector<std::string> arguments;
        std::string failure;  // the start of the job's message; empty for success
    };
    const std::vector<Case> cases = {
        {{"--transient", "17:3"}, ""},
        {{"--fail", "2:22"}, "ECR Server error code: 22\r\nCommand to ECR is not executed"},
        {{"--drop", "2"}, "Error in connection with ECR Server:\r\nSocket - Graceful close!"},
        {{"--short-reply", "2"}, "Error in connection with ECR Server:\r\n"},
        {{"--deny-set"}, "ECR Server error code: 2\r\nCOP_REQ error: "},
    };
    SimJournal sample;
    sample.LoadSample();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        SimProcess sim(c.arguments);
        std::string failure;
        const std::vector<std::string> lines = ReadAll(sim.Port(), &failure);
        EXPECT_EQ(failure.substr(0, c.failure.size()), c.failure);
        EXPECT_EQ(failure.empty(), c.failure.empty()) << failure;
        if (c.failure.empty()) {
            EXPECT_EQ(lines, sample.Lines());
        }
    }
}

TEST(SimServer, GrowsAfterTheAnswerAndAClearWithAFaultLeavesTheJournal) {
    SimProcess sim({"--grow", "1:2", "--fail", "clear:22"});
    SimJournal sample;
    sample.LoadSample();
    std::vector<std::string> expected = sample.Lines();
    // Each reply to page 1 adds two sales, which the rest of the same read sees.
    for (const char* sale : {"Added sale 1", "Added sale 2"}) expected.push_back(sale);
    EXPECT_EQ(ReadAll(sim.Port()), expected);

    {
        RawClient client(sim.Port());
        ASSERT_EQ(client.Ask(5, EcrCommand::CopReq, 1), 0);
        EXPECT_EQ(client.Ask(5, EcrCommand::Clear, 1), 22);
    }
    for (const char* sale : {"Added sale 3", "Added sale 4"}) expected.push_back(sale);
    EXPECT_EQ(ReadAll(sim.Port()), expected);
}

TEST(SimServer, FaultsOfOneConnectionLeaveTheNextOnesAlone) {
    // A night's fault for the archive, and a read afterwards that sees the
    // journal as it is.
    SimProcess sim({"--fail", "2:22", "--fail", "clear:22", "--transient", "10:1", "--fault-connection", "1"});
    std::string failure;
    ReadAll(sim.Port(), &failure);
    EXPECT_EQ(failure.substr(0, 24), "ECR Server error code: 2");
    SimJournal sample;
    sample.LoadSample();
    EXPECT_EQ(ReadAll(sim.Port()), sample.Lines());
    {
        RawClient client(sim.Port());
        ASSERT_EQ(client.Ask(5, EcrCommand::CopReq, 1), 0);
        EXPECT_EQ(client.Ask(5, EcrCommand::Clear, 1), 0);
    }
    EXPECT_TRUE(ReadAll(sim.Port()).empty());
}

TEST(SimServer, StallLeavesTheRequestUnansweredUntilTheClientCloses) {
    SimProcess sim({"--stall", "1", "--log"});
    TEcrReadEKLThread job;
    StartRead(job, sim.Port());
    ASSERT_TRUE(sim.WaitForStderr("stalled"));
    EXPECT_FALSE(job.Finished());
    job.Stop();
    job.WaitFor();
    EXPECT_TRUE(sim.WaitForStderr("closed"));
    EXPECT_EQ(sim.Stop(), 0);
}

TEST(SimServer, LogsEachRequestAndReplyAndEndsCleanlyOnSigint) {
    SimProcess sim({"--log"});
    Clear(sim.Port());
    EXPECT_TRUE(sim.WaitForStderr("closed"));
    const std::string log = sim.Stderr();
    EXPECT_NE(log.find("request 5 bytes: SET 5 CMD 11 ECR 1 CODE 0 \"\""), std::string::npos) << log;
    EXPECT_NE(log.find("reply 5 bytes: SET 5 CMD 11 ECR 1 CODE 0 \"\""), std::string::npos) << log;
    sim.Kill(SIGINT);
    EXPECT_EQ(sim.Wait(), 0);
}

TEST(SimServer, ServesManyClientsAtOnceAndStopsWithThemConnected) {
    SimProcess sim;
    constexpr int Clients = 8;
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < Clients; ++i) clients.push_back(std::make_unique<RawClient>(sim.Port()));
    std::vector<std::thread> threads;
    std::atomic<int> answered{0};
    for (int i = 0; i < Clients; ++i)
        threads.emplace_back([&, i] {
            RawClient& client = *clients[i];
            const std::uint8_t set = static_cast<std::uint8_t>(10 + i);
            if (client.Ask(set, EcrCommand::CopReq, 1) != 0) return;
            for (int index = 1; index <= 10; ++index)
                if (client.Ask(set, EcrCommand::Data, 1, "35;" + std::to_string(index) + ";") == 0) ++answered;
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(answered, Clients * 10);
    EXPECT_EQ(sim.Stop(), 0);
    EXPECT_EQ(sim.Stderr(), "");
}

TEST(SimServer, StopsCleanlyWhileAReplyWaitsForItsDelay) {
    SimProcess sim({"--delay", "600000", "--log"});
    TEcrReadEKLThread job;
    StartRead(job, sim.Port());
    ASSERT_TRUE(sim.WaitForStderr("request 5 bytes"));
    EXPECT_EQ(sim.Stop(), 0);
    job.WaitFor();
    ASSERT_NE(job.FatalError, nullptr);
    EXPECT_EQ(job.FatalError->Message(), "Error in connection with ECR Server:\r\nSocket - Graceful close!");
}
