#include "protocol/EcrSrvConstants.h"

#include <gtest/gtest.h>

TEST(EcrSrvConstants, ErrorTextsAreTheServersOwn) {
    const std::pair<int, const char*> cases[] = {
        {0, "No error"},
        {7, "No requset"},
        {10, "TimeOut - communication erorr"},
        {13, "ECR reports \"Error\" in command"},
        {21, "Invalid byte - communication erorr"},
        {22, "Command to ECR is not executed"},
        {23, "Unknown error\r\ncode:23"},
        {100, "Unknown error\r\ncode:100"},
        {255, "Unknown error\r\ncode:255"},
    };
    for (auto [code, text] : cases) EXPECT_EQ(EcrErrorText(static_cast<std::uint8_t>(code)), text);
}
