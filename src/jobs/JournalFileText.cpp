#include "jobs/JournalFileText.h"

#include "platform/CodePage.h"

namespace {

// each(add) calls add(line) for every line in order.
std::string FileText(const TStringList& lines, TJournalEncoding encoding, std::string_view lineEnd, auto&& each) {
    const std::size_t bytes = lines.Count() * lineEnd.size() + lines.TextBytes();
    std::string text;
    // Cyrillic letters take two bytes in UTF-8.
    text.reserve(encoding == TJournalEncoding::Utf8 ? bytes + bytes / 2 : bytes);
    each([&](std::string_view line) {
        switch (encoding) {
        case TJournalEncoding::Utf8: AppendCp1251ToUtf8(text, line); break;
        case TJournalEncoding::Cp1251: text += line; break;
        }
        text += lineEnd;
    });
    return text;
}

}  // namespace

std::string JournalFileText(const TStringList& lines, TJournalEncoding encoding, std::string_view lineEnd) {
    return FileText(lines, encoding, lineEnd, [&](auto&& add) {
        for (const std::string_view line : lines) add(line);
    });
}

std::string JournalFileText(TStringList&& lines, TJournalEncoding encoding, std::string_view lineEnd) {
    return FileText(lines, encoding, lineEnd, [&](auto&& add) { lines.Drain(add); });
}

bool JournalFileTextHolds(std::string_view text, const TStringList& lines, TJournalEncoding encoding,
                          std::string_view lineEnd) {
    std::size_t at = 0;
    // Whether the bytes come next in text, converted back.
    const auto follow = [&](std::string_view bytes) {
        for (const char byte : bytes) {
            if (encoding == TJournalEncoding::Cp1251) {
                if (at >= text.size() || text[at] != byte) return false;
                ++at;
                continue;
            }
            if (Utf8CharToCp1251(text, at) != static_cast<unsigned char>(byte)) return false;
        }
        return true;
    };
    for (const std::string_view line : lines)
        if (!follow(line) || !follow(lineEnd)) return false;
    return at == text.size();
}
