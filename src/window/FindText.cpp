#include "window/FindText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "platform/CodePage.h"
#include "window/DisplayText.h"
#include "window/WindowTexts.h"

namespace {

bool MatchesAt(std::u16string_view text, std::size_t at, const std::u16string& what) {
    for (std::size_t i = 1; i < what.size(); ++i)
        if (LowerCase(text[at + i]) != what[i]) return false;
    return true;
}

// A byte of a line as the text area shows it.
char16_t Shown(unsigned char byte) {
    if (byte == '\r') return CrMark;
    if (byte == '\n') return LfMark;
    return Cp1251ToUtf16Table()[byte];
}

// Each byte to the first byte that shows as the same letter in either case.
const std::array<unsigned char, 256>& FoldTable() {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> fold{};
        for (int b = 0; b < 256; ++b) {
            const char16_t lower = LowerCase(Shown(static_cast<unsigned char>(b)));
            int first = 0;
            while (LowerCase(Shown(static_cast<unsigned char>(first))) != lower) ++first;
            fold[static_cast<std::size_t>(b)] = static_cast<unsigned char>(first);
        }
        return fold;
    }();
    return table;
}

// The text looked for, folded, with the shifts of a Boyer-Moore-Horspool search
// either way.
struct TNeedle {
    std::string Bytes;
    std::array<std::size_t, 256> Forward{};  // by the byte under the needle's last
    std::array<std::size_t, 256> Backward{};  // by the byte under the needle's first
};

// what in the lines' code page, folded; nullopt when a character of it shows
// for no byte, so it is nowhere.
std::optional<TNeedle> MakeNeedle(std::u16string_view what) {
    TNeedle needle;
    for (const char16_t c : what) {
        // The first byte of its letter: what FoldTable makes of the text.
        int byte = 0;
        while (byte < 256 && LowerCase(Shown(static_cast<unsigned char>(byte))) != LowerCase(c)) ++byte;
        if (byte == 256) return std::nullopt;
        needle.Bytes += static_cast<char>(byte);
    }
    const std::size_t m = needle.Bytes.size();
    needle.Forward.fill(m);
    needle.Backward.fill(m);
    for (std::size_t i = 0; i + 1 < m; ++i) needle.Forward[static_cast<unsigned char>(needle.Bytes[i])] = m - 1 - i;
    for (std::size_t i = m - 1; i > 0; --i) needle.Backward[static_cast<unsigned char>(needle.Bytes[i])] = i;
    return needle;
}

bool MatchesAt(std::string_view line, std::size_t at, const TNeedle& n, const std::array<unsigned char, 256>& fold) {
    for (std::size_t i = 0; i < n.Bytes.size(); ++i)
        if (fold[static_cast<unsigned char>(line[at + i])] != static_cast<unsigned char>(n.Bytes[i])) return false;
    return true;
}

// The first match in line that starts at or after from.
std::optional<std::size_t> FirstIn(std::string_view line, const TNeedle& n, std::size_t from) {
    const std::size_t m = n.Bytes.size();
    if (line.size() < m) return std::nullopt;
    const auto& fold = FoldTable();
    for (std::size_t at = from; at + m <= line.size();
         at += n.Forward[fold[static_cast<unsigned char>(line[at + m - 1])]])
        if (MatchesAt(line, at, n, fold)) return at;
    return std::nullopt;
}

// The last match in line that ends at or before to.
std::optional<std::size_t> LastIn(std::string_view line, const TNeedle& n, std::size_t to) {
    const std::size_t m = n.Bytes.size();
    to = std::min(to, line.size());
    if (to < m) return std::nullopt;
    const auto& fold = FoldTable();
    for (std::size_t at = to - m;;) {
        if (MatchesAt(line, at, n, fold)) return at;
        const std::size_t shift = n.Backward[fold[static_cast<unsigned char>(line[at])]];
        if (at < shift) return std::nullopt;
        at -= shift;
    }
}

// The first match at or after from, up to the end of line last.
std::optional<TLinePlace> Forward(const TStringList& lines, const TNeedle& n, TLinePlace from, std::size_t last) {
    for (std::size_t line = from.Line; line <= last && line < lines.Count(); ++line)
        if (const auto at = FirstIn(lines[line], n, line == from.Line ? from.Column : 0)) return TLinePlace{line, *at};
    return std::nullopt;
}

// The last match that ends at or before to, down to the start of line first.
std::optional<TLinePlace> Backward(const TStringList& lines, const TNeedle& n, TLinePlace to, std::size_t first) {
    if (lines.Count() == 0) return std::nullopt;
    if (to.Line >= lines.Count()) to = {lines.Count() - 1, std::string::npos};
    for (std::size_t line = to.Line + 1; line-- > first;)
        if (const auto at = LastIn(lines[line], n, line == to.Line ? to.Column : std::string::npos))
            return TLinePlace{line, *at};
    return std::nullopt;
}

}  // namespace

std::optional<TFoundLine> FindNextInLines(const TStringList& lines, std::u16string_view what, TLinePlace selectionStart,
                                          TLinePlace selectionEnd, bool forward) {
    if (what.empty()) return std::nullopt;
    const auto needle = MakeNeedle(what);
    if (!needle) return std::nullopt;
    if (forward) {
        if (const auto at = Forward(lines, *needle, selectionEnd, std::string::npos)) return TFoundLine{*at, false};
        if (const auto at = Forward(lines, *needle, {}, selectionEnd.Line)) return TFoundLine{*at, true};
        return std::nullopt;
    }
    if (const auto at = Backward(lines, *needle, selectionStart, 0)) return TFoundLine{*at, false};
    if (const auto at = Backward(lines, *needle, {std::string::npos, 0}, selectionStart.Line))
        return TFoundLine{*at, true};
    return std::nullopt;
}

std::optional<std::size_t> FindInText(std::u16string_view text, std::u16string_view what, std::size_t from,
                                    bool forward) {
    if (what.empty() || what.size() > text.size()) return std::nullopt;
    std::u16string lower(what);
    for (char16_t& c : lower) c = LowerCase(c);
    const std::size_t last = text.size() - what.size();  // the last place a match can start
    const char16_t first = lower[0];
    if (forward) {
        for (std::size_t at = from; at <= last; ++at)
            if (LowerCase(text[at]) == first && MatchesAt(text, at, lower)) return at;
        return std::nullopt;
    }
    if (from < what.size()) return std::nullopt;
    for (std::size_t at = std::min(last, from - what.size()) + 1; at-- > 0;)
        if (LowerCase(text[at]) == first && MatchesAt(text, at, lower)) return at;
    return std::nullopt;
}

std::optional<TFound> FindNextPlace(std::u16string_view text, std::u16string_view what, std::size_t selectionStart,
                                    std::size_t selectionEnd, bool forward) {
    if (const auto at = FindInText(text, what, forward ? selectionEnd : selectionStart, forward))
        return TFound{*at, false};
    if (const auto at = FindInText(text, what, forward ? 0 : text.size(), forward)) return TFound{*at, true};
    return std::nullopt;
}

std::u16string_view WrappedText(bool forward) {
    return forward ? u"Find: passed the end, went on from the top" : u"Find: passed the top, went on from the end";
}

std::u16string NotFoundText(std::u16string_view what) { return u"Cannot find \"" + std::u16string(what) + u"\"."; }
