#include "window/WindowRules.h"

namespace {

char16_t LowerCase(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
    if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 0x20);  // А..Я
    if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 0x50);  // Ѐ..Џ, Ё among them
    return c;
}

}  // namespace

std::u16string DefaultTitle(std::u16string_view fileName) {
    std::u16string title(fileName.substr(0, fileName.find(u'.')));
    for (std::size_t i = 1; i < title.size(); ++i) title[i] = LowerCase(title[i]);
    return title;
}

std::string FailureBoxText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}
