#include "window/DisplayText.h"

#include <algorithm>

#include "platform/CodePage.h"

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

namespace {

bool EndsGroup(std::size_t lineNumber, const TLineBreaks& breaks) {
    return breaks.GroupSize != 0 && lineNumber % breaks.GroupSize == 0;
}

}  // namespace

std::size_t JournalTextSize(const TStringList& lines, const TLineBreaks& breaks) {
    std::size_t size = 0, n = 0;
    for (const std::string_view line : lines)
        size += line.size() + (EndsGroup(++n, breaks) ? breaks.Group.size() : breaks.Line.size());
    return size;
}

char16_t* WriteJournalText(const TStringList& lines, const TLineBreaks& breaks, char16_t* out) {
    std::size_t n = 0;
    for (const std::string_view line : lines) {
        char16_t* const from = out;
        out = WriteDisplayText(line, out);
        // A CR or LF inside a line would break it in the text area: shown as
        // the picture of the control character instead.
        if (line.find_first_of("\r\n") != std::string::npos)
            for (char16_t* at = from; at != out; ++at)
                if (*at == u'\r' || *at == u'\n') *at = static_cast<char16_t>(0x2400 + *at);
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
