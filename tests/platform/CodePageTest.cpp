#include "platform/CodePage.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

TEST(CodePage, Cp1251ToUtf8KeepsEveryDefinedByte) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"plain ASCII;", "plain ASCII;"},
        {"\xd7\xc5\xca \xb9 12", "\xd0\xa7\xd0\x95\xd0\x9a \xe2\x84\x96 12"},  // "ЧЕК № 12"
        {"a\0b"s, "a\0b"s},                                                 // byte 0 is ordinary
        {"x\x98y", "x\xc2\x98y"},  // undefined in CP1251: U+0098, as in Windows' table
        {"\x98\x98", "\xc2\x98\xc2\x98"},
    };
    for (const auto& c : cases) EXPECT_EQ(Cp1251ToUtf8(c.in), c.out) << c.in;
}

TEST(CodePage, EveryByteConvertsToUtf8AndBackUnchanged) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = Cp1251ToUtf8(all);
    EXPECT_EQ(Utf8ToCp1251(utf8), all);
    std::size_t at = 0;
    for (int b = 0; b < 256; ++b) EXPECT_EQ(Utf8CharToCp1251(utf8, at), b);
    EXPECT_EQ(at, utf8.size());
    // What CP1251 has no byte for, or what is not UTF-8, has no byte here either.
    for (const std::string none : {"\xe4\xb8\xad", "\xef\xbf\xbd", "\xff", "\xd0"}) {
        std::size_t i = 0;
        EXPECT_EQ(Utf8CharToCp1251(none, i), -1) << none;
    }
}

TEST(CodePage, LongTextConvertsWhole) {
    const std::string in(10000, '\xe0');  // "а" ten thousand times
    std::string out;
    for (int i = 0; i < 10000; ++i) out += "\xd0\xb0";
    EXPECT_EQ(Cp1251ToUtf8(in), out);
}

TEST(CodePage, StrictConversionNamesTheOffendingByte) {
    TCodePage toCp1251("UTF-8", "CP1251");
    EXPECT_EQ(toCp1251.Convert("\xd0\xa7\xd0\x95\xd0\x9a"), "\xd7\xc5\xca");
    try {
        toCp1251.Convert("ab\xe4\xb8\xad");  // a CJK character CP1251 lacks
        FAIL() << "no exception";
    } catch (const ECodePage& e) {
        EXPECT_EQ(e.Message(), "Text is not convertible from UTF-8 to CP1251 at byte 2");
    }
    EXPECT_EQ(toCp1251.Convert("ok"), "ok");  // usable again after a failure
    EXPECT_THROW(TCodePage("NO-SUCH-CODE", "UTF-8"), ECodePage);
}

TEST(CodePage, Utf16TableAgreesWithTheUtf8Conversion) {
    const auto& table = Cp1251ToUtf16Table();
    EXPECT_EQ(table[0x41], u'A');
    EXPECT_EQ(table[0xd7], u'\u0427');  // Ч
    EXPECT_EQ(table[0xb9], u'\u2116');  // №
    EXPECT_EQ(table[0x98], u'\u0098');
    EXPECT_EQ(table[0x00], u'\0');
}

TEST(CodePage, StrictConversionFailsAtTheFirstByteWithoutACounterpart) {
    const struct {
        const char *from, *to;
        std::string in;
        std::size_t at;
    } cases[] = {
        {"CP1251", "UTF-8", "ab\x98", 2},          // the byte CP1251 leaves undefined
        {"UTF-8", "CP1251", "a\xc2\x98", 1},       // U+0098, a control CP1251 lacks
        {"UTF-8", "CP1251", "\xd0\xa7\xff", 2},    // not UTF-8
        {"UTF-8", "CP1251", "\xd0\xa7\xd0", 2},    // cut inside a character
        {"UTF-8", "UTF-16LE", "ok\xc3", 2},
        {"UTF-16LE", "UTF-8", "a\0b"s, 2},          // an odd byte at the end
    };
    for (const auto& c : cases) {
        TCodePage converter(c.from, c.to);
        try {
            converter.Convert(c.in);
            ADD_FAILURE() << "no exception: " << c.from << " " << c.in;
        } catch (const ECodePage& e) {
            EXPECT_EQ(e.Message(), std::string("Text is not convertible from ") + c.from + " to " + c.to +
                                       " at byte " + std::to_string(c.at));
        }
    }
    EXPECT_EQ(TCodePage("CP1251", "UTF-16LE").Convert("\xd7"), "\x27\x04");
    EXPECT_EQ(TCodePage("UTF-16LE", "CP1251").Convert("\x27\x04"), "\xd7");
}
