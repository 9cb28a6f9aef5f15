#include "platform/StringList.h"

#include <gtest/gtest.h>

TEST(StringList, TextEndsEveryLineWithCrLf) {
    TStringList list;
    EXPECT_EQ(list.Text(), "");
    list.Add("a");
    list.Add("");
    list.Add("a");
    EXPECT_EQ(list.Text(), "a\r\n\r\na\r\n");
}
