// A wake: its events are closed with it (counted here on one thread, where the
// system makes no handles of its own between the counts; the handle counts of
// the other tests leave events out, see tests/support/DescriptorsWindows.cpp),
// and once set it ends a receive.
#include <winsock2.h>

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include <gtest/gtest.h>

#include "platform/SocketApi.h"

namespace {

int OpenHandles() {
    int count = 0;
    for (ULONG_PTR value = 4; value <= 0x2000; value += 4) {
        DWORD flags = 0;
        if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

}  // namespace

TEST(SocketWake, OpenHoldsThreeEventsAndCloseFreesThem) {
    SocketApi::TWake wake;
    ASSERT_EQ(wake.Open(), 0);  // the first one may make the system's own handles
    wake.Close();
    const int before = OpenHandles();
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(wake.Open(), 0);
        EXPECT_EQ(OpenHandles(), before + 3);
        wake.Set();
        wake.Close();
        EXPECT_FALSE(wake.IsOpen());
    }
    ASSERT_EQ(wake.Open(), 0);  // the destructor closes an open one
    { SocketApi::TWake other; ASSERT_EQ(other.Open(), 0); }
    wake.Close();
    EXPECT_EQ(OpenHandles(), before);
}

// A set wake ends a receive at once: set before it with bytes there, or from
// another thread while it waits for a reply. A wake opened again is unset: the
// next connection's receive takes its bytes.
TEST(SocketWake, SetEndsAReceiveAndAWakeOpenedAgainIsUnset) {
    using namespace SocketApi;
    WSADATA data;
    ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &data), 0);
    const TSocket listener = ListenLoopback(0);
    ASSERT_NE(listener, NoSocket);
    const std::uint16_t port = LocalPort(listener);
    TWake wake, acceptWake;
    ASSERT_EQ(acceptWake.Open(), 0);
    enum { SetBeforeWithBytes, SetWhileWaiting, Unset };
    for (const int step : {SetBeforeWithBytes, SetWhileWaiting, Unset, SetWhileWaiting}) {
        ASSERT_EQ(wake.Open(), 0);
        const TSocket s = OpenStream();
        ASSERT_NE(s, NoSocket);
        ASSERT_EQ(Connect(s, ::htonl(INADDR_LOOPBACK), port, wake), 0);
        const TSocket peer = Accept(listener, acceptWake);
        ASSERT_NE(peer, NoSocket);
        const char reply[] = "0123456789";
        if (step != SetWhileWaiting) {
            ASSERT_EQ(Send(peer, reply, 10, nullptr), 10);
        }
        if (step == SetBeforeWithBytes) wake.Set();
        std::thread setter;
        if (step == SetWhileWaiting)
            setter = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                wake.Set();
            });
        if (step == Unset) ::Sleep(20);  // the bytes are there
        char got[256];
        const long size = ReceiveSoon(s, got, sizeof got, &wake);
        const int error = LastError();  // before the join, which may change it
        if (setter.joinable()) setter.join();
        if (step == Unset) {
            EXPECT_EQ(size, 10);
        } else {
            EXPECT_EQ(size, -1) << step;
            EXPECT_EQ(error, CancelledError()) << step;
        }
        Close(peer);
        Close(s);
        wake.Close();
    }
    Close(listener);
    ::WSACleanup();
}
