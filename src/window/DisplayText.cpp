#include "window/DisplayText.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/CodePage.h"
#include "text/Utf8.h"

char16_t* WriteDisplayText(std::string_view bytes, char16_t* out) {
    const auto& decode = Cp1251ToUtf16Table();
    for (const char byte : bytes) *out++ = decode[static_cast<unsigned char>(byte)];
    return out;
}

std::u16string WideDisplayText(std::string_view bytes) {
    std::u16string text(bytes.size(), u'\0');
    WriteDisplayText(bytes, text.data());
    return text;
}

std::u16string WideUtf8Text(std::string_view utf8) {
    std::u16string text;
    text.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::optional<char32_t> decoded = NextUtf8(utf8, i);
        if (!decoded) {
            text += u'\ufffd';
            ++i;
            continue;
        }
        const char32_t c = *decoded;
        if (c >= 0x10000) {
            text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(c);
        }
    }
    return text;
}

namespace {

bool EndsGroup(std::size_t lineNumber, const TLineBreaks& breaks) {
    return breaks.GroupSize != 0 && lineNumber % breaks.GroupSize == 0;
}

// The lines of range that the list has: [first, end).
std::pair<std::size_t, std::size_t> Bounds(const TStringList& lines, TLineRange range) {
    const std::size_t first = std::min(range.First, lines.Count());
    return {first, first + std::min(range.Count, lines.Count() - first)};
}

}  // namespace

std::size_t JournalTextSize(const TStringList& lines, const TLineBreaks& breaks, TLineRange range) {
    std::size_t size = 0;
    const auto [first, end] = Bounds(lines, range);
    for (std::size_t n = first; n < end; ++n)
        size += lines[n].size() + (EndsGroup(n + 1, breaks) ? breaks.Group.size() : breaks.Line.size());
    return size;
}

namespace {

char16_t* WriteJournalLine(std::string_view line, char16_t* out) {
    char16_t* const from = out;
    out = WriteDisplayText(line, out);
    // A CR or LF inside a line would break it in the text area: shown as
    // a mark instead.
    if (line.find_first_of("\r\n") != std::string::npos)
        for (char16_t* at = from; at != out; ++at)
            if (*at == u'\r' || *at == u'\n') *at = *at == u'\r' ? CrMark : LfMark;
    return out;
}

}  // namespace

void AppendJournalLine(std::string_view line, std::u16string_view lineBreak, std::u16string& text) {
    const std::size_t at = text.size();
    text.resize(at + line.size());
    text.resize(static_cast<std::size_t>(WriteJournalLine(line, text.data() + at) - text.data()));
    text.append(lineBreak);
}

char16_t* WriteJournalText(const TStringList& lines, const TLineBreaks& breaks, char16_t* out, TLineRange range) {
    const auto [first, end] = Bounds(lines, range);
    for (std::size_t n = first; n < end;) {
        const std::string_view line = lines[n];
        out = WriteJournalLine(line, out);
        const std::u16string_view lineBreak = EndsGroup(++n, breaks) ? breaks.Group : breaks.Line;
        out = std::copy(lineBreak.begin(), lineBreak.end(), out);
    }
    return out;
}

std::u16string JournalText(const TStringList& lines, const TLineBreaks& breaks) {
    std::u16string text(JournalTextSize(lines, breaks), u'\0');
    WriteJournalText(lines, breaks, text.data());
    return text;
}
