#include "platform/StringList.h"

std::string TStringList::Text() const {
    std::size_t total = 0;
    for (const auto& line : FLines) total += line.size() + 2;
    std::string text;
    text.reserve(total);
    for (const auto& line : FLines) {
        text += line;
        text += "\r\n";
    }
    return text;
}
