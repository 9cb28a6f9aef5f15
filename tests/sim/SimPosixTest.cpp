// ecr-server-sim, the cases that need what only Linux has: resource limits and
// /proc, FIFOs, /dev/zero and strerror's texts, closed standard streams, and
// signals during the load. The Windows build leaves this file out.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SimClients.h"
#include "SimProcess.h"
#include "sim/SimJournal.h"

using namespace std::chrono_literals;

namespace {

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

template <class Condition>
bool WaitUntil(Condition condition, std::chrono::seconds bound = 20s) {
    for (auto until = std::chrono::steady_clock::now() + bound; std::chrono::steady_clock::now() < until;) {
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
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
        ASSERT_TRUE(WaitUntil([&] {
            return fifoCase ? ProcField(sim.Pid(), "status", "State:").find('S') != std::string::npos
                            : CpuTicks(sim.Pid()) >= sysconf(_SC_CLK_TCK) / 5;
        }));
        sim.Kill(c.signal);
        EXPECT_EQ(sim.Wait(20s), 0);
        EXPECT_EQ(sim.Stdout(), "");  // ended while loading, before it listened
    }
    std::remove(fifo.c_str());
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
