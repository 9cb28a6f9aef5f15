#include "window/PrintPages.h"

#include <algorithm>
#include <cstdio>

#include "platform/Exception.h"
#include "window/DisplayText.h"

namespace {

constexpr std::u16string_view Dash = u" \u2014 ";

std::u16string Ascii(const std::string& text) { return {text.begin(), text.end()}; }

// The rows a line takes: an empty line one as well.
std::size_t RowsOf(std::size_t length, std::size_t columns) {
    return std::max<std::size_t>(1, (length + columns - 1) / columns);
}

}  // namespace

TPrintPages::TPrintPages(const TStringList& lines, TPrintGeometry page, std::u16string title, std::u16string date)
    : FLines(lines), FPage(page), FTitle(std::move(title)), FDate(std::move(date)) {
    if (page.LinesPerPage <= PrintHeaderLines || page.Columns == 0)
        throw Exception("The page is too small to print on: " + std::to_string(page.LinesPerPage) + " lines of " +
                        std::to_string(page.Columns) + " characters");
    FBodyRows = page.LinesPerPage - PrintHeaderLines;
    FStarts.emplace_back(0, 0);
    std::size_t rows = 0;  // on the page begun last
    for (std::size_t i = 0; i < lines.Count(); ++i) {
        const std::size_t length = lines[i].size();  // one character per CP1251 byte
        const std::size_t lineRows = RowsOf(length, page.Columns);
        for (std::size_t row = 0; row < lineRows; ++row) {
            if (rows == FBodyRows) {
                FStarts.emplace_back(i, row * page.Columns);
                rows = 0;
            }
            ++rows;
        }
    }
}

std::u16string TPrintPages::Header(std::size_t page) const {
    const std::u16string tail = std::u16string(Dash) + FDate + std::u16string(Dash) + u"page " +
                                Ascii(std::to_string(page + 1)) + u" of " + Ascii(std::to_string(Count()));
    // A long title gives way first, so that the date and the page stay on it.
    if (FTitle.size() + tail.size() <= FPage.Columns) return FTitle + tail;
    if (tail.size() + 1 < FPage.Columns) return FTitle.substr(0, FPage.Columns - tail.size() - 1) + u"\u2026" + tail;
    return (FTitle + tail).substr(0, FPage.Columns);
}

std::vector<std::u16string> TPrintPages::Rows(std::size_t page) const {
    std::vector<std::u16string> rows;
    auto [line, at] = FStarts.at(page);
    for (; rows.size() < FBodyRows && line < FLines.Count(); ++line, at = 0) {
        std::u16string text = WideDisplayText(FLines[line]);
        for (char16_t& c : text)
            if (c == u'\r' || c == u'\n') c = c == u'\r' ? CrMark : LfMark;  // as the text area shows them
            else if (c == u'\0') c = u'\ufffd';  // a NUL would end the printer's string
        do {
            rows.push_back(text.substr(at, FPage.Columns));
            at += FPage.Columns;
        } while (at < text.size() && rows.size() < FBodyRows);
        if (at < text.size()) break;  // the rest of this line begins the next page
    }
    return rows;
}

std::u16string PrintDate(const TLocalTime& time) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", time.Year, time.Month, time.Day, time.Hour,
                  time.Minute);
    return Ascii(text);
}
