/*
 * Checks the conversion of CP1251 bytes to printable UTF-8, first on chosen texts, then on the 256
 * byte values one at a time against the size bound.
 */
#include "text/VisibleText.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

TEST(VisibleText, ShowsCp1251AsUtf8AndEveryControlByteAsHex) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"plain ASCII; \\ \"quoted\"", "plain ASCII; \\ \"quoted\""},
        {"\xcf\xf0\xe8\xe2\xe5\xf2 \xb9 1", "Привет № 1"},
        {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},  // clear screen, retitle
        {"a\r\nekl: forged", "a\\x0d\\x0aekl: forged"},
        {"cut\0here"s, "cut\\x00here"},
        {"\t\x7f", "\\x09\\x7f"},
        {"x\x98y", "x\\x98y"},  // undefined in CP1251: U+0098 would be a C1 control
    };
    for (const auto& c : cases) EXPECT_EQ(VisibleText(c.in), c.out) << c.in;
}

TEST(VisibleText, NoByteTakesMoreRoomThanTheBoundAndNoneStaysAControl) {
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        // The spare byte stays outside the bound that is checked below.
        char out[VisibleBytesPerByte + 1] = {};
        const std::size_t size = WriteVisibleText(std::string_view(&byte, 1), out);
        EXPECT_LE(size, VisibleBytesPerByte) << b;
        for (std::size_t i = 0; i < size; ++i) {
            const auto c = static_cast<unsigned char>(out[i]);
            // Looks at single output bytes, so parts of a UTF-8 character (0x80 and up) pass; the
            // table above covers 0x98, whose C1 control would pass here too.
            EXPECT_TRUE(c >= 0x20 && c != 0x7f) << b;
        }
    }
}
