// ekl end to end: the built program against a scripted ECR Server on a free port.
// The cases that need what only Linux has are in EklPosixTest.cpp.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "ClosedPort.h"
#include "EklScripts.h"
#include "FullBacklogListener.h"

using namespace std::chrono_literals;

TEST(Ekl, ReadWritesTheJournalToStandardOutput) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        Script script;
        std::string out;
    } cases[] = {
        {"UTF-8 with the system's line ends", {"read"}, ScriptJournal, JournalUtf8},
        {"raw bytes with CR LF", {"read", "--raw"}, ScriptJournal, JournalRaw},
        {"options before the command", {"--raw", "-q", "read"}, ScriptJournal, JournalRaw},
        {"-o - is standard output", {"read", "-o", "-"}, ScriptJournal, JournalUtf8},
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

TEST(Ekl, FailedReadLeavesAnEarlierFileUntouched) {
    struct Case {
        const char* name;
        bool refuse;  // no server at all
        int status;
        std::string err;
    } cases[] = {
        {"server error on request 2", false, 1, "ekl: ECR Server error code: 5 Syntax error in command\n"},
        {"connection refused", true, 3, "ekl: Error in connection with ECR Server: Socket connect error: " + RefusedText()},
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
    EXPECT_EQ(r.Err, "ekl: cannot create a temporary file in missing: " +
                         SocketApi::ErrorText(SystemCodes::NoSuchFolder()) + "\n");
    EXPECT_EQ(server.Connections(), 0);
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
         "ekl: ECR Server error code: 2 COP_REQ error: the SET is taken, another client is connected to ECR 1\n"},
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
    EXPECT_EQ(r.Out, Exported("ab\n"));
    EXPECT_EQ(r.Err,
              "> [5] 05 01 00 01 00  |\\x05\\x01\\x00\\x01\\x00|\n"
              "< [5] 05 01 00 01 00  |\\x05\\x01\\x00\\x01\\x00|\n"
              "> [10] 05 04 00 01 00 33 35 3b 31 3b  |\\x05\\x04\\x00\\x01\\x0035;1;|\n"
              "< [16] 05 04 00 01 00 33 35 3b 31 3b 61 62 3b 30 30 3b  |\\x05\\x04\\x00\\x01\\x0035;1;ab;00;|\n");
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
        {"read", "--ecr", "0"},
        {"read", "--ecr", "256"},
        {"clear", "--ecr", "x"},
        {"archive", "-o", "f", "--ecr"},
        {"archive", "-o", "f", "--output-dir", "d"},
        {"read", "-o", "f", "--output-dir", "d"},
        {"read", "--output-dir", ""},
        {"read", "--checksum"},
        {"read", "--log", "run.log"},
        {"archive", "-o", "f", "--log", ""},
        {"clear", "--output-dir", "d"},
        {"archive", "-o", "-", "--yes"},
        {"clear", "-o", "-"},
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
                                 "--version", "130"})
            EXPECT_NE(help.Out.find(word), std::string::npos) << word;
    }
}
