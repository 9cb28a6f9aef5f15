/*
 * Feeds argument lists to ParseReadeklArguments and checks the Ecr it settles on or the exact
 * words of its refusal. A table row with ecr 0 expects EReadeklUsage, and the other rows expect a
 * parsed number. The single checks after the table look mainly at the file name, help and version,
 * and call the parser without toolkit options.
 */
#include "window/ReadeklCommandLine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

TEST(ReadeklCommandLine, ArgumentsTakeEcrAndTheToolkitsOptionsAndRefuseTheRest) {
    // The flag says whether the option takes an argument: -platform uses up the word after it, so
    // "offscreen" is not taken for the file.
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
            // Caught by hand rather than with EXPECT_THROW, because the message is compared too;
            // ADD_FAILURE reports a list that was let through.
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
