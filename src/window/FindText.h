#pragma once
// Find in the text area, whatever toolkit draws it: the next or previous place
// of a text, Latin and Cyrillic letters matched in either case (Ё with ё). The
// function is FindInText, since windows.h makes FindText a macro.
// Linear in the text: a journal of 400,000 lines is searched in a few
// milliseconds. No state; any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text/StringList.h"

// The start of the first match of what at or after from (forward), or the
// start of the last match that ends at or before from (backward); nullopt
// when there is none or what is empty. Positions count UTF-16 units, as the
// text areas' selections do.
std::optional<std::size_t> FindInText(std::u16string_view text, std::u16string_view what, std::size_t from,
                                    bool forward);

// A Find Next or Previous as editors do it: from the selection on, and past the
// end (or the top) on from the other end. Wrapped says it went round.
struct TFound {
    std::size_t At = 0;
    bool Wrapped = false;
};
std::optional<TFound> FindNextPlace(std::u16string_view text, std::u16string_view what, std::size_t selectionStart,
                                    std::size_t selectionEnd, bool forward);
// Find over the lines of a read themselves, as a text area shows them (window/
// DisplayText: each byte one UTF-16 unit, a CR or LF byte as its mark), so the
// text is never copied: the text is turned into the register's code page and
// folded to one case once, each byte of the lines folded by a table as it is
// looked at. A match lies within one line. The same answers as FindNextPlace
// over the lines' text; it goes round no further than where it started.
struct TLinePlace {
    std::size_t Line = 0;
    std::size_t Column = 0;
    auto operator<=>(const TLinePlace&) const = default;
};
struct TFoundLine {
    TLinePlace At;
    bool Wrapped = false;
};
std::optional<TFoundLine> FindNextInLines(const TStringList& lines, std::u16string_view what, TLinePlace selectionStart,
                                          TLinePlace selectionEnd, bool forward);

// What the status strip says when a Find went round.
std::u16string_view WrappedText(bool forward);
// The box when what is nowhere in the text: "Cannot find "what"."
std::u16string NotFoundText(std::u16string_view what);
