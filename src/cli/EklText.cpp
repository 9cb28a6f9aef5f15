#include "cli/EklText.h"

#include "platform/CodePage.h"
#include "platform/LineEnd.h"

namespace {

std::string Utf8Text(const TStringList& lines, auto&& each) {
    const std::size_t bytes = lines.Count() * SystemLineEnd.size() + lines.TextBytes();
    std::string text;
    text.reserve(bytes + bytes / 2);  // Cyrillic letters take two bytes in UTF-8
    each([&](std::string_view line) {
        AppendCp1251ToUtf8(text, line);
        text += SystemLineEnd;
    });
    return text;
}

}  // namespace

std::string EklUtf8Text(const TStringList& lines) {
    return Utf8Text(lines, [&](auto&& add) {
        for (const std::string_view line : lines) add(line);
    });
}

std::string EklUtf8Text(TStringList&& lines) {
    return Utf8Text(lines, [&](auto&& add) { lines.Drain(add); });
}

std::string EklRawText(TStringList&& lines) {
    std::string text;
    text.reserve(lines.TextBytes() + 2 * lines.Count());
    lines.Drain([&](std::string_view line) {
        text += line;
        text += "\r\n";
    });
    return text;
}

std::string EklOneLine(std::string_view message) {
    std::string line;
    line.reserve(message.size());
    for (std::size_t i = 0; i < message.size(); ++i) {
        if (message[i] != '\r' || i + 1 >= message.size() || message[i + 1] != '\n') {
            line += message[i];
            continue;
        }
        ++i;
        while (line.ends_with(' ')) line.pop_back();
        if (line.empty()) continue;
        const char last = line.back();
        line += last == ':' || (last >= '0' && last <= '9') ? " " : ": ";
    }
    return line;
}
