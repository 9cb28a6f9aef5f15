// ecr-server-sim against misbehaving clients, files, limits and signals: each case
// once ended badly (an abort, a load that ate the memory or never ended, a log a
// client could write into).

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "JobSupport.h"
#include "SimProcess.h"
#include "jobs/EcrReadEKLThread.h"
#include "protocol/EcrSrvConstants.h"
#include "protocol/Tools.h"
#include "sim/SimJournal.h"
#include "transport/BlockSocket.h"

using namespace std::chrono_literals;

namespace {

// The error code of the reply to one request.
std::uint8_t Ask(TBlockSockClient& client, std::uint8_t command, std::string_view payload = "") {
    client.SendBlock(MakeBlock(EcrCommand::SetNumber, command, 0, 1, 0, ShortString(payload)));
    TBlock reply;
    client.ReceiveBlock(reply);
    return reply.size() >= BlockHeaderSize ? reply.Raw()[5] : 255;
}

std::string ProcField(pid_t pid, const char* file, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(field)) return line.substr(std::string_view(field).size());
    return "";
}

// CPU time the process has used, in clock ticks.
long CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i) fields >> skip;  // state .. cmajflt
    long user = 0, system = 0;
    fields >> user >> system;
    return user + system;
}

std::vector<std::string> ReadAll(std::uint16_t port, std::string& failure, std::size_t maxLines = 0) {
    TEcrReadEKLThread job;
    job.Endpoint.Port = port;
    if (maxLines) job.MaxLines = maxLines;
    job.Resume();
    job.WaitFor();
    failure = FatalMessage(job);
    return job.Lines.Items();
}

}  // namespace

TEST(SimHostile, AConnectionWithoutAThreadIsRefusedAndTheOthersAreServed) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' runtimes need the address space that the limit takes away";
#endif
    SimProcess sim({"--log"});
    TBlockSockClient first;
    first.Connect("127.0.0.1", sim.Port());
    ASSERT_EQ(Ask(first, EcrCommand::CopReq), 0);

    // Address space for everything the simulator holds now, but not for another
    // thread's stack, so the next thread cannot be made.
    const long sizeKb = std::stol(ProcField(sim.Pid(), "status", "VmSize:"));
    rlimit previous{}, tight{};
    ASSERT_EQ(::prlimit(sim.Pid(), RLIMIT_AS, nullptr, &previous), 0);
    tight = previous;
    tight.rlim_cur = static_cast<rlim_t>(sizeKb + 1024) * 1024;
    ASSERT_EQ(::prlimit(sim.Pid(), RLIMIT_AS, &tight, nullptr), 0);

    TBlockSockClient refused;
    refused.Connect("127.0.0.1", sim.Port());
    TBlock reply;
    EXPECT_THROW(refused.ReceiveBlock(reply), EBlockSockException);  // closed at once
    EXPECT_TRUE(sim.WaitForStderr("connection 2: refused, no thread to serve it: ", 10s)) << sim.Stderr();
    EXPECT_EQ(Ask(first, EcrCommand::Data, "35;1;"), 0);

    ASSERT_EQ(::prlimit(sim.Pid(), RLIMIT_AS, &previous, nullptr), 0);
    first.Disconnect();
    std::string failure;
    SimJournal sample;
    sample.LoadSample();
    EXPECT_EQ(ReadAll(sim.Port(), failure), sample.Lines());
    EXPECT_EQ(failure, "");
    EXPECT_EQ(sim.Stop(), 0);
}

TEST(SimHostile, AJournalFileIsRefusedAtItsFirstBadLineNamingFileAndReason) {
    const std::string folder = testing::TempDir() + "sim_hostile";
    std::filesystem::create_directories(folder);
    const std::string longLine = folder + "/long.txt";
    std::ofstream(longLine, std::ios::binary) << "ok\nok\n" << std::string(1 << 20, 'x') << "\n";
    const struct {
        std::string file, err;
    } cases[] = {
        {folder, "ecr-server-sim: Cannot read journal file " + folder + ": Is a directory\n"},
        {folder + "/missing.txt", "ecr-server-sim: Cannot read journal file " + folder +
                                      "/missing.txt: No such file or directory\n"},
        // Endless: refused after a line's worth of bytes, not after the memory.
        {"/dev/zero", "ecr-server-sim: /dev/zero, line 1: line is longer than the 58 bytes in CP1251 that fit "
                      "in a reply\n"},
        {longLine, "ecr-server-sim: " + longLine +
                       ", line 3: line is longer than the 58 bytes in CP1251 that fit in a reply\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const SimProcess::Result r = SimProcess::Run({"--port", "0", "--journal", c.file});
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Stderr, c.err);
        EXPECT_EQ(r.Stdout, "");
    }
    std::filesystem::remove_all(folder);
}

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

TEST(SimHostile, AStopSignalEndsTheLoad) {
    const std::string fifo = testing::TempDir() + "sim_hostile_fifo";
    std::remove(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* name;
        std::vector<std::string> args;
        int signal;
    } cases[] = {
        {"FIFO without a writer, SIGTERM", {"--journal", fifo}, SIGTERM},
        {"FIFO without a writer, SIGINT", {"--journal", fifo}, SIGINT},
        {"long --generate, SIGTERM", {"--generate", std::to_string(SimJournal::MaxLines)}, SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"--port", "0"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SimProcess sim(args, SimProcess::NoListen{});
        // Waiting for a writer (asleep), or well into generating (a fifth of a second of CPU).
        const bool fifoCase = c.args[0] == "--journal";
        ASSERT_TRUE(ServeUntil([&] {
            return fifoCase ? ProcField(sim.Pid(), "status", "State:").find('S') != std::string::npos
                            : CpuTicks(sim.Pid()) >= sysconf(_SC_CLK_TCK) / 5;
        }, 20s));
        sim.Kill(c.signal);
        EXPECT_EQ(sim.Wait(20s), 0);
        EXPECT_EQ(sim.Stdout(), "");  // ended while loading, before it listened
    }
    std::remove(fifo.c_str());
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

TEST(SimHostile, ClosedStandardStreamsNeverCarryTheLog) {
    SimProcess sim({"--log"}, SimProcess::Closed{true, true});
    SimJournal sample;
    sample.LoadSample();
    std::string failure;
    EXPECT_EQ(ReadAll(sim.Port(), failure), sample.Lines());
    EXPECT_EQ(failure, "");
    EXPECT_EQ(sim.Stop(), 0);
}
