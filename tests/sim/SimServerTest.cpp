// ecr-server-sim end to end: the real program, driven by the real command channel
// and jobs, and by a raw block client where a rule needs a request the channel
// never sends.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "SimProcess.h"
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

std::vector<std::string> ReadAll(std::uint16_t port, std::string* failure = nullptr) {
    TEcrReadEKLThread job;
    job.Endpoint.Port = port;
    job.Resume();
    job.WaitFor();
    if (failure) *failure = job.FatalError ? job.FatalError->Message() : "";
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

std::vector<std::string> JournalLines(const SimJournal& journal) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < journal.Count(); ++i) lines.push_back(journal.Line(i));
    return lines;
}

}  // namespace

TEST(SimServer, ReadsTheSampleJournalThenClearsIt) {
    SimProcess sim;
    SimJournal sample;
    sample.LoadSample();
    EXPECT_EQ(ReadAll(sim.Port()), JournalLines(sample));
    Clear(sim.Port());
    EXPECT_TRUE(ReadAll(sim.Port()).empty());
    EXPECT_EQ(sim.Stop(), 0);
}

TEST(SimServer, ReadsAGeneratedJournalInBothEndModes) {
    SimJournal generated;
    generated.Generate(10000);
    for (const char* mode : {"marker", "code13"}) {
        SCOPED_TRACE(mode);
        SimProcess sim({"--generate", "10000", "--end", mode});
        EXPECT_EQ(ReadAll(sim.Port()), JournalLines(generated));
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
            EXPECT_EQ(lines, JournalLines(sample));
        }
    }
}

TEST(SimServer, StallLeavesTheRequestUnansweredUntilTheClientCloses) {
    SimProcess sim({"--stall", "1", "--log"});
    TEcrReadEKLThread job;
    job.Endpoint.Port = sim.Port();
    job.Resume();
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
