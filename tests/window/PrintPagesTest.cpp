// Print…'s pages: how many, their headers, and every row of the journal on
// exactly one of them, long lines wrapped at the page's width.
#include "window/PrintPages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Exception.h"
#include "window/DisplayText.h"

namespace {

TStringList ListOf(const std::vector<std::string>& lines) {
    TStringList list;
    for (const std::string& line : lines) list.Add(line);
    return list;
}

// Runs the expected rows through WideDisplayText, so the tables can be written in plain char
// literals and still be compared with the UTF-16 rows that Rows gives.
std::vector<std::u16string> U16(const std::vector<std::string>& ascii) {
    std::vector<std::u16string> out;
    for (const std::string& a : ascii) out.push_back(WideDisplayText(a));
    return out;
}

}  // namespace

// Two of a page's LinesPerPage are not rows: four lines leave room for two, so five journal lines
// make pages of 2, 2 and 1. A width of 4 cuts "abcdefghij" into "abcd", "efgh" and "ij".
TEST(PrintPages, CutsTheJournalIntoPagesOfRowsWithLongLinesWrapped) {
    const struct Case {
        const char* name;
        std::vector<std::string> lines;
        TPrintGeometry page;
        std::vector<std::vector<std::string>> rows;  // of each page
    } cases[] = {
        {"empty journal: one page, its header only", {}, {10, 20}, {{}}},
        {"fits one page", {"one", "two"}, {4, 20}, {{"one", "two"}}},
        {"a row more than a page", {"1", "2", "3", "4", "5"}, {4, 20}, {{"1", "2"}, {"3", "4"}, {"5"}}},
        {"an empty line takes a row", {"a", "", "b"}, {4, 20}, {{"a", ""}, {"b"}}},
        {"wrapped at the last column", {"abcdefghij", "k"}, {5, 4}, {{"abcd", "efgh", "ij"}, {"k"}}},
        {"a wrapped line goes on on the next page", {"x", "abcdefghij"}, {4, 4}, {{"x", "abcd"}, {"efgh", "ij"}}},
        {"exactly the width: one row", {"abcd", "efgh"}, {3, 4}, {{"abcd"}, {"efgh"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TStringList lines = ListOf(c.lines);
        const TPrintPages pages(lines, c.page, u"EKL of ECR 1", u"2027-01-03 08:00");
        // Fatal on a mismatch, because the loop below indexes c.rows by the page numbers of pages.
        ASSERT_EQ(pages.Count(), c.rows.size());
        for (std::size_t p = 0; p < pages.Count(); ++p) EXPECT_EQ(pages.Rows(p), U16(c.rows[p])) << "page " << p + 1;
    }
}

TEST(PrintPages, HeadersNameWhatIsPrintedTheDateAndThePage) {
    const TStringList lines = ListOf({"\xd7\xe5\xea \xb9 1\r", "2", "3"});  // Чек № 1 and a CR of the register's
    // Three lines leave one row a page, hence three pages. The date is printed to the minute: the
    // last two fields, 9 and 60, do not show in the header.
    const TPrintPages pages(lines, {3, 60}, u"ekl-ecr1.txt", PrintDate({2027, 1, 3, 8, 5, 9, 60}));
    ASSERT_EQ(pages.Count(), 3u);
    EXPECT_EQ(pages.Header(0), u"ekl-ecr1.txt \u2014 2027-01-03 08:05 \u2014 page 1 of 3");
    EXPECT_EQ(pages.Header(2), u"ekl-ecr1.txt \u2014 2027-01-03 08:05 \u2014 page 3 of 3");
    EXPECT_EQ(pages.Rows(0), std::vector<std::u16string>{u"\u0427\u0435\u043a \u2116 1\u2190"});
    // On a narrow page a long title gives way to the date and the page; it
    // never runs off the page.
    const std::u16string tail = u" \u2014 2027-01-03 08:05 \u2014 page 1 of 3";
    // The tail is 33 characters, so a width of 40 leaves 7 for the title: six of its own and the
    // ellipsis.
    EXPECT_EQ(TPrintPages(lines, {3, 40}, u"ekl-ecr1-2027-01-03-020000.txt", u"2027-01-03 08:05").Header(0),
              u"ekl-ec\u2026" + tail);  // 40 characters
    // At 12 columns the tail cannot fit at all, so it is dropped and the title, exactly 12
    // characters, stands alone.
    EXPECT_EQ(TPrintPages(lines, {3, 12}, u"EKL of ECR 1", u"2027-01-03 08:05").Header(0), u"EKL of ECR 1");
}

TEST(PrintPages, RefusesAPageWithNoRoomBelowItsHeader) {
    const TStringList lines = ListOf({"a"});
    // A page of 2 lines has none left for a row, and 60 lines do not help when there are no
    // columns.
    for (const TPrintGeometry page : {TPrintGeometry{2, 80}, TPrintGeometry{0, 80}, TPrintGeometry{60, 0}}) {
        SCOPED_TRACE(std::to_string(page.LinesPerPage) + " x " + std::to_string(page.Columns));
        EXPECT_THROW(TPrintPages(lines, page, u"EKL of ECR 1", u"").Count(), Exception);
    }
}
