#include "cli/EklText.h"

#include "platform/CodePage.h"

std::string EklUtf8Text(const TStringList& lines) {
    std::size_t bytes = lines.Count();
    for (const std::string& line : lines.Items()) bytes += line.size();
    std::string text;
    text.reserve(bytes + bytes / 2);  // Cyrillic letters take two bytes in UTF-8
    for (const std::string& line : lines.Items()) {
        AppendCp1251ToUtf8(text, line);
        text += '\n';
    }
    return text;
}
