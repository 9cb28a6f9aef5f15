#include "protocol/Tools.h"

#include <gtest/gtest.h>

#include <string>

#include "WireBytes.h"

TEST(Tools, MakeBlockPutsHeaderThenPayloadCutTo255) {
    EXPECT_EQ(MakeBlock(5, 1, 0, 1, 0, {}).view(), Bytes({5, 1, 0, 1, 0}));
    EXPECT_EQ(MakeBlock(5, 4, 0, 1, 0, ShortString("35;1;")).view(), Bytes({5, 4, 0, 1, 0}) + "35;1;");
    std::string payload(255, 'a');
    payload[249] = 'z';
    TBlock block = MakeBlock(5, 4, 0, 1, 0, ShortString(payload));
    EXPECT_EQ(block.size(), 255u);
    EXPECT_EQ(block.view().substr(5), payload.substr(0, 250));
}

TEST(Tools, SplitBlockGivesBackWhatMakeBlockBuilt) {
    for (std::size_t n : {0u, 1u, 7u, 250u}) {
        std::string payload(n, '\0');
        for (std::size_t i = 0; i < n; ++i) payload[i] = static_cast<char>(i * 7);
        TBlock block = MakeBlock(0, 255, 0, 9, 13, ShortString(payload));
        std::uint8_t h[5];
        ShortString out("junk");
        SplitBlock(block, h[0], h[1], h[2], h[3], h[4], out, 255);
        EXPECT_EQ(std::string(h, h + 5), Bytes({0, 255, 0, 9, 13}));
        EXPECT_EQ(out.view(), payload) << n;
    }
}

TEST(Tools, SplitBlockCapacityCutsBeforeTheHeaderIsRemoved) {
    std::uint8_t h[5];
    ShortString out;
    SplitBlock(MakeBlock(1, 2, 3, 4, 5, ShortString("abcdef")), h[0], h[1], h[2], h[3], h[4], out, 8);
    EXPECT_EQ(out.view(), "abc");
    SplitBlock(TBlock(Bytes({7, 8, 9})), h[0], h[1], h[2], h[3], h[4], out, 255);
    EXPECT_EQ(std::string(h, h + 5), Bytes({7, 8, 9, 0, 0}));
    EXPECT_TRUE(out.empty());
}

struct FieldCase {
    const char* text;
    int n;
    const char* field;
    const char* afterCut;
};

TEST(Tools, GetFieldAndCutFieldAgree) {
    const FieldCase cases[] = {
        {"F1;F2;F3;", 1, "F1", "F2;F3;"},
        {"F1;F2;F3;", 2, "F2", "F1;F3;"},
        {"F1;F2;F3;", 3, "F3", "F1;F2;"},
        {"F1;F2;F3;", 4, "", "F1;F2;F3;"},
        {"F1;F2", 2, "", "F1;F2"},
        {";F2;", 1, "", "F2;"},
        {";F2;", 2, "F2", ";"},
        {"no separator", 1, "", "no separator"},
        {"", 1, "", ""},
        {"F1;F2;", 0, "", "F1;F2;"},
        {";;", 2, "", ";"},
    };
    for (const auto& c : cases) {
        const ShortString text(c.text);
        EXPECT_EQ(GetField(text, c.n).view(), c.field) << c.text << " #" << c.n;
        EXPECT_EQ(text.view(), c.text);
        ShortString cut = text;
        EXPECT_EQ(CutField(cut, c.n).view(), c.field) << c.text << " #" << c.n;
        EXPECT_EQ(cut.view(), c.afterCut) << c.text << " #" << c.n;
    }
}

TEST(Tools, CutFieldTwiceTakesFieldsInTurn) {
    ShortString text("F1;F2;F3;");
    EXPECT_EQ(CutField(text, 1).view(), "F1");
    EXPECT_EQ(CutField(text, 1).view(), "F2");
    EXPECT_EQ(text.view(), "F3;");
}
