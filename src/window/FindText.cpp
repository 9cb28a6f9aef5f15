#include "window/FindText.h"

#include <string>

#include "window/WindowTexts.h"

namespace {

bool MatchesAt(std::u16string_view text, std::size_t at, const std::u16string& what) {
    for (std::size_t i = 1; i < what.size(); ++i)
        if (LowerCase(text[at + i]) != what[i]) return false;
    return true;
}

}  // namespace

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
