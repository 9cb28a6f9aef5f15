#pragma once
// Print…: the journal the window shows cut into the pages of a monospaced
// printout, whatever prints it. Each page begins with its header (what is
// printed, the date, "page N of M") and a blank line; a line longer than the
// page is wide is wrapped at the last column into as many rows as it takes,
// so that no character of a sale is lost off the paper. The front end only
// measures its page (lines and columns in its font) and draws the rows.
//
// Keeps a reference to the lines, which must outlive it and stay unchanged.
// Main thread (any thread that owns the lines).

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/LocalTime.h"
#include "text/StringList.h"

// A page's room in the printer's monospaced font: rows from its top to its
// bottom margin, characters from its left to its right.
struct TPrintGeometry {
    std::size_t LinesPerPage = 0;
    std::size_t Columns = 0;
};

// The header's row and the blank row below it.
inline constexpr std::size_t PrintHeaderLines = 2;

class TPrintPages {
public:
    // title: what is printed ("EKL of ECR 1", or the file's name); date: when.
    // Throws Exception when a page has no room for a row below its header or
    // for a column.
    TPrintPages(const TStringList& lines, TPrintGeometry page, std::u16string title, std::u16string date);

    // At least 1: an empty journal prints one page with its header.
    std::size_t Count() const noexcept { return FStarts.size(); }
    // The header of page (0 to Count() - 1): "EKL of ECR 1 — 2027-01-03 08:00 —
    // page 1 of 3". On a page too narrow for it the title is cut ("…") before
    // the date and the page; only a page narrower than those cuts them.
    std::u16string Header(std::size_t page) const;
    // The rows of page below its header, each at most Columns characters, the
    // journal's CP1251 decoded (a CR or LF inside a line as its picture, ␍ ␊).
    std::vector<std::u16string> Rows(std::size_t page) const;

private:
    const TStringList& FLines;
    TPrintGeometry FPage;
    std::size_t FBodyRows;
    std::u16string FTitle, FDate;
    // Where each page begins: a line and the character of it.
    std::vector<std::pair<std::size_t, std::size_t>> FStarts;
};

// "2027-01-03 08:00", the date a printout's header shows.
std::u16string PrintDate(const TLocalTime& time);
