#include "window/StatusPace.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(StatusPace, PaintsAtMostOnceAFrameAndKeepsTheNewestStatusWaiting) {
    TStatusPace pace;
    const auto start = TStatusPace::Clock::now();
    EXPECT_FALSE(pace.Pending());
    EXPECT_EQ(pace.Take("Line 1", start), 0ms);
    EXPECT_EQ(pace.Paint(start), "Line 1");
    EXPECT_FALSE(pace.Pending());
    // Sooner than a frame: the statuses wait, the newest replacing the others.
    EXPECT_EQ(pace.Take("Line 2", start + 1ms), 15ms);
    EXPECT_EQ(pace.Take("Line 3", start + 10ms), 6ms);
    EXPECT_TRUE(pace.Pending());
    EXPECT_EQ(pace.Paint(start + 16ms), "Line 3");
    // A frame later the next one is painted at once.
    EXPECT_EQ(pace.Take("Line 4", start + 32ms), 0ms);
    EXPECT_EQ(pace.Paint(start + 32ms), "Line 4");
}
