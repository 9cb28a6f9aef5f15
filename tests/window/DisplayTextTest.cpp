#include "window/DisplayText.h"

#include <gtest/gtest.h>

#include "platform/CodePage.h"

TEST(DisplayText, DecodesCp1251WithTheUndefinedByteAsTheControlOfItsNumber) {
    EXPECT_EQ(WideDisplayText("\xd7\xc5\xca \xb9 1"), u"\u0427\u0415\u041a \u2116 1");  // ЧЕК № 1
    EXPECT_EQ(WideDisplayText("\x98"), u"\u0098");
    EXPECT_EQ(WideDisplayText(std::string_view("a\0b", 3)), std::u16string(u"a\0b", 3));
    EXPECT_EQ(WideDisplayText(""), u"");
}

TEST(DisplayText, SystemTextInCp1251ShowsAsItsLetters) {
    // A Russian system's message, made a job's message (CP1251), in the box.
    EXPECT_EQ(WideDisplayText(Utf8ToCp1251("\xd0\x9e\xd1\x82\xd0\xba\xd0\xb0\xd0\xb7\xd0\xb0\xd0\xbd\xd0\xbe \xe2\x84\x96 5")),
              u"\u041e\u0442\u043a\u0430\u0437\u0430\u043d\u043e \u2116 5");  // Отказано № 5
}

TEST(DisplayText, JournalTextFollowsEachLineWithItsBreak) {
    TStringList lines;
    for (const char* line : {"\xc0", "", "b", "c", "d"}) lines.Add(line);
    const std::pair<TLineBreaks, std::u16string> cases[] = {
        {{.Line = u"\r\n"}, u"\u0410\r\n\r\nb\r\nc\r\nd\r\n"},
        {{.Line = u"\n"}, u"\u0410\n\nb\nc\nd\n"},
        {{.Line = u"\u2028", .GroupSize = 2, .Group = u"\n"}, u"\u0410\u2028\nb\u2028c\nd\u2028"},
    };
    for (const auto& [breaks, text] : cases) {
        EXPECT_EQ(JournalText(lines, breaks), text);
        EXPECT_EQ(JournalTextSize(lines, breaks), text.size());
    }
    EXPECT_EQ(JournalText(TStringList(), {.Line = u"\r\n"}), u"");
}

TEST(DisplayText, ACrOrLfInsideALineShowsAsItsPictureNotAsABreak) {
    TStringList lines;
    for (const char* line : {"total\r10.00", "a\nb", "\r\n", "plain"}) lines.Add(line);
    EXPECT_EQ(JournalText(lines, {.Line = u"\r\n"}), u"total\u219010.00\r\na\u2193b\r\n\u2190\u2193\r\nplain\r\n");
    EXPECT_EQ(lines.Items()[0], "total\r10.00");  // the lines themselves stay as read
}
