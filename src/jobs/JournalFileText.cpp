#include "jobs/JournalFileText.h"

#include "platform/CodePage.h"

std::string JournalFileText(const TStringList& lines, TJournalEncoding encoding, std::string_view lineEnd) {
    std::size_t bytes = lines.Count() * lineEnd.size();
    for (const std::string& line : lines.Items()) bytes += line.size();
    std::string text;
    // Cyrillic letters take two bytes in UTF-8.
    text.reserve(encoding == TJournalEncoding::Utf8 ? bytes + bytes / 2 : bytes);
    for (const std::string& line : lines.Items()) {
        switch (encoding) {
        case TJournalEncoding::Utf8: AppendCp1251ToUtf8(text, line); break;
        case TJournalEncoding::Cp1251: text += line; break;
        }
        text += lineEnd;
    }
    return text;
}
