/*
 * Checks that a ShortString stops at 255 bytes and counts a zero byte as content.
 */
#include "text/ShortString.h"

#include <gtest/gtest.h>

#include <string>

TEST(ShortString, CutsToItsCapacityAndKeepsZeroBytes) {
    const std::string long300(300, 'x');
    EXPECT_EQ(ShortString(long300).size(), 255u);

    ShortString s(std::string("a\0b", 3));
    EXPECT_EQ(s.view(), std::string("a\0b", 3));
    // 3 bytes are held, so 255 - 3 = 252 fit.
    EXPECT_EQ(s.Append(long300), 252u);
    EXPECT_EQ(s.size(), 255u);
    s.PushBack('z');
    EXPECT_EQ(s.size(), 255u);
    EXPECT_EQ(s.Raw()[0], 255);
}
