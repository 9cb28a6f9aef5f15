#include "jobs/EcrReadEKLThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "Descriptors.h"
#include "FakeEcrServer.h"
#include "FullBacklogListener.h"
#include "JobSupport.h"
#include "WireBytes.h"
#include "jobs/EcrClearEKLThread.h"

using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

// Runs a job against a fake server and records what it reported.
struct JobRun {
    std::vector<std::string> statuses;
    std::atomic<int> doneCalls{0};
    std::atomic<bool> doneOnMainThread{false};

    void Attach(TEcrBaseThread& job) {
        job.OnStatus = [this](TEcrBaseThread*, const std::string& text) {
            EXPECT_TRUE(IsMainThread());
            statuses.push_back(text);
        };
        job.OnDone = [this](TObject*) {
            ++doneCalls;
            if (IsMainThread()) doneOnMainThread = true;
        };
    }
    void Run(TEcrInLineThread& job, std::uint16_t port) {
        job.Endpoint.Port = port;
        Attach(job);
        job.Resume();
        job.WaitFor();
    }
};

// Waits until the server has received bytes that end with tail, serving the
// main thread's queue meanwhile (bounded to catch a hang).
bool WaitReceived(const FakeEcrServer& server, const std::string& tail) {
    return ServeUntil([&] { return server.Received().ends_with(tail); });
}

struct ReadCase {
    const char* name;
    std::vector<std::pair<int, std::string>> replies;  // after COP_REQ
    std::vector<std::string> lines;
    std::string failure;
};

}  // namespace

TEST(ReadEKLJob, ReadsLinesUntilTheEnd) {
    const ReadCase cases[] = {
        {"two pages then marker", {{0, "35;1;a;b;c;d;"}, {0, "35;2;e;f;g;h;"}, {0, "35;3;00;"}},
         {"a", "b", "c", "d", "e", "f", "g", "h"}, ""},
        {"marker first", {{0, "35;1;00;x;"}}, {}, ""},
        {"field after the marker is not kept", {{0, "35;1;a;b;00;c;"}}, {"a", "b"}, ""},
        {"missing fields are empty lines", {{0, "35;1;a;b;"}, {0, "35;2;00;"}}, {"a", "b", "", ""}, ""},
        {"only a leading 00 ends", {{0, "35;1;0;0x;000abc;z;"}}, {"0", "0x"}, ""},
        {"code 13 first", {{13, ""}}, {}, ""},
        {"code 13 after two pages", {{0, "35;1;a;b;c;d;"}, {0, "35;2;e;f;g;h;"}, {13, ""}},
         {"a", "b", "c", "d", "e", "f", "g", "h"}, ""},
        {"other code on request 3", {{0, "35;1;a;b;c;d;"}, {0, "35;2;e;f;g;h;"}, {5, ""}},
         {"a", "b", "c", "d", "e", "f", "g", "h"}, "ECR Server error code: 5\r\nSyntax error in command"},
        {"cyrillic bytes pass unchanged", {{0, "35;1;\xd7\xc5\xca;\0z;00;"s}}, {"\xd7\xc5\xca", std::string("\0z", 2)}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEcrServer server;
        server.Reply(0);
        for (const auto& [code, payload] : c.replies) server.Reply(static_cast<std::uint8_t>(code), payload);
        server.Run();
        TEcrReadEKLThread job;
        JobRun run;
        run.Run(job, server.Port());

        EXPECT_EQ(job.Lines.Items(), c.lines);
        EXPECT_EQ(FatalMessage(job), c.failure);
        EXPECT_TRUE(job.Done());
        EXPECT_EQ(run.doneCalls, 1);
        EXPECT_FALSE(run.doneOnMainThread);
        std::vector<std::string> statuses;
        std::string sent = CopReqOnWire;
        for (std::size_t i = 1; i <= c.replies.size(); ++i) {
            statuses.push_back("Read EKL Line " + std::to_string(i));
            sent += DataRequestOnWire(static_cast<int>(i));
        }
        EXPECT_EQ(run.statuses, statuses);
        ASSERT_TRUE(server.WaitIdle());
        EXPECT_EQ(server.Received(), sent);  // and the job closed its connection
    }
}

TEST(ReadEKLJob, SetStatusWithoutHandlerOnlyKeepsTheText) {
    FakeEcrServer server;
    server.Reply(0).Reply(0, "35;1;a;b;c;d;").Reply(0, "35;2;00;");
    server.Run();
    TEcrReadEKLThread job;
    job.Endpoint.Port = server.Port();
    job.Resume();
    job.WaitFor();
    EXPECT_EQ(job.Status, "Read EKL Line 2");
    EXPECT_EQ(job.Lines.Count(), 4u);
}

TEST(ReadEKLJob, FailuresBecomePlainExceptions) {
    // A refused SET is a server error: same message, no longer an EEcrCommand.
    FakeEcrServer refusing;
    refusing.Reply(2);
    refusing.Run();
    TEcrReadEKLThread refused;
    JobRun run;
    run.Run(refused, refusing.Port());
    ASSERT_TRUE(refused.FatalError);
    EXPECT_EQ(typeid(*refused.FatalError), typeid(Exception));
    EXPECT_EQ(FatalMessage(refused), "ECR Server error code: 2\r\nCOP_REQ error: ");
    EXPECT_EQ(refused.End().How, TEcrEnd::ServerError);
    EXPECT_EQ(refused.End().ServerErrorCode, 2);

    // Code 13 ends only the data requests; in the reply to COP_REQ it is a failure.
    FakeEcrServer thirteen;
    thirteen.Reply(13);
    thirteen.Run();
    TEcrReadEKLThread open13;
    JobRun run13;
    run13.Run(open13, thirteen.Port());
    EXPECT_EQ(FatalMessage(open13).rfind("ECR Server error code: 13\r\n", 0), 0u) << FatalMessage(open13);
    EXPECT_EQ(open13.Lines.Count(), 0u);

    // A socket failure gets the connection prefix.
    FakeEcrServer dropping;
    dropping.Reply(0).Expect().Close();
    dropping.Run();
    TEcrReadEKLThread dropped;
    JobRun run2;
    run2.Run(dropped, dropping.Port());
    EXPECT_EQ(FatalMessage(dropped), "Error in connection with ECR Server:\r\nSocket - Graceful close!");
    EXPECT_EQ(typeid(*dropped.FatalError), typeid(Exception));
    EXPECT_EQ(dropped.End().How, TEcrEnd::ConnectionFailed);
    EXPECT_EQ(run2.doneCalls, 1);
}

TEST(ReadEKLJob, StopWakesARequestBlockedOnAStalledServer) {
    FakeEcrServer server;
    server.Reply(0).Reply(0, "35;1;a;b;c;d;").Expect().Stall();
    server.Run();
    TEcrReadEKLThread job;
    JobRun run;
    job.Endpoint.Port = server.Port();
    run.Attach(job);
    job.Resume();
    // The worker is blocked in the receive of request 2 (its status call served here).
    ASSERT_TRUE(WaitReceived(server, DataRequestOnWire(2)));
    std::this_thread::sleep_for(20ms);
    job.Stop();
    job.WaitFor();
    EXPECT_TRUE(job.Done());
    ASSERT_TRUE(job.FatalError);  // there to be discarded by the dialog
    EXPECT_EQ(FatalMessage(job).rfind("Error in connection with ECR Server:\r\n", 0), 0u);
    // Stop closes the channel before it sets Terminated, so a worker that fails at
    // once may still find Terminated false and call OnDone (the dialog ignores it).
    EXPECT_LE(run.doneCalls, 1);
    EXPECT_EQ(job.Lines.Items(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_FALSE(job.Commands.Client.Connected());
    EXPECT_TRUE(server.WaitIdle());
}

TEST(ReadEKLJob, StopBeforeTheJobStartsConnectsNowhere) {
    FakeEcrServer server;
    server.Reply(0);
    server.Run();
    TEcrReadEKLThread job;
    job.Lines.Add("from before");
    JobRun run;
    job.Stop();
    run.Run(job, server.Port());
    EXPECT_EQ(FatalMessage(job), "");
    EXPECT_EQ(job.Lines.Items(), std::vector<std::string>{"from before"});
    EXPECT_TRUE(run.statuses.empty());
    EXPECT_EQ(run.doneCalls, 0);
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_EQ(server.Received(), "");
}

// Both jobs, made from their classes.
const std::pair<const char*, TEcrThreadClass> JobClasses[] = {
    {"read", &EcrThreadClass<TEcrReadEKLThread>},
    {"clear", &EcrThreadClass<TEcrClearEKLThread>},
};

TEST(EcrJobs, StopDuringAPendingConnectEndsTheJobAndNothingIsSent) {
    for (const auto& [name, jobClass] : JobClasses) {
        SCOPED_TRACE(name);
        FullBacklogListener listener;
        const int before = OpenSockets();
        const std::unique_ptr<TEcrBaseThread> job = jobClass();
        auto& inLine = static_cast<TEcrInLineThread&>(*job);
        JobRun run;
        inLine.Endpoint.Port = listener.Port();
        run.Attach(inLine);
        job->Resume();
        std::this_thread::sleep_for(200ms);
        ASSERT_FALSE(job->Done()) << FatalMessage(*job);  // still connecting
        const auto stopped = std::chrono::steady_clock::now();
        job->Stop();
        ASSERT_TRUE(job->WaitFor(10s)) << "the stop did not end the connect";
        const auto took = std::chrono::steady_clock::now() - stopped;
        RecordProperty(std::string(name) + "_stop_us",
                       static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
        // The failure that the runner discards on a cancel.
        EXPECT_EQ(FatalMessage(*job), "Error in connection with ECR Server:\r\nSocket connect error: " +
                                          SocketErrorText(SocketApi::CancelledError()));
        EXPECT_TRUE(run.statuses.empty());
        EXPECT_EQ(OpenSockets(), before);
        // The listener now takes every connection that comes, for longer than a
        // SYN takes to be sent again: none carries a request.
        EXPECT_EQ(listener.AcceptAndRead(1500ms), "");
    }
}

TEST(EcrJobs, StopAtAnyMomentEndsTheJobAgainstAServerThatNeverAnswers) {
    // A lost stop would leave the job waiting for the COP_REQ reply for ever.
    FakeEcrServer server;
    server.Expect().Stall();
    server.Run();
    for (int i = 0; i < 200; ++i) {
        const auto& [name, jobClass] = JobClasses[i % 2];
        SCOPED_TRACE(std::string(name) + " " + std::to_string(i));
        const std::unique_ptr<TEcrBaseThread> job = jobClass();
        static_cast<TEcrInLineThread&>(*job).Endpoint.Port = server.Port();
        job->Resume();
        // Before, during and after the connect.
        const auto delay = std::chrono::microseconds(i * 5);
        for (const auto until = std::chrono::steady_clock::now() + delay; std::chrono::steady_clock::now() < until;)
            std::this_thread::yield();
        job->Stop();
        ASSERT_TRUE(job->WaitFor(10s)) << "the stop was lost";
        EXPECT_FALSE(static_cast<TEcrInLineThread&>(*job).Commands.Client.Connected());
    }
    // No reply ever came, so nothing but COP_REQ can have gone out.
    const std::string sent = server.Received();
    EXPECT_EQ(sent, [&] {
        std::string copReqs;
        while (copReqs.size() < sent.size()) copReqs += CopReqOnWire;
        return copReqs;
    }());
}

TEST(ReadEKLJob, JobDestroyedWhileRunningIsStoppedFirst) {
    FakeEcrServer server;
    server.Reply(0).Expect().Stall();
    server.Run();
    auto job = std::make_unique<TEcrReadEKLThread>();
    job->Endpoint.Port = server.Port();
    job->Resume();
    ASSERT_TRUE(WaitReceived(server, DataRequestOnWire(1)));
    job.reset();  // must not hang or touch freed members
    EXPECT_TRUE(server.WaitIdle());
}

TEST(ClearEKLJob, SendsOneClearRequestAfterItsStatus) {
    const std::pair<int, std::string> cases[] = {
        {0, ""},
        {13, "ECR Server error code: 13\r\nECR reports \"Error\" in command\r\n"
             "SET: 5 CMD: 11 Block to ECR: \r\nBlock from ECR: "},
        {22, "ECR Server error code: 22\r\nCommand to ECR is not executed"},
    };
    for (const auto& [code, failure] : cases) {
        FakeEcrServer server;
        server.Reply(0).Reply(static_cast<std::uint8_t>(code));
        server.Run();
        std::unique_ptr<TEcrBaseThread> job = EcrThreadClass<TEcrClearEKLThread>();
        auto& clear = static_cast<TEcrInLineThread&>(*job);
        JobRun run;
        run.Run(clear, server.Port());
        EXPECT_EQ(FatalMessage(clear), failure);
        EXPECT_EQ(run.statuses, std::vector<std::string>{"Clear EKL"});
        EXPECT_EQ(run.doneCalls, 1);
        ASSERT_TRUE(server.WaitIdle());
        EXPECT_EQ(server.Received(), CopReqOnWire + ClearRequestOnWire);
    }
}

TEST(ClearEKLJob, StopBeforeTheJobStartsConnectsNowhere) {
    FakeEcrServer server;
    server.Reply(0);
    server.Run();
    TEcrClearEKLThread job;
    JobRun run;
    job.Stop();
    run.Run(job, server.Port());
    EXPECT_EQ(FatalMessage(job), "");
    EXPECT_TRUE(run.statuses.empty());
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_EQ(server.Received(), "");
}

TEST(ReadEKLJob, HandsEachLineToASinkInsteadOfKeepingIt) {
    // A sink that keeps nothing but a count, as a command that does not store
    // lines gives the job: the same end rules, the same requests.
    struct TCount final : TEcrLineSink {
        std::size_t Lines = 0;
        void Add(std::string_view) override { ++Lines; }
    };
    const struct {
        std::vector<std::pair<int, std::string>> replies;
        std::size_t lines;
    } cases[] = {
        {{{0, "35;1;a;b;c;d;"}, {0, "35;2;e;00;"}}, 5},
        {{{0, "35;1;a;b;"}, {13, ""}}, 4},
        {{{13, ""}}, 0},
    };
    for (const auto& c : cases) {
        FakeEcrServer server;
        server.Reply(0);
        for (const auto& [code, payload] : c.replies) server.Reply(static_cast<std::uint8_t>(code), payload);
        server.Run();
        TCount count;
        TEcrReadEKLThread job;
        job.Sink = &count;
        JobRun run;
        run.Run(job, server.Port());
        EXPECT_EQ(FatalMessage(job), "");
        EXPECT_EQ(count.Lines, c.lines);
        EXPECT_EQ(job.Lines.Count(), 0u);
        EXPECT_EQ(run.statuses.size(), c.replies.size());
    }
}
