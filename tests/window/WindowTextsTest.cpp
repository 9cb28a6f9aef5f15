#include "window/WindowTexts.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

TEST(WindowTexts, TitleIsTheFileNameUpToItsFirstDotWithTheRestInLowerCase) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"readekl", u"readekl"},
        {u"READEKL.EXE", u"Readekl"},
        {u"ReadEKL.exe", u"Readekl"},
        {u"my.app.bin", u"my"},
        {u"", u""},
        {u".hidden", u""},
        {u"\u0427\u0415\u041a\u0401.exe", u"\u0427\u0435\u043a\u0451"},  // ЧЕКЁ: Cyrillic too
    };
    for (const auto& [name, title] : cases) EXPECT_EQ(DefaultTitle(name), title);
}

TEST(WindowTexts, FailureTextEndsInAPeriodAfterCharactersAboveIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"Socket - Graceful close!", "Socket - Graceful close!"},
        {"ends in a dash -", "ends in a dash -"},
        {"ends with a period.", "ends with a period."},
        {"ends in a slash /", "ends in a slash /."},
        {"code: 22\r\nCommand to ECR is not executed", "code: 22\r\nCommand to ECR is not executed."},
        {"trailing line break\r\n", "trailing line break\r\n"},
        {"\xd7\xc5\xca", "\xd7\xc5\xca."},
    };
    for (const auto& [message, text] : cases) EXPECT_EQ(FailureBoxText(message), text) << message;
}

TEST(WindowTexts, TheClearQuestionAndTheCaptionsNameTheEcr) {
    EXPECT_EQ(ClearQuestion(1), "Clear the EKL of ECR 1?");
    EXPECT_EQ(ClearQuestion(7, false), "The text area does not hold the whole EKL. Clear the EKL of ECR 7?");
    EXPECT_EQ(ReadCaption(1), "Read EKL from ECR 1");
    EXPECT_EQ(ClearCaption(1), "Clear EKL - ECR 1");
    EXPECT_EQ(ReadCaption(255), "Read EKL from ECR 255");
    EXPECT_EQ(ClearCaption(12), "Clear EKL - ECR 12");
}
