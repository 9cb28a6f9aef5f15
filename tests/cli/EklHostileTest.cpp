// ekl against misbehaving servers, files and signals: each case once ended badly
// (a hang, a corrupted exchange, raw bytes on the terminal, a lost file). The
// cases that need what only Linux has are in EklPosixTest.cpp.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ClosedPort.h"
#include "EklScripts.h"

using namespace std::string_literals;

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
         "ekl: Error in connection with ECR Server: Socket connect error: " + RefusedText() + " (127.0.0.1:" +
             closedPort + ")\n"},
        {"refused on another host", {"read", "--host", "127.0.0.2", "--port", closedPort}, nullptr, 3,
         "ekl: Error in connection with ECR Server: Socket connect error: " + RefusedText() + " (127.0.0.2:" +
             closedPort + ")\n"},
        {"peer closes", {"read"}, [](FakeEcrServer& s) { s.Reply(0).Expect().Close(); }, 3,
         "ekl: Error in connection with ECR Server: Socket - Graceful close! (127.0.0.1:PORT): The ECR Server closed "
         "the connection before it answered\n"},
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
