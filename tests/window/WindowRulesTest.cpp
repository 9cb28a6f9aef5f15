#include "window/WindowRules.h"

#include <gtest/gtest.h>

TEST(WindowRules, TitleIsTheFileNameUpToItsFirstDotWithTheRestInLowerCase) {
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

TEST(WindowRules, FailureTextEndsInAPeriodAfterCharactersAboveIt) {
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

TEST(WindowRules, TheClearQuestion) { EXPECT_EQ(ClearQuestion, "Clear the EKL of ECR 1?"); }

TEST(WindowRules, HelpNamesTheDefaultEndpointAndTheFrontEndsOwnLines) {
    EXPECT_EQ(ReadeklHelp("ekl does the same\njobs from a terminal.", "1 without a display."),
              "Usage: readekl [--help | --version]\n"
              "Reads the EKL (electronic journal) of ECR 1 from the ECR Server at 127.0.0.1,\n"
              "port 4999, into a window (\"Read EKL\"), or clears it (\"Clear EKL\", after a\n"
              "question). It takes no other options and reads no settings; ekl does the same\n"
              "jobs from a terminal.\n"
              "\n"
              "  -h, --help     show this help and exit\n"
              "      --version  show the version and exit\n"
              "\n"
              "Exit status: 0 when the window is closed; 1 without a display.\n");
}
