#include "transport/BlockSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ClosedPort.h"
#include "Descriptors.h"
#include "FakeEcrServer.h"
#include "FullBacklogListener.h"
#include "SystemCodes.h"
#include "TestSockets.h"
#include "text/VisibleText.h"
#include "transport/BlockTransfer.h"

using namespace std::chrono_literals;

namespace {

std::string Message(const std::function<void()>& f) {
    try {
        f();
    } catch (const EBlockSockException& e) {
        return e.Message();
    }
    return "<no EBlockSockException>";
}

}  // namespace

TEST(BlockSocket, FreshClientIsNotConnected) {
    TBlockSockClient client;
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(client.Host(), "");
    EXPECT_EQ(client.Port(), 0);
}

TEST(BlockSocket, LibraryStartsWithFirstClientAndCleansUpAfterLast) {
    const int startups = SocketLibrary::StartupCount();
    const int cleanups = SocketLibrary::CleanupCount();
    {
        auto first = std::make_unique<TBlockSockClient>();
        TBlockSockClient second;
        EXPECT_EQ(SocketLibrary::StartupCount(), startups + 1);
        first.reset();
        EXPECT_EQ(SocketLibrary::CleanupCount(), cleanups);
    }
    EXPECT_EQ(SocketLibrary::CleanupCount(), cleanups + 1);
    TBlockSockClient third;
    EXPECT_EQ(SocketLibrary::StartupCount(), startups + 2);
}

TEST(BlockSocket, FailedStartupLeavesNoClient) {
    SocketLibrary::FailNextStartup(10091);
    const int before = TBlockSockClient::ClientCount();
    EXPECT_EQ(Message([] { TBlockSockClient c; }), "WSAStartUp fail ! Error:10091\r\n");
    EXPECT_EQ(TBlockSockClient::ClientCount(), before);
}

TEST(BlockSocket, ConnectSetsStateAndSocketOptions) {
    FakeEcrServer server;
    server.Run();
    TBlockSockClient client;
    client.Connect("127.0.0.1", server.Port());
    EXPECT_TRUE(client.Connected());
    EXPECT_EQ(client.Host(), "127.0.0.1");
    EXPECT_EQ(client.Port(), server.Port());
    EXPECT_TRUE(TestSockets::NoDelayOn(client.Handle()));
    EXPECT_TRUE(TestSockets::KeepAliveOn(client.Handle()));

    EXPECT_EQ(Message([&] { client.Connect("127.0.0.1", server.Port()); }),
              "TBlockSockClient already connected !");
    client.SendBlock(TBlock("abc"));
    client.Disconnect();
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(client.Host(), "");
    EXPECT_EQ(client.Port(), 0);
    EXPECT_TRUE(server.WaitIdle());
    EXPECT_EQ(server.Received(), std::string("\x03" "abc"));
}

TEST(BlockSocket, RejectsWhatIsNoDottedAddressWithoutLookupOrLeak) {
    for (const char* host : {"localhost", "ecr-server.example", "255.255.255.255", ""}) {
        TBlockSockClient client;
        const int before = OpenDescriptors();
        EXPECT_EQ(Message([&] { client.Connect(host, 4999); }),
                  std::string("Invalid IP address ! Text: ") + host);
        EXPECT_FALSE(client.Connected());
        EXPECT_EQ(OpenDescriptors(), before) << host;
    }
}

TEST(BlockSocket, RefusedConnectNamesCodeAndTextAndMayBeRetried) {
    ClosedPort nothing;
    TBlockSockClient client;
    const std::uint32_t refused = SystemCodes::Refused();
    EXPECT_EQ(Message([&] { client.Connect("127.0.0.1", nothing.Port()); }),
              "Socket connect error: " + SocketErrorText(refused));
    EXPECT_EQ(SocketErrorText(refused).rfind(std::to_string(refused) + "\r\n", 0), 0u);
    EXPECT_NE(SocketErrorText(refused).find("refused"), std::string::npos) << SocketErrorText(refused);
    EXPECT_FALSE(client.Connected());

    FakeEcrServer server;
    server.Run();
    client.Connect("127.0.0.1", server.Port());
    EXPECT_TRUE(client.Connected());
}

TEST(BlockSocket, ErrorTextOfUnknownCodeIsDigitsAlone) {
    EXPECT_EQ(SocketErrorText(100000), "100000\r\n");
    EXPECT_EQ(SocketErrorText(4294967295u), "4294967295\r\n");
}

TEST(BlockSocket, SystemTextInAnyLanguageReachesTheMessageReadably) {
    // A system without English texts answers in its own: Russian for a Russian-only
    // Windows. A job's message is CP1251, which ekl and the window decode.
    const std::string russian = "\xd0\x9f\xd0\xbe\xd0\xb4\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87\xd0\xb5\xd0\xbd\xd0\xb8"
                                "\xd0\xb5 \xd0\xbd\xd0\xb5 \xd1\x83\xd1\x81\xd1\x82\xd0\xb0\xd0\xbd\xd0\xbe"
                                "\xd0\xb2\xd0\xbb\xd0\xb5\xd0\xbd\xd0\xbe \xc2\xab\xd1\x91\xc2\xbb.";  // ... «ё».
    const std::string message = SocketMessageText(russian);
    EXPECT_EQ(message.size(), 31u);  // one byte a letter
    EXPECT_EQ(VisibleText(message), russian);
    // What CP1251 lacks (CJK, Greek) becomes '?', one per character; the rest reads.
    EXPECT_EQ(SocketMessageText("a\xe4\xb8\xad\xce\xb1" "b\xff"), "a??b?");
}

TEST(BlockSocket, RestartedServerTakesItsPortWhileItsOldConnectionLingers) {
    std::uint16_t port = 0;
    {
        FakeEcrServer server;
        server.Close();  // the server's side closes first, and lingers
        server.Run();
        port = server.Port();
        TBlockSockClient client;
        client.Connect("127.0.0.1", port);
        ASSERT_TRUE(server.WaitIdle());
        client.Disconnect();
    }
    std::unique_ptr<FakeEcrServer> again;
    EXPECT_NO_THROW(again = std::make_unique<FakeEcrServer>(port));
    // While it listens, the port is its own.
    if (again) {
        EXPECT_THROW(FakeEcrServer{port}, std::runtime_error);
    }
}

TEST(BlockSocket, SendPutsLengthByteAndBytesOnTheWire) {
    FakeEcrServer server;
    server.Run();
    TBlockSockClient client;
    client.Connect("127.0.0.1", server.Port());
    client.SendBlock(TBlock(std::string("\x05\x01\x00\x01\x00", 5)));
    client.SendBlock(TBlock());
    client.SendBlock(TBlock(std::string(255, '\xff')));
    client.Disconnect();
    ASSERT_TRUE(server.WaitIdle());
    EXPECT_EQ(server.Received(), std::string("\x05\x05\x01\x00\x01\x00\x00", 7) + "\xff" +
                                     std::string(255, '\xff'));
}

TEST(BlockSocket, ReceiveFramesBlocksHoweverTheyArrive) {
    const std::string ten = "0123456789";
    const std::string full(255, 'q');
    FakeEcrServer server;
    server.Send(std::string(1, '\0'))
        .Send(FakeEcrServer::Block(ten) + FakeEcrServer::Block("next"), {3, 3, 4, 1})
        .Send(FakeEcrServer::Block(full), {1, 100, 50})
        .Stall();
    server.Run();
    TBlockSockClient client;
    client.Connect("127.0.0.1", server.Port());

    TBlock buffer;
    EXPECT_EQ(client.ReceiveBlock(buffer), 0);
    EXPECT_EQ(client.ReceiveBlock(buffer), 10);
    EXPECT_EQ(buffer.view(), ten);
    EXPECT_EQ(client.ReceiveBlock(buffer), 4);
    EXPECT_EQ(buffer.view(), "next");
    EXPECT_EQ(client.ReceiveBlock(buffer), 255);
    EXPECT_EQ(buffer.view(), full);
}

TEST(BlockSocket, PeerClosingBeforeOrInsideABlockIsAGracefulClose) {
    for (const std::string& sent : {std::string(), std::string("\x0a" "abcd")}) {
        FakeEcrServer server;
        server.Send(sent).Close();
        server.Run();
        TBlockSockClient client;
        client.Connect("127.0.0.1", server.Port());
        TBlock buffer;
        EXPECT_EQ(Message([&] { client.ReceiveBlock(buffer); }), "Socket - Graceful close!");
        EXPECT_TRUE(client.Connected());
    }
}

TEST(BlockSocket, SendingToAVanishedPeerFailsWithoutKillingTheProcess) {
    FakeEcrServer server;
    server.Close();
    server.Run();
    TBlockSockClient client;
    client.Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(server.WaitIdle());
    const std::string message = Message([&] {
        for (int i = 0; i < 1000; ++i) {
            client.SendBlock(TBlock(std::string(200, 'x')));
            std::this_thread::sleep_for(1ms);
        }
    });
    EXPECT_EQ(message.rfind("Socket - send error: ", 0), 0u) << message;
}

TEST(BlockSocket, ObserverHearsOfABlockOnlyOnceItWentOutOrItsSendFailed) {
    std::vector<TBlockDirection> heard;
    const TBlockObserver observer{
        [](void* context, TBlockDirection direction, const TBlock&) {
            static_cast<std::vector<TBlockDirection>*>(context)->push_back(direction);
        },
        &heard};

    // No connection at all: the send fails before any byte moves.
    TBlockSockClient unconnected;
    unconnected.SetObserver(observer);
    EXPECT_EQ(Message([&] { unconnected.SendBlock(TBlock("x")); }).rfind("Socket - send error: ", 0), 0u);
    EXPECT_EQ(heard, std::vector<TBlockDirection>{TBlockDirection::SendFailed});

    // A peer that went away: every send that went out is heard as sent, the one
    // that failed as failed.
    heard.clear();
    FakeEcrServer server;
    server.Close();
    server.Run();
    TBlockSockClient client;
    client.SetObserver(observer);
    client.Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(server.WaitIdle());
    int sent = 0;
    const std::string message = Message([&] {
        for (; sent < 1000; ++sent) {
            client.SendBlock(TBlock(std::string(200, 'x')));
            std::this_thread::sleep_for(1ms);
        }
    });
    ASSERT_EQ(message.rfind("Socket - send error: ", 0), 0u) << message;
    std::vector<TBlockDirection> expected(static_cast<std::size_t>(sent), TBlockDirection::Sent);
    expected.push_back(TBlockDirection::SendFailed);
    EXPECT_EQ(heard, expected);
}

TEST(BlockSocket, CancelBeforeConnectRefusesItWithoutASocket) {
    FakeEcrServer server;
    server.Run();
    TBlockSockClient client;
    const int before = OpenDescriptors();
    client.Cancel();
    EXPECT_TRUE(client.Cancelled());
    const std::string cancelled = "Socket connect error: " + SocketErrorText(SocketApi::CancelledError());
    EXPECT_EQ(Message([&] { client.Connect("127.0.0.1", server.Port()); }), cancelled);
    // The cancel stays: a later connect is refused too.
    EXPECT_EQ(Message([&] { client.Connect("127.0.0.1", server.Port()); }), cancelled);
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(server.Connections(), 0);
}

TEST(BlockSocket, CancelEndsAConnectThatWaitsForAFullListenQueue) {
    const FullBacklogListener listener;
    const int before = OpenDescriptors();
    TBlockSockClient client;
    std::promise<std::string> outcome;
    std::thread worker([&] { outcome.set_value(Message([&] { client.Connect("127.0.0.1", listener.Port()); })); });
    auto result = outcome.get_future();
    // Still waiting: the kernel drops the SYN while the queue is full.
    ASSERT_EQ(result.wait_for(200ms), std::future_status::timeout);
    client.Cancel();
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    worker.join();
    EXPECT_EQ(result.get(), "Socket connect error: " + SocketErrorText(SocketApi::CancelledError()));
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(client.Handle(), SocketApi::NoSocket);
    EXPECT_EQ(OpenDescriptors(), before);  // the attempt's socket and its wake closed
}

// Cancel: Disconnect from another thread wakes a receive blocked on the socket.
TEST(BlockSocket, DisconnectFromAnotherThreadWakesABlockedReceive) {
    FakeEcrServer server;
    server.Stall();
    server.Run();
    const int before = OpenDescriptors();
    for (int i = 0; i < 200; ++i) {
        TBlockSockClient client;
        client.Connect("127.0.0.1", server.Port());
        std::promise<std::string> outcome;
        std::thread worker([&] {
            TBlock buffer;
            outcome.set_value(Message([&] { client.ReceiveBlock(buffer); }));
        });
        if (i % 2) std::this_thread::sleep_for(1ms);  // both before and inside the recv
        client.Disconnect();
        auto result = outcome.get_future();
        ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
        const std::string message = result.get();
        EXPECT_TRUE(message == "Socket - Graceful close!" ||
                    message.rfind("Socket receive error: ", 0) == 0)
            << message;
        worker.join();
        client.Disconnect();  // the worker's own clean-up: a second close does nothing
        EXPECT_FALSE(client.Connected());
        EXPECT_EQ(client.Host(), "");
        EXPECT_EQ(client.Port(), 0);
    }
    ASSERT_TRUE(server.WaitIdle());
    EXPECT_EQ(OpenDescriptors(), before);
}
