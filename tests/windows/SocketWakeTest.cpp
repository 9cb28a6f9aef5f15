// The events of a wake are closed with it. Counted here on one thread, where
// the system makes no handles of its own between the counts (the handle counts
// of the other tests leave events out, see tests/support/DescriptorsWindows.cpp).
#include <windows.h>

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

TEST(SocketWake, OpenHoldsTwoEventsAndCloseFreesThem) {
    SocketApi::TWake wake;
    ASSERT_EQ(wake.Open(), 0);  // the first one may make the system's own handles
    wake.Close();
    const int before = OpenHandles();
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(wake.Open(), 0);
        EXPECT_EQ(OpenHandles(), before + 2);
        wake.Set();
        wake.Close();
        EXPECT_FALSE(wake.IsOpen());
    }
    ASSERT_EQ(wake.Open(), 0);  // the destructor closes an open one
    { SocketApi::TWake other; ASSERT_EQ(other.Open(), 0); }
    wake.Close();
    EXPECT_EQ(OpenHandles(), before);
}
