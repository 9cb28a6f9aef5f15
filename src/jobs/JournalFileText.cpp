#include "jobs/JournalFileText.h"

#include "platform/CodePage.h"

namespace {

// Whether bytes, converted, come next in text from at on; at moves past them.
bool Follows(std::string_view text, std::size_t& at, std::string_view bytes, TJournalEncoding encoding) {
    for (const char byte : bytes) {
        if (encoding == TJournalEncoding::Cp1251) {
            if (at >= text.size() || text[at] != byte) return false;
            ++at;
            continue;
        }
        if (Utf8CharToCp1251(text, at) != static_cast<unsigned char>(byte)) return false;
    }
    return true;
}

void AppendLine(std::string& text, std::string_view line, TJournalEncoding encoding, std::string_view lineEnd) {
    switch (encoding) {
    case TJournalEncoding::Utf8: AppendCp1251ToUtf8(text, line); break;
    case TJournalEncoding::Cp1251: text += line; break;
    }
    text += lineEnd;
}

// each(add) calls add(line) for every line in order.
std::string FileText(const TStringList& lines, TJournalEncoding encoding, std::string_view lineEnd, auto&& each) {
    const std::size_t bytes = lines.Count() * lineEnd.size() + lines.TextBytes();
    std::string text;
    // Cyrillic letters take two bytes in UTF-8.
    text.reserve(encoding == TJournalEncoding::Utf8 ? bytes + bytes / 2 : bytes);
    each([&](std::string_view line) { AppendLine(text, line, encoding, lineEnd); });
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

bool PutJournalFileText(const TStringList& lines, TJournalEncoding encoding, std::string_view lineEnd,
                        const std::function<void(std::string_view)>& put) {
    std::string piece;
    // The last line may take a piece past its size.
    piece.reserve(2 * JournalFilePieceBytes);
    for (const std::string_view line : lines) {
        std::size_t at = piece.size();
        AppendLine(piece, line, encoding, lineEnd);
        if (!Follows(piece, at, line, encoding) || !Follows(piece, at, lineEnd, encoding) || at != piece.size())
            return false;
        if (piece.size() >= JournalFilePieceBytes) {
            put(piece);
            piece.clear();
        }
    }
    if (!piece.empty()) put(piece);
    return true;
}
