#include "cli/EklText.h"

#include "platform/CodePage.h"

std::string EklUtf8Text(const TStringList& lines) {
    std::string text;
    for (const std::string& line : lines.Items()) {
        text += Cp1251ToUtf8(line);
        text += '\n';
    }
    return text;
}
