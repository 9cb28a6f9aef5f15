#include "platform/SocketLibrary.h"

#include <gtest/gtest.h>

TEST(SocketLibrary, StartupGivesTheRequestedVersionAndIsCounted) {
    for (const std::uint16_t version : {std::uint16_t{0x0101}, std::uint16_t{0x0202}}) {
        const int startups = SocketLibrary::StartupCount(), cleanups = SocketLibrary::CleanupCount();
        TSocketStartupData data;
        ASSERT_EQ(SocketLibrary::Startup(version, data), 0);
        EXPECT_EQ(data.Version, version);
        EXPECT_EQ(SocketLibrary::StartupCount(), startups + 1);
        SocketLibrary::Cleanup();
        EXPECT_EQ(SocketLibrary::CleanupCount(), cleanups + 1);
    }
}

TEST(SocketLibrary, AFailedStartupReturnsItsCodeAndIsNotCounted) {
    const int startups = SocketLibrary::StartupCount();
    SocketLibrary::FailNextStartup(10091);
    TSocketStartupData data;
    EXPECT_EQ(SocketLibrary::Startup(0x0101, data), 10091);
    EXPECT_EQ(data.Version, 0);
    EXPECT_EQ(SocketLibrary::StartupCount(), startups);
    ASSERT_EQ(SocketLibrary::Startup(0x0101, data), 0);  // the failure was for one start-up
    SocketLibrary::Cleanup();
}
