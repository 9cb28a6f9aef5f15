// The fault matrix: the read job and the clear job, end to end against the real
// ecr-server-sim, under each fault the simulator injects, plus a server killed
// mid-job and a port where nothing listens. Every job must end (a bound only
// catches a hang) with the expected outcome and message, its socket closed and no
// descriptor left behind.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ClosedPort.h"
#include "Descriptors.h"
#include "FaultSupport.h"
#include "SimProcess.h"
#include "SystemCodes.h"
#include "jobs/EcrReadEKLThread.h"

using namespace std::chrono_literals;

namespace {

const std::string ConnectionError = "Error in connection with ECR Server:\r\n";
const std::string ConnectionLost = ConnectionError + "Socket - Graceful close!";

enum class Act { Wait, Cancel, Kill };

struct JobCase {
    std::vector<std::string> Arguments;  // the simulator's, after the case's own
    Act What = Act::Wait;
    // For Cancel and Kill: the simulator's log line after which the act comes
    // (the request it will not answer has arrived).
    std::string After;
    std::string Failure;  // the job's exact message; empty for success
    int Lines = 0;        // read job: how many of the journal's lines it keeps
};

JobCase Succeeds(int lines = 0) { return {{}, Act::Wait, "", "", lines}; }
JobCase Fails(std::string failure, int lines = 0) { return {{}, Act::Wait, "", std::move(failure), lines}; }
// Acts once the simulator has logged after, then expects failure.
JobCase ActsAfter(Act act, std::string after, std::string failure, int lines = 0,
                  std::vector<std::string> arguments = {}) {
    return {std::move(arguments), act, std::move(after), std::move(failure), lines};
}

struct FaultCase {
    const char* Name;
    std::vector<std::string> Arguments;  // the simulator's, for both jobs
    JobCase Read;
    JobCase Clear;
    bool Listen = true;  // false: nothing listens on the job's port
};

constexpr int JournalLines = 40;  // ten full replies, then the marker
const std::vector<std::string> Journal = {"--generate", std::to_string(JournalLines)};
const std::string Stalled = "stalled";
const std::string CopReqArrived = "request 5 bytes: SET 5 CMD 1 ";
const std::string Refused = ConnectionError + "Socket connect error: " + SocketErrorText(SystemCodes::Refused());

// Faults of a data request (fail, stall, drop, short reply) leave the clear job alone.
const std::vector<FaultCase> Cases = {
    {"transient 10 storm", {"--transient", "10:25"}, Succeeds(JournalLines), Succeeds()},
    {"transient 17 storm", {"--transient", "17:25"}, Succeeds(JournalLines), Succeeds()},
    {"transient 21 storm", {"--transient", "21:25"}, Succeeds(JournalLines), Succeeds()},
    {"fail 22", {"--fail", "3:22"}, Fails("ECR Server error code: 22\r\nCommand to ECR is not executed", 8),
     Succeeds()},
    {"fail 2", {"--fail", "3:2"}, Fails("ECR Server error code: 2\r\nSET is taken by other client", 8),
     Succeeds()},
    {"fail 5", {"--fail", "1:5"}, Fails("ECR Server error code: 5\r\nSyntax error in command"), Succeeds()},
    // 13 is how a journal without a marker ends: a normal end of the read.
    {"fail 13", {"--fail", "3:13"}, Succeeds(8), Succeeds()},
    {"fail 255", {"--fail", "2:255"}, Fails("ECR Server error code: 255\r\nUnknown error\r\ncode:255", 4),
     Succeeds()},
    {"stall then cancel", {"--stall", "3", "--log"}, ActsAfter(Act::Cancel, Stalled, ConnectionError, 8),
     Succeeds()},
    {"delay then cancel", {"--delay", "600000", "--log"}, ActsAfter(Act::Cancel, CopReqArrived, ConnectionError),
     ActsAfter(Act::Cancel, CopReqArrived, ConnectionError)},
    {"drop", {"--drop", "3"}, Fails(ConnectionLost, 8), Succeeds()},
    {"short reply", {"--short-reply", "3"},
     Fails("Error in connection with ECR Server:\r\n"
           "Invalid reply from ECR Server: block of 3 bytes, shorter than its 5-byte header",
           8),
     Succeeds()},
    {"deny set", {"--deny-set"}, Fails("ECR Server error code: 2\r\nCOP_REQ error: "),
     Fails("ECR Server error code: 2\r\nCOP_REQ error: ")},
    {"slow server", {"--delay", "10"}, Succeeds(JournalLines), Succeeds()},
    {"server killed mid-job", {"--log"}, ActsAfter(Act::Kill, Stalled, ConnectionLost, 8, {"--stall", "3"}),
     ActsAfter(Act::Kill, CopReqArrived, ConnectionLost, 0, {"--delay", "600000"})},
    {"nothing listening", {}, Fails(Refused), Fails(Refused), false},
};

// Runs one job of the case to its end and checks how it ended.
void RunCase(const FaultCase& c, bool read, const std::vector<std::string>& journal) {
    const JobCase& expect = read ? c.Read : c.Clear;
    std::vector<std::string> arguments = Journal;
    arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
    arguments.insert(arguments.end(), expect.Arguments.begin(), expect.Arguments.end());
    std::optional<SimProcess> sim;
    std::optional<ClosedPort> nothing;
    if (c.Listen) sim.emplace(arguments);
    else nothing.emplace();

    const int socketsBefore = OpenSockets();
    std::vector<std::string> statuses;  // outlives the job, which may still report
    std::unique_ptr<TEcrInLineThread> job;
    if (read) job = std::make_unique<TEcrReadEKLThread>();
    else job = std::make_unique<TEcrClearEKLThread>();
    job->Endpoint.Port = sim ? sim->Port() : nothing->Port();
    job->OnStatus = [&](TEcrBaseThread*, const std::string& text) { statuses.push_back(text); };
    job->Resume();

    if (expect.What != Act::Wait) {
        ASSERT_TRUE(ServeUntil([&] { return sim->Stderr().find(expect.After) != std::string::npos; }))
            << "the simulator never logged \"" << expect.After << "\":\n" << sim->Stderr();
        EXPECT_FALSE(job->Finished()) << "the job ended before the fault was acted on";
        if (expect.What == Act::Cancel) {
            const auto start = std::chrono::steady_clock::now();
            job->Stop();
            ASSERT_TRUE(job->WaitFor(HangBound)) << "cancel did not end the job";
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            std::printf("cancel latency (%s, %s job): %.3f ms\n", c.Name, read ? "read" : "clear", ms);
        } else {
            sim->Kill(SimProcess::KillSignal);
        }
    }
    ASSERT_TRUE(job->WaitFor(HangBound)) << "the job did not end";

    EXPECT_TRUE(job->Done());
    const std::string failure = job->FatalError ? job->FatalError->Message() : "";
    if (expect.What == Act::Cancel) {
        // The dialog discards a cancelled job's failure; only its kind is fixed,
        // since the cancel may meet the receive before or inside its wait.
        EXPECT_TRUE(failure.starts_with(ConnectionError)) << failure;
    } else {
        EXPECT_EQ(failure, expect.Failure);
    }
    EXPECT_FALSE(job->Commands.Client.Connected());
    EXPECT_LT(job->Commands.Client.Handle(), 0) << "the job's socket is still open";
    EXPECT_EQ(OpenSockets(), socketsBefore) << "a socket was left open";
    if (read) {
        const auto& lines = static_cast<TEcrReadEKLThread&>(*job).Lines.Items();
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(expect.Lines));
        EXPECT_TRUE(std::equal(lines.begin(), lines.end(), journal.begin()));
    } else if (c.Listen && expect.Failure.empty()) {
        EXPECT_EQ(statuses, std::vector<std::string>{"Clear EKL"});
    }
}

}  // namespace

TEST(FaultMatrix, EveryJobEndsWithItsOutcomeItsSocketClosedAndNoHang) {
    // The journal as a clean read sees it: what every partial read must be a
    // beginning of.
    SimProcess clean(Journal);
    TEcrReadEKLThread reference;
    ASSERT_TRUE(RunToEnd(reference, clean.Port()));
    ASSERT_EQ(reference.FatalError, nullptr) << reference.FatalError->Message();
    const std::vector<std::string> journal = reference.Lines.Items();
    ASSERT_EQ(journal.size(), static_cast<std::size_t>(JournalLines));

    for (const FaultCase& c : Cases) {
        for (bool read : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (read ? ", read job" : ", clear job"));
            RunCase(c, read, journal);
        }
    }
}
