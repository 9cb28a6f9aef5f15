#include "window/WindowRules.h"

#include <string>
#include <vector>

#include "window/MainState.h"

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
        {{"journal.txt"}, 0, "unexpected argument 'journal.txt'"},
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
    EXPECT_TRUE(ParseReadeklArguments({"-h"}).Help);
    EXPECT_TRUE(ParseReadeklArguments({"--version"}).Version);
}

TEST(MainState, TheStatusAndTheQuestionsSayHowTheLastReadEnded) {
    TMainState state;
    EXPECT_EQ(state.Status(), "");
    EXPECT_EQ(state.ClearQuestion(), "Clear the EKL of ECR 1?");  // as before any read
    EXPECT_FALSE(state.HasShownLines());
    auto lines = [](std::size_t n) {
        TStringList list;
        for (std::size_t i = 0; i < n; ++i) list.Add("line " + std::to_string(i));
        return list;
    };
    struct Step {
        TReadEnd end;
        std::size_t lines;
        std::string status;
        bool whole;
        std::string saveQuestion;
        std::size_t shown;  // the lines Save writes
    } steps[] = {
        {TReadEnd::Whole, 38, "38 lines read", true, "", 38},
        {TReadEnd::Cancelled, 24308, "24,308 lines \x97 read cancelled", false,
         "The last read was cancelled: the file will hold only the 24,308 lines read. Save them?", 24308},
        {TReadEnd::Whole, 1, "1 line read", true, "", 1},
        {TReadEnd::Failed, 0, "Read failed \x97 text area unchanged", false,
         "The last read failed: the file will hold the 1 line of the read before. Save them?", 1},
        {TReadEnd::Whole, 1234, "1,234 lines read", true, "", 1234},
        {TReadEnd::Cancelled, 0, "0 lines \x97 read cancelled", false,
         "The last read was cancelled: the file will hold only the 0 lines read. Save them?", 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.status);
        if (step.end == TReadEnd::Failed) state.ReadFailed();
        else state.ReadEnded(step.end, lines(step.lines));
        EXPECT_EQ(state.Status(), step.status);
        EXPECT_EQ(state.WholeShown(), step.whole);
        EXPECT_EQ(state.ClearQuestion(), ClearQuestion(1, step.whole));
        EXPECT_EQ(state.SaveQuestion(), step.saveQuestion);
        EXPECT_TRUE(state.HasShownLines());
        EXPECT_EQ(state.ShownLines().Count(), step.shown);
    }
    // After a clear the clear question is plain; Save still says the text is a part.
    state.Cleared();
    EXPECT_EQ(state.Status(), "EKL cleared");
    EXPECT_EQ(state.ClearQuestion(), "Clear the EKL of ECR 1?");
    EXPECT_NE(state.SaveQuestion(), "");
    const TMainState other(3);
    EXPECT_EQ(other.ReadCaption(), "Read EKL from ECR 3");
    EXPECT_EQ(other.ClearCaption(), "Clear EKL - ECR 3");
}

TEST(MainState, TheArchivesQuestionAndBoxSayWhatHappened) {
    const TMainState state(2);
    EXPECT_EQ(state.ArchiveCaption(), "Archive EKL - ECR 2");
    EXPECT_EQ(state.ArchiveQuestion("/x/ekl.txt"), "Export the EKL of ECR 2 into /x/ekl.txt and clear it?");
    const struct {
        TArchiveEnd end;
        std::string box;
    } cases[] = {
        {{.Exported = true, .ClearSent = true, .Failure = ""}, "The EKL of ECR 2 is exported into F and cleared."},
        {{.Exported = true, .ClearSent = true, .ServerErrorCode = 22, .Failure = "ECR Server error code: 22\r\nCommand"},
         "The EKL of ECR 2 is exported into F, but not cleared (ECR Server error code: 22 Command)."},
        {{.Exported = true, .ClearSent = true, .Failure = "Socket - Graceful close!"},
         "The EKL of ECR 2 is exported into F; the clear was sent but not answered, so the EKL may or may not "
         "have been cleared (Socket - Graceful close!)."},
        {{.Exported = true, .Cancelled = true, .Failure = ""}, "The EKL of ECR 2 is exported into F, but not cleared (cancelled)."},
        {{.Cancelled = true, .Failure = ""}, "Archive cancelled: nothing was cleared."},
        {{.ServerErrorCode = 2, .Failure = "\xd7\xc5\xca"}, "Nothing was cleared: \xd0\xa7\xd0\x95\xd0\x9a"},
        {{.Failure = "refusing to archive into F: it holds an earlier export"},
         "Nothing was cleared: refusing to archive into F: it holds an earlier export"},
    };
    for (const auto& c : cases) EXPECT_EQ(state.ArchiveReport("F", c.end), c.box);
}
