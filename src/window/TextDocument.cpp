#include "window/TextDocument.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "window/DisplayText.h"

namespace {

// A line's bytes as the text area shows them.
void WriteShown(std::string_view bytes, std::u16string& out) {
    out.resize(bytes.size());
    WriteDisplayText(bytes, out.data());
    for (char16_t& c : out) {
        if (c == u'\r') c = CrMark;
        else if (c == u'\n') c = LfMark;
        else if (c == u'\0') c = u'\ufffd';
    }
}

enum class TKind { Space, Word, Sign };

TKind KindOf(char16_t c) {
    if (c == u' ' || c == u'\t' || c == u'\u00a0') return TKind::Space;
    const bool latin = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
    const bool letter = latin || (c >= u'\u00c0' && c <= u'\u024f' && c != u'\u00d7' && c != u'\u00f7') ||
                        (c >= u'\u0400' && c <= u'\u04ff');
    return letter ? TKind::Word : TKind::Sign;
}

}  // namespace

TTextDocument::TTextDocument() { Show(nullptr); }

void TTextDocument::Show(const TStringList* lines) {
    FLines = lines && lines->Count() > 0 ? lines : nullptr;
    const std::size_t count = FLines ? FLines->Count() : 0;
    if (count >= ChangedLine) throw std::length_error("The text area takes at most 2,147,483,647 lines.");
    FChanged.clear();
    FOrder.clear();
    FOrder.shrink_to_fit();
    FOrder.reserve(count + 1);
    for (std::size_t i = 0; i < count; ++i) FOrder.push_back(static_cast<std::uint32_t>(i));
    FOrder.push_back(AddChanged({}));  // after the last break
    FStarts.clear();
    FStarts.shrink_to_fit();
    FStarts.resize(FOrder.size() + 1);
    FEdited = false;
    Restart(0);
}

void TTextDocument::SetText(std::u16string_view text) {
    Show(nullptr);
    Replace(0, 0, text);
    FEdited = false;
    FChangedFrom = 0;
}

std::uint32_t TTextDocument::AddChanged(std::u16string text) {
    FChanged.push_back(std::move(text));
    return static_cast<std::uint32_t>(FChanged.size() - 1) | ChangedLine;
}

void TTextDocument::Restart(std::size_t from) {
    // Each line's start from line from on: linear, a few milliseconds for
    // millions of lines, once an edit.
    FChangedFrom = from;
    std::uint64_t at = FStarts[from];
    for (std::size_t i = from; i < FOrder.size(); ++i) {
        FStarts[i] = at;
        const std::uint32_t entry = FOrder[i];
        const std::size_t length =
            (entry & ChangedLine) ? FChanged[entry & ~ChangedLine].size() : (*FLines)[entry].size();
        at += length + 2;
    }
    FStarts[FOrder.size()] = at;
}

std::size_t TTextDocument::LineOf(std::size_t at) const noexcept {
    // The last start at or before at.
    const auto next = std::upper_bound(FStarts.begin(), FStarts.end() - 1, static_cast<std::uint64_t>(at));
    return static_cast<std::size_t>(next - FStarts.begin()) - 1;
}

std::size_t TTextDocument::Snap(std::size_t at) const noexcept {
    at = std::min(at, Length());
    const std::size_t line = LineOf(at);
    return std::min(at, LineStart(line) + LineLength(line));
}

void TTextDocument::ShownLine(std::size_t line, std::u16string& out) const {
    const std::uint32_t entry = FOrder[line];
    if (entry & ChangedLine) out = FChanged[entry & ~ChangedLine];
    else WriteShown((*FLines)[entry], out);
}

std::u16string TTextDocument::Text(std::size_t from, std::size_t to) const {
    from = Snap(from);
    to = Snap(to);
    if (to < from) std::swap(from, to);
    std::u16string text;
    text.reserve(to - from);
    std::u16string line;
    for (std::size_t i = LineOf(from); i < LineCount() && LineStart(i) <= to; ++i) {
        ShownLine(i, line);
        const std::size_t start = LineStart(i);
        const std::size_t first = from > start ? from - start : 0;
        const std::size_t last = std::min(line.size(), to - start);
        if (first < last) text.append(line, first, last - first);
        if (start + line.size() < to) text += u"\r\n";
    }
    return text;
}

std::size_t TTextDocument::Replace(std::size_t from, std::size_t to, std::u16string_view text) {
    from = Snap(from);
    to = Snap(to);
    if (to < from) std::swap(from, to);
    const std::size_t first = LineOf(from), last = LineOf(to);
    std::u16string head, tail;
    ShownLine(first, head);
    head.resize(from - LineStart(first));
    ShownLine(last, tail);
    tail.erase(0, to - LineStart(last));
    // The new text's lines: the head of the first line changed, the text,
    // the tail of the last.
    std::vector<std::u16string> lines;
    std::u16string current = std::move(head);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            lines.push_back(std::move(current));
            current.clear();
        } else {
            current += c == u'\0' ? u'\ufffd' : c;
        }
    }
    const std::size_t end = FStarts[first] + 2 * lines.size() +
                            [&] {
                                std::size_t units = current.size();
                                for (const auto& l : lines) units += l.size();
                                return units;
                            }();
    current += tail;
    lines.push_back(std::move(current));
    if (FOrder.size() - (last - first + 1) + lines.size() >= ChangedLine)
        throw std::length_error("The text area takes at most 2,147,483,647 lines.");
    // Lines replaced by as many as possible in place; the rest inserted or erased.
    const std::size_t replaced = last - first + 1;
    const std::size_t common = std::min(replaced, lines.size());
    for (std::size_t i = 0; i < common; ++i) {
        const std::uint32_t entry = FOrder[first + i];
        if (entry & ChangedLine) FChanged[entry & ~ChangedLine] = std::move(lines[i]);
        else FOrder[first + i] = AddChanged(std::move(lines[i]));
    }
    if (replaced > lines.size()) {
        const auto at = FOrder.begin() + static_cast<std::ptrdiff_t>(first + common);
        for (auto it = at; it != at + static_cast<std::ptrdiff_t>(replaced - common); ++it)
            if (*it & ChangedLine) FChanged[*it & ~ChangedLine].clear();  // its memory back
        FOrder.erase(at, at + static_cast<std::ptrdiff_t>(replaced - common));
    } else if (lines.size() > replaced) {
        std::vector<std::uint32_t> added;
        added.reserve(lines.size() - common);
        for (std::size_t i = common; i < lines.size(); ++i) added.push_back(AddChanged(std::move(lines[i])));
        FOrder.insert(FOrder.begin() + static_cast<std::ptrdiff_t>(first + common), added.begin(), added.end());
    }
    FStarts.resize(FOrder.size() + 1);
    FEdited = true;
    Restart(first);
    return end;
}

std::optional<TFound> TTextDocument::Find(std::u16string_view what, std::size_t from, std::size_t to,
                                          bool forward) const {
    from = Snap(from);
    to = Snap(to);
    if (to < from) std::swap(from, to);
    // The lines hold no break and show a NUL as U+FFFD: a what with either
    // is looked for in the text.
    constexpr std::u16string_view notInLines(u"\r\n\0\ufffd", 4);
    if (!FEdited && FLines && what.find_first_of(notInLines) == std::u16string_view::npos) {
        // Past the list's last line is the empty line after its break: no match there.
        const auto place = [&](std::size_t at) {
            const std::size_t line = std::min(LineOf(at), FLines->Count() - 1);
            return TLinePlace{line, std::min(at - std::min(at, LineStart(line)), LineLength(line))};
        };
        const auto found = FindNextInLines(*FLines, what, place(from), place(to), forward);
        if (!found) return std::nullopt;
        return TFound{LineStart(found->At.Line) + found->At.Column, found->Wrapped};
    }
    if (what.find_first_of(u"\r\n") != std::u16string_view::npos || what.empty()) {
        const std::u16string text = Text();
        return FindNextPlace(text, what, from, to, forward);
    }
    // A match lies within a line: line by line, so that no copy of the whole
    // text is made, with the answers FindNextPlace gives over the text.
    std::u16string line;
    const auto within = [&](std::size_t i, std::size_t column) -> std::optional<std::size_t> {
        ShownLine(i, line);
        const auto at = FindInText(line, what, std::min(column, line.size()), forward);
        if (at) return LineStart(i) + *at;
        return std::nullopt;
    };
    const auto scan = [&](std::size_t at) -> std::optional<std::size_t> {
        const std::size_t first = LineOf(at);
        if (const auto found = within(first, at - LineStart(first))) return found;
        if (forward) {
            for (std::size_t i = first + 1; i < LineCount(); ++i)
                if (const auto found = within(i, 0)) return found;
        } else {
            for (std::size_t i = first; i-- > 0;)
                if (const auto found = within(i, SIZE_MAX)) return found;
        }
        return std::nullopt;
    };
    if (const auto at = scan(forward ? to : from)) return TFound{*at, false};
    if (const auto at = scan(forward ? 0 : Length())) return TFound{*at, true};
    return std::nullopt;
}

TTextDocument::TLineAt TTextDocument::LineAt(std::size_t at) const {
    at = Snap(at);
    TLineAt place;
    place.Start = LineStart(LineOf(at));
    ShownLine(LineOf(at), place.Text);
    place.Column = at - place.Start;
    return place;
}

std::pair<std::size_t, std::size_t> TTextDocument::WordAt(std::size_t at) const {
    auto [start, text, column] = LineAt(at);
    if (text.empty()) return {start, start};
    // At a line's end: the word before it.
    if (column == text.size()) --column;
    const TKind kind = KindOf(text[column]);
    std::size_t first = column, last = column + 1;
    while (first > 0 && KindOf(text[first - 1]) == kind) --first;
    while (last < text.size() && KindOf(text[last]) == kind) ++last;
    return {start + first, start + last};
}

std::size_t TTextDocument::NextWord(std::size_t at) const {
    auto [start, text, column] = LineAt(at);
    if (column == text.size()) return Next(start + column);  // over the break
    const TKind kind = KindOf(text[column]);
    if (kind != TKind::Space)
        while (column < text.size() && KindOf(text[column]) == kind) ++column;
    while (column < text.size() && KindOf(text[column]) == TKind::Space) ++column;
    return start + column;
}

std::size_t TTextDocument::PreviousWord(std::size_t at) const {
    auto [start, text, column] = LineAt(at);
    if (column == 0) return Previous(start);  // over the break
    while (column > 0 && KindOf(text[column - 1]) == TKind::Space) --column;
    if (column == 0) return start;
    const TKind kind = KindOf(text[column - 1]);
    while (column > 0 && KindOf(text[column - 1]) == kind) --column;
    return start + column;
}

std::size_t TTextDocument::Next(std::size_t at) const noexcept {
    at = Snap(at);
    if (at >= Length()) return Length();
    const std::size_t line = LineOf(at);
    return at == LineStart(line) + LineLength(line) ? LineStart(line + 1) : at + 1;
}

std::size_t TTextDocument::Previous(std::size_t at) const noexcept {
    at = Snap(at);
    if (at == 0) return 0;
    const std::size_t line = LineOf(at);
    return at == LineStart(line) ? at - 2 : at - 1;
}
