#include "window/WindowRules.h"

#include <string>
#include <vector>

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

TEST(WindowRules, TheClearQuestionAndTheCaptionsNameTheEcr) {
    EXPECT_EQ(ClearQuestion(1), "Clear the EKL of ECR 1?");
    EXPECT_EQ(ClearQuestion(7, false), "The text area does not hold the whole EKL. Clear the EKL of ECR 7?");
    EXPECT_EQ(ReadCaption(1), "Read EKL from ECR 1");
    EXPECT_EQ(ClearCaption(1), "Clear EKL - ECR 1");
    EXPECT_EQ(ReadCaption(255), "Read EKL from ECR 255");
    EXPECT_EQ(ClearCaption(12), "Clear EKL - ECR 12");
}

TEST(WindowRules, ArgumentsTakeEcrAndTheToolkitsOptionsAndRefuseTheRest) {
    const TToolkitOption toolkit[] = {{"-platform", true}, {"-reverse", false}};
    struct Case {
        std::vector<std::string> args;
        int ecr;             // 0: refused
        std::string refusal;
    } cases[] = {
        {{}, 1, ""},
        {{"--ecr", "2"}, 2, ""},
        {{"--ecr=255"}, 255, ""},
        {{"-platform", "offscreen", "--ecr", "9", "-reverse"}, 9, ""},
        {{"--platform", "xcb"}, 1, ""},
        {{"--ecr", "0"}, 0, "--ecr wants a number from 1 to 255, not '0'"},
        {{"--ecr", "256"}, 0, "--ecr wants a number from 1 to 255, not '256'"},
        {{"--ecr"}, 0, "option --ecr needs an argument"},
        {{"--ecr", "1", "--ecr", "2"}, 0, "option --ecr is given twice"},
        {{"--bogus"}, 0, "unknown option '--bogus'"},
        {{"-platform"}, 0, "option -platform needs an argument"},
        {{"journal.txt", "second.txt"}, 0, "unexpected argument 'second.txt'"},
        {{"--help", "--bogus"}, 0, "unknown option '--bogus'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        if (c.ecr == 0) {
            try {
                ParseReadeklArguments(c.args, toolkit);
                ADD_FAILURE() << "accepted";
            } catch (const EReadeklUsage& e) {
                EXPECT_EQ(e.Message(), c.refusal);
            }
        } else {
            EXPECT_EQ(ParseReadeklArguments(c.args, toolkit).Ecr, c.ecr);
        }
    }
    // One FILE to open, before or after the options, or after "--".
    EXPECT_EQ(ParseReadeklArguments({"journal.txt", "--ecr", "2"}).File, "journal.txt");
    EXPECT_EQ(ParseReadeklArguments({"--ecr", "2", "journal.txt"}).Ecr, 2);
    EXPECT_EQ(ParseReadeklArguments({"--", "-odd.txt"}).File, "-odd.txt");
    EXPECT_EQ(ParseReadeklArguments({}).File, "");
    EXPECT_TRUE(ParseReadeklArguments({"-h"}).Help);
    EXPECT_TRUE(ParseReadeklArguments({"--version"}).Version);
}
