#include "platform/SocketApi.h"

#include <gtest/gtest.h>

#include "SystemCodes.h"

TEST(SocketApiErrorText, IsTheSystemsTextWithoutALineEnd) {
    const std::string text = SocketApi::ErrorText(SystemCodes::Refused());
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find("refused"), std::string::npos) << text;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), ' ');
}

TEST(SocketApiErrorText, IsEmptyForACodeTheSystemDoesNotKnow) {
    for (const std::uint32_t code : {123456789u, 0xfffffff0u}) EXPECT_EQ(SocketApi::ErrorText(code), "") << code;
}
