// ekl against misbehaving servers, files and signals: each case once ended badly
// (a hang, a corrupted exchange, raw bytes on the terminal, a lost file).

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ClosedPort.h"
#include "EklChild.h"
#include "EklJournal.h"
#include "FakeEcrServer.h"
#include "SimProcess.h"
#include "WireBytes.h"

using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

const std::string JournalOnWire = CopReqOnWire + DataRequestOnWire(1) + DataRequestOnWire(2);

// Every file under folder, with its path inside it, sorted.
std::vector<std::string> AllFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(entry.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

bool IsLink(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Waits until the pipe whose read end is fd holds as much as it can take.
bool WaitUntilFull(int fd) {
    const int capacity = ::fcntl(fd, F_GETPIPE_SZ);
    for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
        int queued = 0;
        if (::ioctl(fd, FIONREAD, &queued) == 0 && queued >= capacity) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

}  // namespace

TEST(EklHostile, StopSignalEndsEveryWaitAndLeavesNoTemporaryFile) {
    enum Blocked { PipeNotRead, FifoNotRead, FifoWithoutReader, ClearQuestion };
    const struct {
        const char* name;
        Blocked blocked;
        int signal;
    } cases[] = {
        {"stdout a pipe that is not read, SIGINT", PipeNotRead, SIGINT},
        {"stdout a pipe that is not read, SIGTERM", PipeNotRead, SIGTERM},
        {"-o FIFO whose reader does not read", FifoNotRead, SIGINT},
        {"-o FIFO without a reader, SIGINT", FifoWithoutReader, SIGINT},
        {"-o FIFO without a reader, SIGTERM", FifoWithoutReader, SIGTERM},
        {"the clear question on a terminal", ClearQuestion, SIGINT},
    };
    const std::string prompt = "Clear the EKL of ECR 1? [y/N] ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // Far more text than a pipe holds.
        SimProcess sim({"--generate", "20000", "--log"});
        const std::string fifo = folder / "pipe";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        int pipeEnds[2] = {-1, -1};
        int reader = -1;
        PseudoTerminal terminal;
        std::vector<std::string> args{"read"};
        EklStreams streams;
        if (c.blocked == PipeNotRead) {
            ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
            streams.Out = pipeEnds[1];
            reader = pipeEnds[0];
        }
        if (c.blocked == FifoNotRead) reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (c.blocked == FifoNotRead || c.blocked == FifoWithoutReader) args = {"read", "-o", "pipe"};
        if (c.blocked == ClearQuestion) {
            args = {"clear"};
            streams.In = terminal.Terminal;
        }
        EklChild child(WithPort(args, sim), folder.Path(), streams);
        if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);

        if (c.blocked == ClearQuestion) {
            for (auto until = std::chrono::steady_clock::now() + 10s;
                 child.ErrSoFar() != prompt && std::chrono::steady_clock::now() < until;)
                std::this_thread::sleep_for(2ms);
            ASSERT_EQ(child.ErrSoFar(), prompt);
        } else {
            // The read is done (ekl closed its connection) and ekl waits on its output.
            ASSERT_TRUE(sim.WaitForStderr("connection 1: closed", 20s)) << sim.Stderr();
            if (reader >= 0) {
                ASSERT_TRUE(WaitUntilFull(reader));
            }
        }
        std::this_thread::sleep_for(20ms);
        child.Signal(c.signal);
        const EklResult r = child.Wait(10s);
        EXPECT_EQ(r.Status, 130);
        EXPECT_EQ(r.Err, (c.blocked == ClearQuestion ? prompt + "\n" : "") + "ekl: cancelled\n");
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"pipe"});
        if (reader >= 0) ::close(reader);
    }
}

TEST(EklHostile, ClosedStandardStreamsNeverCarryTheProtocol) {
    const struct {
        const char* name;
        EklStreams streams;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {"stderr closed, with --trace", {EklStreams::Default, EklStreams::Default, EklStreams::Closed},
         {"read", "--trace"}, JournalUtf8},
        {"stdout closed", {EklStreams::Default, EklStreams::Closed, EklStreams::Default}, {"read"}, ""},
        {"all three closed, with --trace", {EklStreams::Closed, EklStreams::Closed, EklStreams::Closed},
         {"read", "--trace"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        FakeEcrServer server;
        ScriptJournal(server);
        server.Run();
        const EklResult r = EklChild(WithPort(c.args, server), folder.Path(), c.streams).Wait(10s);
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Out, c.out);
        ASSERT_TRUE(server.WaitIdle());
        EXPECT_EQ(server.Received(), JournalOnWire);
    }
}

TEST(EklHostile, ServerBytesAreShownNotObeyed) {
    // Escapes that retitle the terminal and clear the screen, a forged line, a NUL
    // and Cyrillic CP1251 in the reply of a clear answered with code 13.
    TempFolder folder;
    FakeEcrServer clearing;
    clearing.Reply(0).Reply(13, "\x1b]0;owned\x07\x1b[2J\r\nekl: fake\0cut \xcf\xf0\xe8"s);
    clearing.Run();
    const EklResult cleared = EklChild(WithPort({"clear", "--yes"}, clearing), folder.Path()).Wait();
    EXPECT_EQ(cleared.Status, 1);
    EXPECT_EQ(cleared.Err,
              "ekl: ECR Server error code: 13 ECR reports \"Error\" in command: SET: 5 CMD: 11 Block to ECR: "
              "Block from ECR: \\x1b]0;owned\\x07\\x1b[2J: ekl: fake\\x00cut При\n");

    FakeEcrServer reading;
    reading.Reply(0).Reply(0, "35;1;\x1b[2J\xcf\xf0\xe8;00;");
    reading.Run();
    const EklResult traced = EklChild(WithPort({"read", "--trace"}, reading), folder.Path()).Wait();
    EXPECT_EQ(traced.Status, 0);
    EXPECT_NE(traced.Err.find("\n< [21] 05 04 00 01 00 33 35 3b 31 3b 1b 5b 32 4a cf f0 e8 3b 30 30 3b  "
                              "|\\x05\\x04\\x00\\x01\\x0035;1;\\x1b[2JПри;00;|\n"),
              std::string::npos)
        << traced.Err;
    EXPECT_EQ(traced.Err.find('\x1b'), std::string::npos);
}

TEST(EklHostile, OutputFileOfAnyNameAndThroughSymbolicLinks) {
    const std::string longest(255, 'n');  // the most a Linux file system takes
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // made before: name, target
        std::string output, written;  // -o, and the file that gets the text
        std::vector<std::string> files;  // all there afterwards
    } cases[] = {
        {"name of 248 bytes", {}, std::string(248, 'n'), std::string(248, 'n'), {std::string(248, 'n')}},
        {"name of 255 bytes", {}, longest, longest, {longest}},
        {"link to a file", {{"link", "real.txt"}}, "link", "real.txt", {"link", "real.txt"}},
        {"dangling link", {{"link", "new.txt"}}, "link", "new.txt", {"link", "new.txt"}},
        {"link to a link in a folder", {{"link", "sub/hop"}, {"sub/hop", "real.txt"}}, "link", "sub/real.txt",
         {"link", "sub", "sub/hop", "sub/real.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::filesystem::create_directory(folder / "sub");
        WriteFileText(folder / "real.txt", "old\n");
        WriteFileText(folder / "sub/real.txt", "old\n");
        for (const auto& [name, target] : c.links) ASSERT_EQ(::symlink(target.c_str(), (folder / name).c_str()), 0);
        FakeEcrServer server;
        ScriptJournal(server);
        server.Run();
        const EklResult r = EklChild(WithPort({"read", "-o", c.output}, server), folder.Path()).Wait();
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err, "");
        EXPECT_EQ(ReadFileText(folder / c.written), JournalUtf8);
        for (const auto& link : c.links) EXPECT_TRUE(IsLink(folder / link.first)) << link.first;
        // The untouched ones keep their text; no temporary file is left.
        std::vector<std::string> expected = c.files;
        for (const char* old : {"real.txt", "sub", "sub/real.txt"})
            if (std::find(expected.begin(), expected.end(), old) == expected.end()) expected.push_back(old);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(AllFiles(folder.Path()), expected);
    }
}

TEST(EklHostile, LineLimitStopsAJournalThatDoesNotEnd) {
    const struct {
        const char* limit;
        int status;
        std::size_t lines;
        std::string err;
    } cases[] = {
        {"999", 1, 0, "ekl: EKL longer than 999 lines\n"},
        {"1000", 0, 1000, ""},  // exactly the limit is fine
    };
    SimProcess sim({"--generate", "1000"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        TempFolder folder;
        const EklResult r = EklChild(WithPort({"read", "--max-lines", c.limit}, sim), folder.Path()).Wait();
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.Err, c.err);
        EXPECT_EQ(static_cast<std::size_t>(std::count(r.Out.begin(), r.Out.end(), '\n')), c.lines);
    }
    // A journal far longer than the limit ends the read at the limit, not at its end.
    SimProcess endless({"--generate", "100000", "--end", "code13"});
    TempFolder folder;
    const EklResult r = EklChild(WithPort({"read", "--max-lines", "5000"}, endless), folder.Path()).Wait();
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "ekl: EKL longer than 5000 lines\n");
}

TEST(EklHostile, ProgressLineFollowsAStalledRead) {
    TempFolder folder;
    FakeEcrServer server;
    server.Reply(0).Reply(0, "35;1;a;b;c;d;").Reply(0, "35;2;e;f;g;h;").Stall();
    server.Run();
    PseudoTerminal terminal;
    EklChild child(WithPort({"read"}, server), folder.Path(), -1, terminal.Terminal);
    // Request 3 went out and nothing comes back: the line says so, and the rate
    // falls to 0.
    EXPECT_TRUE(terminal.ReadUntil("\rRead EKL Line 3  8 lines  0 lines/s\x1b[K")) << terminal.Shown();
    child.Signal(SIGINT);
    EXPECT_EQ(child.Wait(10s).Status, 130);
}

TEST(EklHostile, ErrorsAreOneLineAndConnectionErrorsNameTheEndpoint) {
    const ClosedPort nothing;
    const std::string closedPort = std::to_string(nothing.Port());
    const struct {
        const char* name;
        std::vector<std::string> args;  // the fake server's port follows
        void (*script)(FakeEcrServer&);
        int status;
        std::string err;  // "PORT": the fake server's
    } cases[] = {
        {"connection refused", {"clear", "--yes", "--port", closedPort}, nullptr, 3,
         "ekl: Error in connection with ECR Server: Socket connect error: 111 Connection refused (127.0.0.1:" +
             closedPort + ")\n"},
        {"refused on another host", {"read", "--host", "127.0.0.2", "--port", closedPort}, nullptr, 3,
         "ekl: Error in connection with ECR Server: Socket connect error: 111 Connection refused (127.0.0.2:" +
             closedPort + ")\n"},
        {"peer closes", {"read"}, [](FakeEcrServer& s) { s.Reply(0).Expect().Close(); }, 3,
         "ekl: Error in connection with ECR Server: Socket - Graceful close! (127.0.0.1:PORT)\n"},
        {"server error code", {"read"}, [](FakeEcrServer& s) { s.Reply(0).Reply(5); }, 1,
         "ekl: ECR Server error code: 5 Syntax error in command\n"},
        {"unknown server error code", {"clear", "--yes"}, [](FakeEcrServer& s) { s.Reply(0).Reply(99); }, 1,
         "ekl: ECR Server error code: 99 Unknown error: code:99\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        FakeEcrServer server;
        std::vector<std::string> args = c.args;
        std::string err = c.err;
        if (c.script) {
            c.script(server);
            server.Run();
            args = WithPort(args, server);
            if (const auto at = err.find("PORT"); at != std::string::npos)
                err.replace(at, 4, std::to_string(server.Port()));
        }
        const EklResult r = EklChild(args, folder.Path()).Wait();
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.Err, err);
    }
}
