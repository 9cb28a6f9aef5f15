#include "text/VisibleText.h"

#include <cstring>

#include "platform/CodePage.h"

std::size_t WriteVisibleText(std::string_view bytes, char* out) {
    static constexpr char Hex[] = "0123456789abcdef";
    char* p = out;
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        const std::string_view unit = Cp1251ByteAsUtf8(b);
        // The undefined byte 0x98 converts to a C1 control (U+0098), which some
        // terminals act on: it is escaped like the others.
        const bool c1 = unit.size() == 2 && unit[0] == '\xC2' && static_cast<unsigned char>(unit[1]) < 0xA0;
        if (b < 0x20 || b == 0x7f || c1) {
            *p++ = '\\';
            *p++ = 'x';
            *p++ = Hex[b >> 4];
            *p++ = Hex[b & 15];
            continue;
        }
        std::memcpy(p, unit.data(), unit.size());
        p += unit.size();
    }
    return static_cast<std::size_t>(p - out);
}

std::string VisibleText(std::string_view bytes) {
    std::string text(bytes.size() * VisibleBytesPerByte, '\0');
    text.resize(WriteVisibleText(bytes, text.data()));
    return text;
}
