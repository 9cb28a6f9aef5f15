#include "window/FindText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "window/DisplayText.h"

TEST(FindText, FindsForwardAndBackwardInEitherCaseOverCyrillic) {
    const std::u16string text = u"Чек № 1\nИТОГО 10.00\nитого 20.00\nЁлка ёлка\n";
    const struct {
        std::u16string what;
        std::size_t from;
        bool forward;
        std::optional<std::size_t> at;
    } cases[] = {
        {u"итого", 0, true, 8},
        {u"ИтОгО", 9, true, 20},       // after the first match starts
        {u"итого", 21, true, std::nullopt},
        {u"итого", text.size(), false, 20},
        {u"итого", 24, false, 8},      // the match at 20 does not end by 24
        {u"итого", 12, false, std::nullopt},
        {u"ёлка", 0, true, 32},        // Ё and ё are one letter
        {u"ЁЛКА", 33, true, 37},
        {u"чек", 0, true, 0},
        {u"", 0, true, std::nullopt},
        {u"x", 0, true, std::nullopt},
        {u"text longer than the text it is looked for in, by far, so very long", 0, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from));
        EXPECT_EQ(FindInText(text, c.what, c.from, c.forward), c.at);
    }
}

TEST(FindText, FindsTheLastOfFourHundredThousandLines) {
    std::u16string text;
    for (int i = 1; i <= 400000; ++i) {
        const std::string number = std::to_string(i);
        text += u"Чек № " + std::u16string(number.begin(), number.end()) + u" сумма 10.00\n";
    }
    const std::u16string last = u"ЧЕК № 400000 ";
    const auto at = FindInText(text, last, 0, true);
    ASSERT_TRUE(at);
    EXPECT_EQ(*at, text.rfind(u"Чек № 400000 "));
    EXPECT_EQ(FindInText(text, u"чек № 1 ", text.size(), false), 0u);
}

TEST(FindText, NextPlaceGoesRoundPastEitherEndAndSaysSo) {
    const std::u16string text = u"ab \u0447\u0435\u043a ab \u0447\u0435\u043a";  // ab чек ab чек
    const struct {
        std::size_t from, to;
        bool forward;
        std::optional<std::size_t> at;
        bool wrapped;
    } cases[] = {
        {0, 0, true, 3, false},     // the first place
        {3, 6, true, 10, false},    // the next after the selection
        {10, 13, true, 3, true},    // past the end: from the top
        {10, 13, false, 3, false},  // back from the selection
        {3, 6, false, 10, true},    // past the top: from the end
    };
    for (const auto& c : cases) {
        const auto found = FindNextPlace(text, u"\u0427\u0415\u041a", c.from, c.to, c.forward);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->At, *c.at);
        EXPECT_EQ(found->Wrapped, c.wrapped);
    }
    EXPECT_FALSE(FindNextPlace(text, u"nowhere", 0, 0, true));
    EXPECT_EQ(NotFoundText(u"\u0447"), u"Cannot find \"\u0447\".");
}

TEST(FindText, InTheLinesFindsWhatNextPlaceFindsInTheirText) {
    // Cyrillic in CP1251, Ё, a CR and a NUL inside lines, an empty line.
    TStringList lines;
    for (const std::string& line :
         {std::string("\xd7\xe5\xea \xb9 1"), std::string("\xc8\xd2\xce\xc3\xce 10\r00"), std::string(),
          std::string("\xb8\xeb\xea\xe0 \xa8\xcb\xca\xc0"), std::string("nul\0x", 5),
          std::string("\xe8\xf2\xee\xe3\xee 20.00"), std::string("\xd7\xc5\xca \xb9 2")})
        lines.Add(line);
    const std::u16string text = JournalText(lines, {.Line = u"\n"});
    // The place in text of a place in the lines: each line and its break.
    const auto position = [&](TLinePlace place) {
        std::size_t at = 0;
        for (std::size_t line = 0; line < place.Line; ++line) at += lines[line].size() + 1;
        return at + place.Column;
    };
    const std::u16string whats[] = {u"итого",      u"ЧЕК", u"чек № 2", u"ёлка",   u"ЁЛКА", u"10\u219000",
                                    u"nul\ufffdx", u"0",   u"нет",     u"\u4e2d", u"\r",   u"20.00\u2190"};
    const TLinePlace places[] = {{0, 0}, {0, 3}, {1, 2}, {2, 0}, {3, 9}, {6, 7}, {7, 0}};
    for (const std::u16string& what : whats)
        for (const TLinePlace& start : places)
            for (const TLinePlace& end : places)
                for (const bool forward : {true, false}) {
                    if (end < start) continue;
                    SCOPED_TRACE(std::to_string(start.Line) + ":" + std::to_string(start.Column) + "-" +
                                 std::to_string(end.Line) + ":" + std::to_string(end.Column) + (forward ? " F" : " B"));
                    const auto inText = FindNextPlace(text, what, position(start), position(end), forward);
                    const auto inLines = FindNextInLines(lines, what, start, end, forward);
                    ASSERT_EQ(inText.has_value(), inLines.has_value());
                    if (!inText) continue;
                    EXPECT_EQ(position(inLines->At), inText->At);
                    EXPECT_EQ(inLines->Wrapped, inText->Wrapped);
                }
}
