#include "cli/EklText.h"

#include "jobs/JournalFileText.h"
#include "platform/LineEnd.h"

std::string EklUtf8Text(TStringList&& lines) {
    return JournalFileText(std::move(lines), TJournalEncoding::Utf8, SystemLineEnd);
}

std::string EklRawText(TStringList&& lines) { return JournalFileText(std::move(lines), TJournalEncoding::Cp1251, "\r\n"); }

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
