// The simulated journal: loading in both encodings, the lines it refuses, the
// generated journal, and the pages that data requests read.

#include "sim/SimJournal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

TEST(SimJournal, LoadsUtf8AndCp1251IntoTheSameCp1251Lines) {
    // "Чек 1" and "ИТОГО", with a BOM and CR LF in the UTF-8 text.
    const std::vector<std::string> wire = {"\xD7\xE5\xEA 1", "", "\xC8\xD2\xCE\xC3\xCE"};
    SimJournal utf8, cp1251;
    utf8.LoadText("\xEF\xBB\xBF\xD0\xA7\xD0\xB5\xD0\xBA 1\r\n\r\n\xD0\x98\xD0\xA2\xD0\x9E\xD0\x93\xD0\x9E\n", "utf-8",
                  "a");
    cp1251.LoadText("\xD7\xE5\xEA 1\n\n\xC8\xD2\xCE\xC3\xCE", "cp1251", "b");
    EXPECT_EQ(utf8.Lines(), wire);
    EXPECT_EQ(cp1251.Lines(), wire);

    const std::string path = testing::TempDir() + "sim_journal.txt";
    std::ofstream(path, std::ios::binary) << "\xD7\xE5\xEA 1\n\n\xC8\xD2\xCE\xC3\xCE\n";
    SimJournal file;
    file.LoadFile(path, "cp1251");
    std::remove(path.c_str());
    EXPECT_EQ(file.Lines(), wire);
    EXPECT_THROW(file.LoadFile(path, "cp1251"), ESimJournal);
}

TEST(SimJournal, RefusesALineThatCannotTravelNamingSourceAndLine) {
    struct Case {
        std::string text, encoding, message;
    };
    const std::string longest(SimJournal::MaxLineBytes, 'x');
    const std::vector<Case> cases = {
        {"ok\nprice;10\n", "utf-8", "f.txt, line 2: line contains ';', which ends a field"},
        {"ok\nok\n00 end\n", "utf-8", "f.txt, line 3: line begins with \"00\", which marks the end of the journal"},
        {longest + "\n" + longest + "x\n", "utf-8",
         "f.txt, line 2: line has 59 bytes in CP1251, more than the 58 that fit in a reply"},
        {"\xFF\xFE bad\n", "utf-8", "f.txt, line 1: Text is not convertible from UTF-8 to CP1251 at byte 0"},
        {"ok \xE6\x97\xA5\n", "utf-8", "f.txt, line 1: Text is not convertible from UTF-8 to CP1251 at byte 3"},
        {"ok\nundefined \x98\n", "cp1251", "f.txt, line 2: Text is not convertible from CP1251 to CP1251 at byte 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        SimJournal journal;
        try {
            journal.LoadText(c.text, c.encoding, "f.txt");
            ADD_FAILURE() << "accepted";
        } catch (const ESimJournal& error) {
            EXPECT_EQ(error.Message(), c.message);
        }
    }
    // A Cyrillic line of the longest length is two bytes a letter in UTF-8, one in CP1251.
    std::string cyrillic;
    for (std::size_t i = 0; i < SimJournal::MaxLineBytes; ++i) cyrillic += "\xD0\x96";
    SimJournal journal;
    journal.LoadText(cyrillic, "utf-8", "f.txt");
    EXPECT_EQ(journal.Lines().at(0), std::string(SimJournal::MaxLineBytes, '\xC6'));
}

TEST(SimJournal, GeneratesTheSameValidLinesEveryTime) {
    SimJournal a, b, shorter;
    a.Generate(5000);
    b.Generate(5000);
    shorter.Generate(1234);
    ASSERT_EQ(a.Count(), 5000u);
    EXPECT_EQ(a.Lines(), b.Lines());
    const std::vector<std::string> all = a.Lines();
    EXPECT_EQ(shorter.Lines(), std::vector<std::string>(all.begin(), all.begin() + 1234));
    // Each generated line would load from a file as well.
    std::string text;
    for (const std::string& line : all) text += line + "\n";
    SimJournal reloaded;
    reloaded.LoadText(text, "cp1251", "generated");
    EXPECT_EQ(reloaded.Lines(), all);
}

TEST(SimJournal, PagesEndWithTheMarkerOrWithoutIt) {
    struct Case {
        std::size_t lines;
        SimEndMode mode;
        std::uint32_t index;
        bool answered;
        std::string payload;
    };
    const std::vector<Case> cases = {
        {8, SimEndMode::Marker, 1, true, "L1;L2;L3;L4;"},
        {8, SimEndMode::Marker, 2, true, "L5;L6;L7;L8;"},
        {8, SimEndMode::Marker, 3, true, "00;"},  // no room left in page 2
        {8, SimEndMode::Marker, 4, false, ""},
        {7, SimEndMode::Marker, 2, true, "L5;L6;L7;00;"},
        {7, SimEndMode::Marker, 3, false, ""},
        {0, SimEndMode::Marker, 1, true, "00;"},
        {8, SimEndMode::Code13, 2, true, "L5;L6;L7;L8;"},
        {8, SimEndMode::Code13, 3, false, ""},
        {7, SimEndMode::Code13, 2, true, "L5;L6;L7;"},
        {0, SimEndMode::Code13, 1, false, ""},
        {8, SimEndMode::Marker, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines, index " + std::to_string(c.index));
        std::string text;
        for (std::size_t i = 1; i <= c.lines; ++i) text += "L" + std::to_string(i) + "\n";
        SimJournal journal;
        journal.LoadText(text, "utf-8", "t");
        ShortString payload;
        EXPECT_EQ(journal.AppendPage(c.index, c.mode, payload), c.answered);
        EXPECT_EQ(payload.view(), c.payload);
    }
}

TEST(SimJournal, FourLongestLinesFitBehindTheLongestLeadingFields) {
    const std::string longest(SimJournal::MaxLineBytes, 'x');
    std::string text;
    for (int i = 0; i < 4; ++i) text += longest + "\n";
    SimJournal journal;
    journal.LoadText(text, "utf-8", "t");
    ShortString payload("35;4294967295;");
    ASSERT_TRUE(journal.AppendPage(1, SimEndMode::Marker, payload));
    EXPECT_EQ(payload.size(), 250u);  // the whole payload a block can carry
    EXPECT_EQ(payload.view().substr(payload.size() - 59), longest + ";");
}
