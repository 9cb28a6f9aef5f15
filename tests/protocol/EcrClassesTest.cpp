#include "protocol/EcrClasses.h"

#include <gtest/gtest.h>

#include <string>

#include "FakeEcrServer.h"
#include "WireBytes.h"

namespace {

// A server that grants the SET and then plays the rest of the script.
struct Channel : ::testing::Test {
    FakeEcrServer server;
    TEcrCommands commands;

    void Open() {
        server.Run();
        commands.Open("127.0.0.1", server.Port(), "", 1);
    }
    // What the channel sent after COP_REQ, once it has closed.
    std::string SentAfterOpen() {
        commands.Close();
        EXPECT_TRUE(server.WaitIdle());
        std::string all = server.Received();
        EXPECT_EQ(all.substr(0, CopReqOnWire.size()), CopReqOnWire);
        return all.substr(CopReqOnWire.size());
    }
};

template <class F>
std::pair<int, std::string> Failure(F&& f) {
    try {
        f();
    } catch (const EEcrCommand& e) {
        return {e.ErrorCode, e.Message()};
    } catch (const Exception& e) {
        return {-1, e.Message()};
    }
    return {-2, "<no failure>"};
}

}  // namespace

TEST_F(Channel, OpenTakesTheSetWithSixBytes) {
    server.Reply(0);
    Open();
    EXPECT_TRUE(commands.Client.Connected());
    EXPECT_EQ(commands.EcrNumber, 1);
    EXPECT_EQ(SentAfterOpen(), "");
}

TEST_F(Channel, RequestsHaveTheirExactWireBytes) {
    server.Reply(0).Reply(0, "35;1;").Reply(0);
    Open();
    ShortString data;
    commands.ReadData(35, 1, data, 255);
    commands.ClearEKL();
    EXPECT_EQ(SentAfterOpen(), Bytes({10, 5, 4, 0, 1, 0, '3', '5', ';', '1', ';'}) + Bytes({5, 5, 11, 0, 1, 0}));
}

TEST_F(Channel, CopReqFailureIsNeverResentAndClosesTheConnection) {
    for (int code : {2, 10}) {
        FakeEcrServer refusing;
        refusing.Reply(static_cast<std::uint8_t>(code));
        refusing.Run();
        TEcrCommands fresh;
        auto [got, message] = Failure([&] { fresh.Open("127.0.0.1", refusing.Port(), "", 1); });
        EXPECT_EQ(got, code);
        EXPECT_EQ(message, "ECR Server error code: " + std::to_string(code) + "\r\nCOP_REQ error: ");
        EXPECT_FALSE(fresh.Client.Connected());
        EXPECT_EQ(fresh.EcrNumber, 0);
        ASSERT_TRUE(refusing.WaitIdle());
        EXPECT_EQ(refusing.Received(), CopReqOnWire);
    }
}

TEST_F(Channel, TransientCodesResendTheIdenticalRequest) {
    server.Reply(0).Reply(17).Reply(10).Reply(21).Reply(0);
    Open();
    commands.ClearEKL();
    const std::string clear = Bytes({5, 5, 11, 0, 1, 0});
    EXPECT_EQ(SentAfterOpen(), clear + clear + clear + clear);
}

TEST_F(Channel, CodeThirteenNamesBothBlocks) {
    server.Reply(0).Reply(13).Reply(13, "bad;");
    Open();
    ShortString data;
    auto [code, message] = Failure([&] { commands.ReadData(35, 7, data, 255); });
    EXPECT_EQ(code, 13);
    EXPECT_EQ(message,
              "ECR Server error code: 13\r\nECR reports \"Error\" in command\r\n"
              "SET: 5 CMD: 4 Block to ECR: 35;7;\r\nBlock from ECR: ");
    std::tie(code, message) = Failure([&] { commands.ClearEKL(); });
    EXPECT_EQ(message,
              "ECR Server error code: 13\r\nECR reports \"Error\" in command\r\n"
              "SET: 5 CMD: 11 Block to ECR: \r\nBlock from ECR: bad;");
}

TEST_F(Channel, OtherCodesFailWithTheirTextAndLeaveTheConnectionOpen) {
    server.Reply(0).Reply(22).Reply(200).Reply(5).Reply(0, "35;2;x;");
    Open();
    ShortString data;
    EXPECT_EQ(Failure([&] { commands.ClearEKL(); }),
              std::make_pair(22, std::string("ECR Server error code: 22\r\nCommand to ECR is not executed")));
    EXPECT_EQ(Failure([&] { commands.ReadData(35, 1, data, 255); }),
              std::make_pair(200, std::string("ECR Server error code: 200\r\nUnknown error\r\ncode:200")));
    EXPECT_EQ(Failure([&] { commands.ReadData(35, 1, data, 255); }).first, 5);
    EXPECT_TRUE(commands.Client.Connected());
    commands.ReadData(35, 2, data, 255);
    EXPECT_EQ(data.view(), "x;");
}

TEST_F(Channel, ReadDataDropsTheFirstTwoFields) {
    const std::pair<const char*, const char*> cases[] = {
        {"35;1;a;b;c;d;", "a;b;c;d;"},
        {"35;1;", ""},
        {"35;1;tail", "tail"},
    };
    server.Reply(0);
    for (auto [reply, _] : cases) server.Reply(0, reply);
    Open();
    for (auto [reply, expected] : cases) {
        ShortString data("stale");
        commands.ReadData(35, 1, data, 255);
        EXPECT_EQ(data.view(), expected) << reply;
    }
}

TEST_F(Channel, ReplyForAnotherIndexIsAnErrorThatNamesBoth) {
    // A reply sent twice, or for another request, would be taken for this
    // one's, and every later reply for the one before.
    const std::pair<const char*, const char*> cases[] = {
        {"35;2;a;b;c;d;", "2"},
        {"35;1;a;b;c;d;", "1"},  // the reply to the request before, again
        {"35;03;x;", "03"},
        {"35;only", ""},
        {"no separator", ""},
        {"35;\x1b[2J;", "\\x1b[2J"},
    };
    server.Reply(0);
    for (auto [reply, _] : cases) server.Reply(0, reply);
    Open();
    for (auto [reply, shown] : cases) {
        ShortString data;
        try {
            commands.ReadData(35, 3, data, 255);
            ADD_FAILURE() << "no exception: " << reply;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), std::string("the ECR Server answered the data request for index 3 with a reply for index ") +
                                       shown) << reply;
        }
    }
}

TEST_F(Channel, ReadDataCutsToTheCallersCapacity) {
    server.Reply(0).Reply(0, "35;1;abcdef;");
    Open();
    ShortString data;
    commands.ReadData(35, 1, data, 3);
    EXPECT_EQ(data.view(), "abc");
}

TEST_F(Channel, ReplyShorterThanItsHeaderIsABrokenExchange) {
    server.Reply(0).Expect().Send(FakeEcrServer::Block(Bytes({5, 4, 0}))).Stall();
    Open();
    ShortString data;
    try {
        commands.ReadData(35, 1, data, 255);
        FAIL() << "no failure";
    } catch (const EBlockSockException& e) {
        EXPECT_EQ(e.Message(), "Invalid reply from ECR Server: block of 3 bytes, shorter than its 5-byte header");
    }
    EXPECT_EQ(SentAfterOpen(), Bytes({10, 5, 4, 0, 1, 0, '3', '5', ';', '1', ';'}));
}

TEST_F(Channel, CloseIsHarmlessWhenNothingIsOpen) {
    commands.Close();
    commands.Close();
    EXPECT_FALSE(commands.Client.Connected());
}

TEST_F(Channel, ConnectFailurePassesThroughUnchanged) {
    auto [code, message] = Failure([&] { commands.Open("ecr.local", 4999, "", 1); });
    EXPECT_EQ(code, -1);
    EXPECT_EQ(message, "Invalid IP address ! Text: ecr.local");
}
