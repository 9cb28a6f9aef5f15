// The fault matrix: every job (read, clear, archive), end to end against the real
// ecr-server-sim, under each fault the simulator injects, plus a server killed
// mid-job and a port where nothing listens. Every job must end (a bound only
// catches a hang) with the expected outcome and message, its socket closed and no
// descriptor left behind.

#include <gtest/gtest.h>

#include <array>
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
#include "jobs/EcrArchiveEKLThread.h"
#include "jobs/EcrClearEKLThread.h"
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
    int Lines = 0;        // read and archive: how many of the journal's lines it keeps
};

JobCase Succeeds(int lines = 0) { return {{}, Act::Wait, "", "", lines}; }
JobCase Fails(std::string failure, int lines = 0) { return {{}, Act::Wait, "", std::move(failure), lines}; }
// Acts once the simulator has logged after, then expects failure.
JobCase ActsAfter(Act act, std::string after, std::string failure, int lines = 0,
                  std::vector<std::string> arguments = {}) {
    return {std::move(arguments), act, std::move(after), std::move(failure), lines};
}

// The jobs, in the order of FaultCase::Jobs.
enum class Kind { Read, Clear, Archive };
constexpr std::array<Kind, 3> Kinds = {Kind::Read, Kind::Clear, Kind::Archive};

const char* NameOf(Kind kind) {
    switch (kind) {
    case Kind::Read: return "read";
    case Kind::Clear: return "clear";
    case Kind::Archive: return "archive";
    }
    return "";
}

struct FaultCase {
    const char* Name;
    std::vector<std::string> Arguments;  // the simulator's, for every job
    std::array<JobCase, Kinds.size()> Jobs;  // by Kind
    bool Listen = true;  // false: nothing listens on the job's port
};

constexpr int JournalLines = 40;  // ten full replies, then the marker
const std::vector<std::string> Journal = {"--generate", std::to_string(JournalLines)};
const std::string Stalled = "stalled";
const std::string CopReqArrived = "request 5 bytes: SET 5 CMD 1 ";
const std::string Refused = ConnectionError + "Socket connect error: " + SocketErrorText(SystemCodes::Refused());

const std::string Fail22 = "ECR Server error code: 22\r\nCommand to ECR is not executed";
const std::string Fail2 = "ECR Server error code: 2\r\nSET is taken by other client";
const std::string Fail5 = "ECR Server error code: 5\r\nSyntax error in command";
const std::string Fail255 = "ECR Server error code: 255\r\nUnknown error\r\ncode:255";
const std::string Mid13 = "EKL page 3 answered code 13 (no more lines) but page 4 did not: the EKL did not end there";
const std::string ShortReply =
    ConnectionError + "Invalid reply from ECR Server: block of 3 bytes, shorter than its 5-byte header";
const std::string SetDenied = "ECR Server error code: 2\r\nCOP_REQ error: ";

// Faults of a data request (fail, stall, drop, short reply) leave the clear job
// alone; the archive meets them as the read does, and clears only after a whole read.
const std::vector<FaultCase> Cases = {
    //  name, simulator arguments, {read, clear, archive}
    {"transient 10 storm", {"--transient", "10:25"}, {Succeeds(JournalLines), Succeeds(), Succeeds(JournalLines)}},
    {"transient 17 storm", {"--transient", "17:25"}, {Succeeds(JournalLines), Succeeds(), Succeeds(JournalLines)}},
    {"transient 21 storm", {"--transient", "21:25"}, {Succeeds(JournalLines), Succeeds(), Succeeds(JournalLines)}},
    {"fail 22", {"--fail", "3:22"}, {Fails(Fail22, 8), Succeeds(), Fails(Fail22, 8)}},
    {"fail 2", {"--fail", "3:2"}, {Fails(Fail2, 8), Succeeds(), Fails(Fail2, 8)}},
    {"fail 5", {"--fail", "1:5"}, {Fails(Fail5), Succeeds(), Fails(Fail5)}},
    // 13 is how a journal without a marker ends: a normal end of the read; the
    // archive asks the next page and, since it holds lines, clears nothing.
    {"fail 13", {"--fail", "3:13"}, {Succeeds(8), Succeeds(), Fails(Mid13, 8)}},
    {"fail 255", {"--fail", "2:255"}, {Fails(Fail255, 4), Succeeds(), Fails(Fail255, 4)}},
    {"stall then cancel", {"--stall", "3", "--log"},
     {ActsAfter(Act::Cancel, Stalled, ConnectionError, 8), Succeeds(),
      ActsAfter(Act::Cancel, Stalled, ConnectionError, 8)}},
    {"delay then cancel", {"--delay", "600000", "--log"},
     {ActsAfter(Act::Cancel, CopReqArrived, ConnectionError), ActsAfter(Act::Cancel, CopReqArrived, ConnectionError),
      ActsAfter(Act::Cancel, CopReqArrived, ConnectionError)}},
    {"drop", {"--drop", "3"}, {Fails(ConnectionLost, 8), Succeeds(), Fails(ConnectionLost, 8)}},
    {"short reply", {"--short-reply", "3"}, {Fails(ShortReply, 8), Succeeds(), Fails(ShortReply, 8)}},
    {"deny set", {"--deny-set"}, {Fails(SetDenied), Fails(SetDenied), Fails(SetDenied)}},
    {"slow server", {"--delay", "10"}, {Succeeds(JournalLines), Succeeds(), Succeeds(JournalLines)}},
    {"server killed mid-job", {"--log"},
     {ActsAfter(Act::Kill, Stalled, ConnectionLost, 8, {"--stall", "3"}),
      ActsAfter(Act::Kill, CopReqArrived, ConnectionLost, 0, {"--delay", "600000"}),
      ActsAfter(Act::Kill, Stalled, ConnectionLost, 8, {"--stall", "3"})}},
    {"nothing listening", {}, {Fails(Refused), Fails(Refused), Fails(Refused)}, false},
};

// The archive job's sink, in memory: what it staged last, and what it committed.
class MemorySink final : public TEcrArchiveSink {
public:
    void Stage(const TStringList& lines) override { Staged = lines.Items(); }
    void Commit() override { Committed = Staged; }

    std::vector<std::string> Staged;
    std::optional<std::vector<std::string>> Committed;
};

std::unique_ptr<TEcrInLineThread> MakeJob(Kind kind, MemorySink& sink) {
    switch (kind) {
    case Kind::Read: return std::make_unique<TEcrReadEKLThread>();
    case Kind::Clear: return std::make_unique<TEcrClearEKLThread>();
    case Kind::Archive: {
        auto archive = std::make_unique<TEcrArchiveEKLThread>();
        archive->Sink = &sink;
        return archive;
    }
    }
    return nullptr;
}

// The lines the job kept, or nullptr for a job that reads none.
const TStringList* LinesOf(Kind kind, TEcrInLineThread& job) {
    switch (kind) {
    case Kind::Read: return &static_cast<TEcrReadEKLThread&>(job).Lines;
    case Kind::Clear: return nullptr;
    case Kind::Archive: return &static_cast<TEcrArchiveEKLThread&>(job).Lines;
    }
    return nullptr;
}

// Runs one job of the case to its end and checks how it ended.
void RunCase(const FaultCase& c, Kind kind, const std::vector<std::string>& journal) {
    const JobCase& expect = c.Jobs[static_cast<std::size_t>(kind)];
    std::vector<std::string> arguments = Journal;
    arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
    arguments.insert(arguments.end(), expect.Arguments.begin(), expect.Arguments.end());
    std::optional<SimProcess> sim;
    std::optional<ClosedPort> nothing;
    if (c.Listen) sim.emplace(arguments);
    else nothing.emplace();

    const int socketsBefore = OpenSockets();
    std::vector<std::string> statuses;  // outlive the job, which may still report
    MemorySink sink;
    const std::unique_ptr<TEcrInLineThread> job = MakeJob(kind, sink);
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
            std::printf("cancel latency (%s, %s job): %.3f ms\n", c.Name, NameOf(kind), ms);
        } else {
            sim->Kill(SimProcess::KillSignal);
        }
    }
    ASSERT_TRUE(job->WaitFor(HangBound)) << "the job did not end";

    EXPECT_TRUE(job->Done());
    const std::string failure = FatalMessage(*job);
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
    if (const TStringList* kept = LinesOf(kind, *job)) {
        const auto& lines = kept->Items();
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(expect.Lines));
        EXPECT_TRUE(std::equal(lines.begin(), lines.end(), journal.begin()));
    } else if (c.Listen && expect.Failure.empty()) {
        EXPECT_EQ(statuses, std::vector<std::string>{"Clear EKL"});
    }
    if (kind == Kind::Archive) {
        // Only a whole read is put in place, and only then is the clear sent.
        const bool whole = expect.What == Act::Wait && expect.Failure.empty();
        const auto& archive = static_cast<const TEcrArchiveEKLThread&>(*job);
        EXPECT_EQ(archive.Exported, whole);
        EXPECT_EQ(archive.ClearSent, whole);
        if (whole) EXPECT_EQ(sink.Committed, archive.Lines.Items());
        else EXPECT_FALSE(sink.Committed.has_value());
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
        for (const Kind kind : Kinds) {
            SCOPED_TRACE(std::string(c.Name) + ", " + NameOf(kind) + " job");
            RunCase(c, kind, journal);
        }
    }
}
