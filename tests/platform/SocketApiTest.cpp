#include "platform/SocketApi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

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

TEST(SocketApiLoopback, IsEveryAddressOf127Slash8AndNoOther) {
    const struct {
        unsigned char bytes[4];
        bool loopback;
    } cases[] = {
        {{127, 0, 0, 1}, true}, {{127, 1, 2, 3}, true}, {{127, 255, 255, 255}, true},
        {{126, 0, 0, 1}, false}, {{128, 0, 0, 1}, false}, {{10, 0, 0, 127}, false}, {{0, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        std::uint32_t address = 0;  // network byte order: the bytes as they go on the wire
        std::memcpy(&address, c.bytes, sizeof address);
        EXPECT_EQ(SocketApi::IsLoopbackAddress(address), c.loopback) << int(c.bytes[0]) << "." << int(c.bytes[3]);
    }
}
