// ekl end to end: the built program against a scripted ECR Server on a free port.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ClosedPort.h"
#include "EklChild.h"
#include "EklJournal.h"
#include "FakeEcrServer.h"
#include "FullBacklogListener.h"
#include "GeneratedLocale.h"
#include "WireBytes.h"

using namespace std::chrono_literals;

namespace {

EklResult RunEkl(const std::vector<std::string>& args, const TempFolder& folder) {
    return EklChild(args, folder.Path()).Wait();
}

using Script = void (*)(FakeEcrServer&);

// Runs ekl to its end against a server that plays script.
EklResult RunAgainst(Script script, std::vector<std::string> args, const TempFolder& folder) {
    FakeEcrServer server;
    script(server);
    server.Run();
    return RunEkl(WithPort(std::move(args), server), folder);
}

// For its lifetime the umask of this process, and so of the ekl it starts, is mask.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : FPrevious(::umask(mask)) {}
    ~ScopedUmask() { ::umask(FPrevious); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    const mode_t FPrevious;
};

}  // namespace

TEST(Ekl, ReadWritesTheJournalToStandardOutput) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        Script script;
        std::string out;
    } cases[] = {
        {"UTF-8 with LF", {"read"}, ScriptJournal, JournalUtf8},
        {"raw bytes with CR LF", {"read", "--raw"}, ScriptJournal, JournalRaw},
        {"options before the command", {"--raw", "-q", "read"}, ScriptJournal, JournalRaw},
        {"code 13 at once: empty journal", {"read"}, [](FakeEcrServer& s) { s.Reply(0).Reply(13); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const EklResult r = RunAgainst(c.script, c.args, folder);
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Out, c.out);
        EXPECT_EQ(r.Err, "");  // no progress line when stderr is not a terminal
        EXPECT_TRUE(folder.Names().empty());
    }
}

TEST(Ekl, ReadToAFileReplacesItWhole) {
    TempFolder folder;
    const std::string file = folder / "ekl.txt";
    WriteFileText(file, "old export\n");
    ::chmod(file.c_str(), 0400);  // the new file gets a new file's permissions
    const ScopedUmask mask(027);
    const EklResult r = RunAgainst(ScriptJournal, {"read", "-o", "ekl.txt"}, folder);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(ReadFileText(file), JournalUtf8);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"ekl.txt"});  // no temporary file left
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);  // 0666 less the umask
}

TEST(Ekl, FailedReadLeavesAnEarlierFileUntouched) {
    struct Case {
        const char* name;
        bool refuse;  // no server at all
        int status;
        std::string err;
    } cases[] = {
        {"server error on request 2", false, 1, "ekl: ECR Server error code: 5 Syntax error in command\n"},
        {"connection refused", true, 3, "ekl: Error in connection with ECR Server: Socket connect error: 111 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string file = folder / "ekl.txt";
        WriteFileText(file, "old export\n");
        FakeEcrServer server;
        server.Reply(0).Reply(0, "35;1;a;b;c;d;").Reply(5);
        server.Run();
        const ClosedPort nothing;
        const std::string port = std::to_string(c.refuse ? nothing.Port() : server.Port());
        const EklResult r = RunEkl({"read", "-o", file, "--port", port}, folder);
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.Err.rfind(c.err, 0), 0u) << r.Err;
        EXPECT_EQ(ReadFileText(file), "old export\n");
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"ekl.txt"});
    }
}

TEST(Ekl, ReadToAFolderThatCannotTakeTheFileAsksNothingOfTheServer) {
    TempFolder folder;
    FakeEcrServer server;
    ScriptJournal(server);
    server.Run();
    const EklResult r = RunEkl(WithPort({"read", "-o", "missing/ekl.txt"}, server), folder);
    EXPECT_EQ(r.Status, 5);
    EXPECT_EQ(r.Err, "ekl: cannot create a temporary file in missing: No such file or directory\n");
    EXPECT_EQ(server.Connections(), 0);
}

TEST(Ekl, ReadToANonRegularFileWritesItDirectly) {
    TempFolder folder;
    const EklResult r = RunAgainst(ScriptJournal, {"read", "-o", "/dev/null"}, folder);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    struct stat st{};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    // A FIFO gets the text and stays a FIFO.
    const std::string fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    FakeEcrServer server;
    ScriptJournal(server);
    server.Run();
    EklChild child(WithPort({"read", "-o", "pipe"}, server), folder.Path());
    const int reader = ::open(fifo.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    std::string got;
    char buffer[256];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
    ::close(reader);
    const EklResult r2 = child.Wait();
    EXPECT_EQ(r2.Status, 0);
    EXPECT_EQ(got, JournalUtf8);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"pipe"});
}

TEST(Ekl, ErrorsGiveTheJobsMessageAndTheirExitStatus) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        Script script;
        int status;
        std::string err;
    } cases[] = {
        {"SET refused", {"read"}, [](FakeEcrServer& s) { s.Reply(2); }, 1,
         "ekl: ECR Server error code: 2 COP_REQ error: \n"},
        {"peer closes", {"read"}, [](FakeEcrServer& s) { s.Reply(0).Expect().Close(); }, 3,
         "ekl: Error in connection with ECR Server: Socket - Graceful close! (127.0.0.1:"},
        {"clear answered 13", {"clear", "--yes"}, [](FakeEcrServer& s) { s.Reply(0).Reply(13); }, 1,
         "ekl: ECR Server error code: 13 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const EklResult r = RunAgainst(c.script, c.args, folder);
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.Err.rfind(c.err, 0), 0u) << r.Err;
        EXPECT_EQ(r.Out, "");
    }
}

TEST(Ekl, ConnectionRefusedExitsWith3InEveryLocale) {
    const GeneratedLocale russian("ru_RU", "UTF-8");
    for (const bool inRussian : {false, true}) {
        SCOPED_TRACE(inRussian ? russian.Name() : "C");
        std::optional<ScopedLocale> in;
        if (inRussian) in.emplace(russian);
        TempFolder folder;
        const ClosedPort nothing;
        const EklResult r = RunEkl({"clear", "--yes", "--port", std::to_string(nothing.Port())}, folder);
        EXPECT_EQ(r.Status, 3);
        EXPECT_EQ(r.Err, "ekl: Error in connection with ECR Server: Socket connect error: 111 Connection refused (127.0.0.1:" +
                             std::to_string(nothing.Port()) + ")\n");
    }
}

TEST(Ekl, ClearWithYesSendsTheClearRequest) {
    TempFolder folder;
    FakeEcrServer server;
    server.Reply(0).Reply(0);
    server.Run();
    const EklResult r = RunEkl(WithPort({"clear", "--yes"}, server), folder);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    ASSERT_TRUE(server.WaitIdle());
    EXPECT_EQ(server.Received(), CopReqOnWire + ClearRequestOnWire);
}

TEST(Ekl, ClearWithoutTerminalAndWithoutYesIsRefused) {
    TempFolder folder;
    FakeEcrServer server;
    server.Reply(0).Reply(0);
    server.Run();
    const EklResult r = RunEkl(WithPort({"clear"}, server), folder);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err, "ekl: refusing to clear without confirmation: no terminal to ask on; pass --yes to clear\n");
    EXPECT_EQ(server.Connections(), 0);
}

TEST(Ekl, ClearOnATerminalAsksFirstAndSendsNothingBeforeTheAnswer) {
    struct Case {
        const char* answer;
        std::string err;
        std::string sent;
    } cases[] = {
        {"y\n", "", CopReqOnWire + ClearRequestOnWire},
        {"n\n", "ekl: EKL not cleared\n", ""},
        {"\n", "ekl: EKL not cleared\n", ""},
    };
    const std::string prompt = "Clear the EKL of ECR 1? [y/N] ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        TempFolder folder;
        FakeEcrServer server;
        server.Reply(0).Reply(0);
        server.Run();
        PseudoTerminal terminal;
        EklChild child(WithPort({"clear"}, server), folder.Path(), terminal.Terminal);
        for (auto until = std::chrono::steady_clock::now() + 10s;
             child.ErrSoFar() != prompt && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(2ms);
        ASSERT_EQ(child.ErrSoFar(), prompt);
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(server.Connections(), 0);
        ASSERT_EQ(::write(terminal.Master, c.answer, std::strlen(c.answer)),
                  static_cast<ssize_t>(std::strlen(c.answer)));
        const EklResult r = child.Wait();
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err, prompt + c.err);
        if (!c.sent.empty()) {
            ASSERT_TRUE(server.WaitIdle());
        }
        EXPECT_EQ(server.Received(), c.sent);
    }
}

TEST(Ekl, ProgressLineOnATerminalIsRewrittenAndClearedAtTheEnd) {
    struct Case {
        std::vector<std::string> args;
        bool progress;
    } cases[] = {{{"read"}, true}, {{"read", "-q"}, false}, {{"read", "--trace"}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        TempFolder folder;
        FakeEcrServer server;
        ScriptJournal(server);
        server.Run();
        PseudoTerminal terminal;
        EklChild child(WithPort(c.args, server), folder.Path(), -1, terminal.Terminal);
        const std::string shown = terminal.ReadAll();
        const EklResult r = child.Wait();
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Out, JournalUtf8);
        if (c.progress) {
            EXPECT_EQ(shown.rfind("\rRead EKL Line 1  0 lines  ", 0), 0u) << shown;
            EXPECT_NE(shown.find(" lines/s\x1b[K"), std::string::npos) << shown;
            EXPECT_TRUE(shown.ends_with("\r\x1b[K")) << shown;
            EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;
        } else if (c.args.back() == "-q") {
            EXPECT_EQ(shown, "");
        } else {
            EXPECT_EQ(shown.rfind("> [5] ", 0), 0u) << shown;
            EXPECT_EQ(shown.find("Read EKL Line"), std::string::npos) << shown;
        }
    }
}

TEST(Ekl, TimeoutStopsAStalledReadAndWritesNoFile) {
    TempFolder folder;
    FakeEcrServer server;
    server.Reply(0).Stall();
    server.Run();
    const auto start = std::chrono::steady_clock::now();
    const EklResult r = RunEkl(WithPort({"read", "--timeout", "1", "-o", "ekl.txt"}, server), folder);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(r.Status, 4);
    EXPECT_EQ(r.Err, "ekl: timed out after 1 s\n");
    EXPECT_EQ(r.Out, "");
    EXPECT_TRUE(folder.Names().empty());
    EXPECT_TRUE(server.WaitIdle());  // the connection was closed
}

TEST(Ekl, TimeoutOrSignalDuringAPendingConnectEndsOnTimeAndKeepsTheFile) {
    // A listener whose backlog is full: the connect waits for minutes unless the
    // stop ends it.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int signal;  // 0: the timeout stops it
        int status;
        std::string err;
    } cases[] = {
        {"timeout", {"--timeout", "1"}, 0, 4, "ekl: timed out after 1 s\n"},
        {"SIGINT", {}, SIGINT, 130, "ekl: cancelled\n"},
        {"SIGTERM", {}, SIGTERM, 130, "ekl: cancelled\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FullBacklogListener listener;
        TempFolder folder;
        WriteFileText(folder / "ekl.txt", "earlier\n");
        std::vector<std::string> args = c.args;
        for (const char* a : {"read", "-o", "ekl.txt", "--port"}) args.push_back(a);
        args.push_back(std::to_string(listener.Port()));
        auto stopped = std::chrono::steady_clock::now();
        EklChild child(args, folder.Path());
        if (c.signal) {
            std::this_thread::sleep_for(500ms);  // inside the connect by now
            stopped = std::chrono::steady_clock::now();
            child.Signal(c.signal);
        } else {
            stopped += 1s;
        }
        const EklResult r = child.Wait();
        // Well before the 5 s that a stop once had to wait for a connect.
        EXPECT_LT(std::chrono::steady_clock::now() - stopped, 3s);
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.Err, c.err);
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"ekl.txt"});
        EXPECT_EQ(ReadFileText(folder / "ekl.txt"), "earlier\n");
        EXPECT_EQ(listener.AcceptAndRead(1500ms), "");  // no request after the stop
    }
}

TEST(Ekl, SignalCancelsAStalledReadAndWritesNoFile) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        TempFolder folder;
        FakeEcrServer server;
        server.Reply(0).Stall();
        server.Run();
        EklChild child(WithPort({"read", "-o", "ekl.txt"}, server), folder.Path());
        // Wait until ekl waits for the answer to its first data request.
        const std::string firstRequest = CopReqOnWire + DataRequestOnWire(1);
        for (auto until = std::chrono::steady_clock::now() + 10s;
             server.Received() != firstRequest && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(2ms);
        ASSERT_EQ(server.Received(), firstRequest);
        child.Signal(signal);
        const EklResult r = child.Wait(10s);
        EXPECT_EQ(r.Status, 130);
        EXPECT_EQ(r.Err, "ekl: cancelled\n");
        EXPECT_TRUE(folder.Names().empty());
        EXPECT_TRUE(server.WaitIdle());
    }
}

TEST(Ekl, TraceShowsEveryBlockAsHexAndText) {
    TempFolder folder;
    const Script script = [](FakeEcrServer& s) { s.Reply(0).Reply(0, "35;1;ab;00;"); };
    const EklResult r = RunAgainst(script, {"read", "--trace"}, folder);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, "ab\n");
    EXPECT_EQ(r.Err,
              "> [5] 05 01 00 01 00  |\\x05\\x01\\x00\\x01\\x00|\n"
              "< [5] 05 01 00 01 00  |\\x05\\x01\\x00\\x01\\x00|\n"
              "> [10] 05 04 00 01 00 33 35 3b 31 3b  |\\x05\\x04\\x00\\x01\\x0035;1;|\n"
              "< [16] 05 04 00 01 00 33 35 3b 31 3b 61 62 3b 30 30 3b  |\\x05\\x04\\x00\\x01\\x0035;1;ab;00;|\n");
}

TEST(Ekl, TraceMarksABlockWhoseSendFailed) {
    // The peer answers COP_REQ, then the data request with a transient code, and
    // resets the connection while ekl is held, so the resent request fails.
    const ClosedPort listener;
    ASSERT_EQ(::listen(listener.Fd(), 1), 0);
    TempFolder folder;
    EklChild child({"read", "--trace", "--port", std::to_string(listener.Port())}, folder.Path());
    const int peer = ::accept(listener.Fd(), nullptr, nullptr);
    ASSERT_GE(peer, 0);
    char request[16];
    ASSERT_EQ(::recv(peer, request, 6, MSG_WAITALL), 6);
    ASSERT_EQ(::send(peer, "\x05\x05\x01\x00\x01\x00", 6, 0), 6);
    ASSERT_EQ(::recv(peer, request, 11, MSG_WAITALL), 11);
    child.Signal(SIGSTOP);
    ASSERT_EQ(::send(peer, "\x05\x05\x04\x00\x01\x0a", 6, 0), 6);
    const linger reset{1, 0};
    ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(peer);
    child.Signal(SIGCONT);
    const EklResult r = child.Wait();
    EXPECT_EQ(r.Status, 3);
    EXPECT_EQ(r.Err,
              "> [5] 05 01 00 01 00  |\\x05\\x01\\x00\\x01\\x00|\n"
              "< [5] 05 01 00 01 00  |\\x05\\x01\\x00\\x01\\x00|\n"
              "> [10] 05 04 00 01 00 33 35 3b 31 3b  |\\x05\\x04\\x00\\x01\\x0035;1;|\n"
              "< [5] 05 04 00 01 0a  |\\x05\\x04\\x00\\x01\\x0a|\n"
              "> [10] 05 04 00 01 00 33 35 3b 31 3b  |\\x05\\x04\\x00\\x01\\x0035;1;| send failed\n"
              "ekl: Error in connection with ECR Server: Socket - send error: 104 Connection reset by peer (127.0.0.1:" +
                  std::to_string(listener.Port()) + ")\n");
}

TEST(Ekl, BadUsageExitsWith2AndAUsageLine) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--bogus", "read"},
        {"frob"},
        {"read", "clear"},
        {"read", "--port"},
        {"read", "--host", "localhost"},
        {"read", "--host", "127.1"},
        {"read", "--port", "0"},
        {"read", "--port", "65536"},
        {"read", "--port", "12x"},
        {"read", "--timeout", "0"},
        {"read", "--timeout", "-1"},
        {"read", "-o"},
        {"read", "--raw=yes"},
        {"read", "--yes"},
        {"clear", "--raw"},
        {"clear", "-o", "f"},
        {"read", "--max-lines", "0"},
        {"clear", "--max-lines", "5"},
    };
    for (const auto& args : cases) {
        std::string name;
        for (const auto& a : args) name += a + " ";
        SCOPED_TRACE(name);
        TempFolder folder;
        const EklResult r = RunEkl(args, folder);
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Err.rfind("ekl: ", 0), 0u) << r.Err;
        EXPECT_NE(r.Err.find("\nusage: ekl "), std::string::npos) << r.Err;
        EXPECT_EQ(r.Out, "");
    }
}

TEST(Ekl, AnOptionGivenTwiceIsRefusedAsInTheSimulator) {
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"read", "--port", "1", "--port", "2"}, "ekl: option --port is given twice\n"},
        {{"--host=127.0.0.1", "read", "--host", "127.0.0.2"}, "ekl: option --host is given twice\n"},
        {{"read", "-o", "a", "--output", "b"}, "ekl: option --output is given twice\n"},
        {{"-q", "read", "-q"}, "ekl: option -q is given twice\n"},
        {{"clear", "--yes", "-y"}, "ekl: option -y is given twice\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        TempFolder folder;
        const EklResult r = RunEkl(c.args, folder);
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Err.substr(0, r.Err.find("usage: ")), c.err);
    }
}

TEST(Ekl, HelpAndVersion) {
    TempFolder folder;
    const EklResult version = RunEkl({"--version"}, folder);
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, "ekl " READEKL_VERSION "\n");

    for (const char* option : {"--help", "-h"}) {
        const EklResult help = RunEkl({option}, folder);
        EXPECT_EQ(help.Status, 0);
        EXPECT_EQ(help.Err, "");
        for (const char* word : {"read", "clear", "-o, --output FILE", "--raw", "-y, --yes", "--host ADDR",
                                 "--port N", "--timeout SECONDS", "--trace", "-q, --quiet", "-h, --help",
                                 "--max-lines N", "(default 10000000)",
                                 "--version", "130", "crontab"})
            EXPECT_NE(help.Out.find(word), std::string::npos) << word;
    }
}
